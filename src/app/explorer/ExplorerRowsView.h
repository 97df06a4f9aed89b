#pragma once

#include "app/explorer/PositionExplorerModel.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace corvane {

class AppTooltips;

// The results of a move as three segments on a 64 × 8 bar: white wins,
// draws, black wins, each as wide as its share.
class ExplorerResultBar : public QWidget {
    Q_OBJECT
  public:
    static constexpr int barWidth = 64;
    static constexpr int barHeight = 8;

    ExplorerResultBar(qint64 whiteWins, qint64 draws, qint64 blackWins, QWidget* parent = nullptr);

    // The three widths on a bar of `width`; they add up to it when a result exists.
    struct Segments {
        double white = 0;
        double draws = 0;
        double black = 0;
    };
    static Segments segments(qint64 whiteWins, qint64 draws, qint64 blackWins, double width);
    static QString tooltipText(qint64 whiteWins, qint64 draws, qint64 blackWins);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    qint64 white_;
    qint64 draws_;
    qint64 black_;
};

// One move of the explorer: its mark, SAN, count and results. A click asks
// the rows model to fold it open or shut.
class ExplorerMoveRow : public QWidget {
    Q_OBJECT
  public:
    ExplorerMoveRow(const ExplorerRow& row, bool expanded, AppTooltips* tooltips, QWidget* parent = nullptr);

    const QString& san() const { return san_; }
    // "chevron.down", "chevron.right" or "circle.fill".
    QString markSymbol() const { return markSymbol_; }
    QString displayedSAN() const;
    ExplorerResultBar* resultBar() const { return bar_; }
    void setExpanded(bool expanded);

  signals:
    void clicked();

  protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void applyColors();

    QString san_;
    bool hasContent_;
    bool expanded_;
    QString markSymbol_;
    QLabel* mark_ = nullptr;
    QWidget* sanText_ = nullptr;
    QLabel* count_ = nullptr;
    ExplorerResultBar* bar_ = nullptr;
};

// The line over the rows: the source's icon, "<total> parties · <n> coups",
// and for the local sources a link to the games browser's "Position" place.
class ExplorerSummaryLine : public QWidget {
    Q_OBJECT
  public:
    static inline const QString positionTooltip =
        QStringLiteral("Ouvrir le lieu « Position » : toutes les parties et les études où elle apparaît");

    ExplorerSummaryLine(ExplorerSource source, qint64 total, qint64 rows, AppTooltips* tooltips,
                        QWidget* parent = nullptr);

    static QString text(ExplorerSource source, qint64 total, qint64 rows);
    static QString iconName(ExplorerSource source);
    bool isClickable() const { return clickable_; }
    QString iconSymbol() const { return iconName_; }
    QLabel& label() const { return *text_; }
    bool hasChevron() const { return chevron_ != nullptr; }

  signals:
    void activated();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void applyColors();

    bool clickable_;
    QString iconName_;
    QLabel* icon_ = nullptr;
    QLabel* text_ = nullptr;
    QLabel* chevron_ = nullptr;
};

// The list area: the summary line over a scroll area of move rows. Rows
// are rebuilt when the model resets; folding one open or shut swaps marks
// and asks `detailFactory` for what stands under the open row.
class ExplorerRowsView : public QWidget {
    Q_OBJECT
  public:
    // What stands under the unfolded row; none builds nothing.
    using DetailFactory = std::function<QWidget*(const ExplorerRow& row, QWidget* parent)>;

    ExplorerRowsView(ExplorerRowsModel& model, AppTooltips* tooltips, QWidget* parent = nullptr);

    void setSummary(ExplorerSource source, qint64 total);
    void setDetailFactory(DetailFactory factory) { detailFactory_ = std::move(factory); }

    ExplorerSummaryLine* summaryLine() const { return summary_; }
    QList<ExplorerMoveRow*> moveRows() const { return rows_; }
    QWidget* detail() const { return detail_; }
    QScrollArea& scrollArea() const { return *scroll_; }

  signals:
    void summaryActivated();

  private:
    void rebuildRows();
    void refreshExpansion();

    ExplorerRowsModel& model_;
    QPointer<AppTooltips> tooltips_;
    DetailFactory detailFactory_;
    QVBoxLayout* stack_ = nullptr;
    ExplorerSummaryLine* summary_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QVBoxLayout* rowsLayout_ = nullptr;
    QList<ExplorerMoveRow*> rows_;
    QWidget* detail_ = nullptr;
};

} // namespace corvane
