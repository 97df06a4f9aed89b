#pragma once

#include "app/browser/AllGamesBrowserViewModel.h"
#include "app/look/AdaptiveColor.h"
#include "app/look/PaletteFollower.h"
#include "core/gamelibrary/SmartFolder.h"
#include "core/library/SmartFolderCriteria.h"
#include "core/library/UnifiedGameItem.h"
#include "core/online/OnlineRateLimitStatus.h"
#include "core/studies/StudyFolderFiles.h"

#include <QDateTime>
#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;

namespace corvane {

class AppTooltips;
class BusyIndicator;

// The 18 × 18 mark of a row's source: a drive, the Lichess logo, a Chess.com "C".
QPixmap sourceIconPixmap(UnifiedGameItem::SourceKind source, const QWidget* widget);

// A band of the games browser whose texts and symbols take palette colours,
// again whenever its window's appearance changes.
class BrowserBar : public QWidget {
    Q_OBJECT
  public:
    using QWidget::QWidget;

  protected:
    QLabel* addText(const QFont& font, AdaptiveColor color);
    QLabel* addSymbol(const QString& symbol, int size, AdaptiveColor color);
    // Another symbol in a label of addSymbol.
    void changeSymbol(QLabel* label, const QString& symbol);
    QPushButton* addButton(const QString& text, const QString& symbol);
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    struct Tinted {
        QPointer<QWidget> widget;
        AdaptiveColor color;
        // Empty for a text.
        QString symbol;
        int size = 0;
    };
    void applyColors();

    std::vector<Tinted> tinted_;
    PaletteFollower paletteFollower_;
};

// Under the games table: the count, then a spinner while online games load,
// else "Charger plus" while there are active accounts and history left. On a
// place that lists online games, the count says when the online list is
// partial, and an empty list that waits for them says it loads.
class GamesTableFooter : public BrowserBar {
    Q_OBJECT
  public:
    GamesTableFooter(AllGamesBrowserViewModel& vm, OnlineAccountsStore* accounts, AppTooltips* tooltips,
                     QWidget* parent = nullptr);
    void setCounts(qsizetype shown, qsizetype total);
    void setListsOnlineGames(bool lists);
    // The library's own files are being read (after a launch): no count yet.
    void setLibraryLoading(bool loading);

    QLabel* countLabel() const { return count_; }
    BusyIndicator* spinner() const { return spinner_; }
    QPushButton* loadMoreButton() const { return loadMore_; }

  private:
    void refresh();
    void refreshCount();

    AllGamesBrowserViewModel& vm_;
    QPointer<OnlineAccountsStore> accounts_;
    QPointer<AppTooltips> tooltips_;
    qsizetype shown_ = 0;
    qsizetype total_ = 0;
    bool listsOnline_ = false;
    bool libraryLoading_ = false;
    QLabel* count_;
    BusyIndicator* spinner_;
    QPushButton* loadMore_;
};

// "Filtré depuis les Statistiques : …" while the statistics' filter narrows the list.
class StatisticsFilterBanner : public BrowserBar {
    Q_OBJECT
  public:
    explicit StatisticsFilterBanner(QWidget* parent = nullptr);
    // None hides the banner.
    void setPrefilter(const std::optional<SmartFolderCriteria>& criteria);
    QLabel* textLabel() const { return text_; }
    QPushButton* clearButton() const { return clear_; }

  signals:
    void clearRequested();

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    QLabel* text_;
    QPushButton* clear_;
};

// The accounts whose games the last online load could not bring, and why,
// from the failure until the next load starts.
class OnlineErrorBanner : public BrowserBar {
    Q_OBJECT
  public:
    explicit OnlineErrorBanner(QWidget* parent = nullptr);
    // None hides the banner.
    void setMessage(const std::optional<QString>& message);
    QLabel* titleLabel() const { return title_; }
    QLabel* messageLabel() const { return message_; }

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    QLabel* title_;
    QLabel* message_;
};

// The services refusing our requests, with the seconds left, counted down
// each second while shown.
class RateLimitBanner : public BrowserBar {
    Q_OBJECT
  public:
    using Now = std::function<QDateTime()>;
    // `now`: the wall clock when none.
    RateLimitBanner(OnlineRateLimitStatus* status, Now now = {}, QWidget* parent = nullptr);
    // Reads the clock again and redraws; the timer's tick.
    void tick();

    QLabel* entriesLabel() const { return entries_; }
    const QTimer& timer() const { return timer_; }

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    void refresh();

    QPointer<OnlineRateLimitStatus> status_;
    Now now_;
    QDateTime tickerDate_;
    QLabel* entries_;
    QTimer timer_;
};

// Above the table on a saved view's place: its name, what its criteria keep
// on one line cut at the end, and "Modifier…".
class SavedViewBar : public BrowserBar {
    Q_OBJECT
  public:
    explicit SavedViewBar(QWidget* parent = nullptr);
    // None hides the bar.
    void setSavedView(const std::optional<SmartFolder>& view, const QList<Tag>& tags);

    QLabel* nameLabel() const { return name_; }
    QLabel* summaryLabel() const { return summary_; }
    QPushButton* editButton() const { return edit_; }
    // The summary whole, before it is cut to the bar's width.
    const QString& summary() const { return fullSummary_; }

  signals:
    void editRequested(const QUuid& id);

  protected:
    void paintEvent(QPaintEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void elide();

    QUuid id_;
    QString fullSummary_;
    QLabel* name_;
    QLabel* summary_;
    QPushButton* edit_;
};

} // namespace corvane
