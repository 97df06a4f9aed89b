#pragma once

#include "app/explorer/ExplorerChoices.h"

#include <QFrame>
#include <QListView>
#include <QPointer>
#include <QWidget>

#include <functional>

class QLabel;
class QVBoxLayout;

namespace corvane {

class AppTooltips;

// The explorer's results bar over its full width: White wins, draws, Black wins.
class OpeningStatsBar : public QWidget {
    Q_OBJECT
  public:
    explicit OpeningStatsBar(QWidget* parent = nullptr);
    void setResults(qint64 whiteWins, qint64 draws, qint64 blackWins);
    QSize sizeHint() const override { return {64, 8}; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    qint64 white_ = 0;
    qint64 draws_ = 0;
    qint64 black_ = 0;
};

// The header's source button: filter icon, the source's short name, a chevron.
class ExplorerSourceButton : public QWidget {
    Q_OBJECT
  public:
    explicit ExplorerSourceButton(QWidget* parent = nullptr);
    void setState(const QString& badge, bool open);
    QString badge() const;
    QString chevronSymbol() const { return chevron_; }
    QSize sizeHint() const override;
    // A folder's long name may shorten, never below the library's own name.
    QSize minimumSizeHint() const override;

  signals:
    void clicked();

  protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void applyColors();
    int widthFor(int textWidth) const;
    void elide();

    QString badge_;
    QLabel* icon_ = nullptr;
    QLabel* text_ = nullptr;
    QLabel* chevronLabel_ = nullptr;
    QString chevron_ = QStringLiteral("chevron.down");
};

// The source popover: its lines as choice rows under section headers.
// Closing it, by a choice or otherwise, reports `closed`.
class ExplorerSourcePopover : public QFrame {
    Q_OBJECT
  public:
    static constexpr int minimumWidth = 220;
    static constexpr int idealHeight = 260;
    static constexpr int maximumHeight = 360;

    ExplorerSourcePopover(const QList<ExplorerChoices::PickerLine>& lines, QWidget* parent = nullptr);

    // The choice rows, in order, with their lines.
    const QList<QWidget*>& choiceRows() const { return choiceRows_; }
    const QList<ExplorerChoices::PickerLine>& lines() const { return lines_; }
    void choose(int choiceIndex);
    // Under the anchor's bounds, on its screen.
    void showUnder(QWidget* anchor);

  signals:
    void chosen(const ExplorerChoices::PickerLine& line);
    void closed();

  protected:
    void hideEvent(QHideEvent* event) override;

  private:
    QList<ExplorerChoices::PickerLine> lines_;
    QList<ExplorerChoices::PickerLine> choices_;
    QList<QWidget*> choiceRows_;
};

// The games and studies behind an unfolded move, as high as its items so
// the panel's scroll area scrolls them; only the visible items are painted.
class ExplorerItemsView : public QListView {
    Q_OBJECT
  public:
    static constexpr int itemHeight = 22;

    ExplorerItemsView(ExplorerItemsModel* model, AppTooltips* tooltips, QWidget* parent = nullptr);

    ExplorerItemsModel& itemsModel() const { return *model_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    // The context menu's actions of an item: none unless it can be fetched.
    QStringList menuTitles(int row) const;
    // The text as an item draws it in `room`: whole when it fits, else cut with "…".
    static QString fittedText(const QString& text, const QFont& font, int room);

  signals:
    void activated(int row);
    void addRequested(int row);

  protected:
    bool viewportEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

  private:
    ExplorerItemsModel* model_;
    QPointer<AppTooltips> tooltips_;
};

} // namespace corvane
