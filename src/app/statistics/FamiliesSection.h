#pragma once

#include "core/library/SmartFolderCriteria.h"
#include "core/statistics/DashboardStats.h"

#include <QWidget>

#include <functional>

class QHBoxLayout;

namespace corvane {

class AppTooltips;
class DashboardModel;
class SymbolButton;

// A row of the families table: its whole rectangle is the hover area, and
// its show-games button shows in full only under the pointer.
class HoverRow : public QWidget {
    Q_OBJECT
  public:
    HoverRow(DashboardModel& model, QString id, double hoverAlpha, QWidget* parent = nullptr);
    const QString& rowID() const { return id_; }
    bool isHighlighted() const;
    void setShowGamesButton(SymbolButton* button);
    SymbolButton* showGamesButton() const { return showGames_; }

  protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    void hoverChanged();

    DashboardModel& model_;
    QString id_;
    double hoverAlpha_;
    SymbolButton* showGames_ = nullptr;
};

// The two colour columns of opening families, costliest in the opening first.
class FamiliesSection : public QWidget {
    Q_OBJECT
  public:
    using ShowGames = std::function<void(const SmartFolderCriteria&)>;
    FamiliesSection(DashboardModel& model, DashboardStats::Report report, AppTooltips* tooltips,
                    ShowGames showGames, QWidget* parent = nullptr);
    // Nothing to show: no family of either colour.
    static bool isEmpty(const DashboardStats::Report& report);

  private:
    void rebuild();
    QWidget* makeColumn(const QString& title, const QColor& side, DashboardStats::Color color);
    QWidget* makeFamilyBlock(const DashboardStats::FamilyStat& family);
    QWidget* makeFamilyRow(const DashboardStats::FamilyStat& family, bool hasVariants, bool isExpanded);
    QWidget* makeVariantRow(const DashboardStats::OpeningStat& variant);
    QWidget* makeFiguresLine(qint64 games, qint64 wins, qint64 draws, qint64 losses,
                             DashboardStats::Verdict verdict, bool reliable);
    QWidget* makeCostColumn(bool isFamily, qint64 openingDataGames, double avgAccuracy,
                            double avgOpeningEPLoss, double shrunkDeltaEPLoss, int width);
    void showGames(const SmartFolderCriteria& criteria);

    DashboardModel& model_;
    DashboardStats::Report report_;
    AppTooltips* tooltips_;
    ShowGames showGames_;
    QHBoxLayout* columns_ = nullptr;
};

} // namespace corvane
