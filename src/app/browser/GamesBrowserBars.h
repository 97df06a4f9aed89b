#pragma once

#include "app/browser/AllGamesBrowserViewModel.h"
#include "core/library/SmartFolderCriteria.h"
#include "core/library/UnifiedGameItem.h"

#include <QDateTime>
#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QProgressBar;
class QPushButton;

namespace corvane {

class AppTooltips;

// The 18 × 18 mark of a row's source: a drive, the Lichess logo, a Chess.com "C".
QPixmap sourceIconPixmap(UnifiedGameItem::SourceKind source, const QWidget* widget);

// Under the games table: the count, then a spinner while online games load,
// else "Charger plus" while there are active accounts and history left.
class GamesTableFooter : public QWidget {
    Q_OBJECT
  public:
    GamesTableFooter(AllGamesBrowserViewModel& vm, OnlineAccountsStore* accounts, AppTooltips* tooltips,
                     QWidget* parent = nullptr);
    void setCounts(qsizetype shown, qsizetype total);

    QLabel* countLabel() const { return count_; }
    QProgressBar* spinner() const { return spinner_; }
    QPushButton* loadMoreButton() const { return loadMore_; }

  private:
    void refresh();

    AllGamesBrowserViewModel& vm_;
    QPointer<OnlineAccountsStore> accounts_;
    QPointer<AppTooltips> tooltips_;
    QLabel* count_;
    QProgressBar* spinner_;
    QPushButton* loadMore_;
};

// "Filtré depuis les Statistiques : …" while the statistics' filter narrows the list.
class StatisticsFilterBanner : public QWidget {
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

// The services refusing our requests, with the seconds left, counted down
// each second while shown.
class RateLimitBanner : public QWidget {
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

} // namespace corvane
