#pragma once

#include "app/statistics/DashboardFigures.h"
#include "core/statistics/DashboardStats.h"

#include <QStringList>
#include <QWidget>

namespace corvane {

// One range's figures; the win rate counts wins only, a draw weighing as a loss.
struct EloRowFigures {
    QString label;
    qint64 games = 0;
    qint64 wins = 0;
    qint64 draws = 0;
    qint64 losses = 0;
    ToneText winRate;
    ToneText precision;
    // Under three games the row is dimmed, its separator not.
    bool dimmed = false;
};
EloRowFigures eloRowFigures(const DashboardStats::EloRangeStat& range);
// "Tranche", "Parties", "V / N / D", "Taux de victoire", "Précision".
QStringList eloColumnTitles();

// One row of the table: painted at its own opacity, its separator at full.
class EloRow : public QWidget {
    Q_OBJECT
  public:
    EloRow(const EloRowFigures& figures, QWidget* parent = nullptr);
    const EloRowFigures& figures() const { return figures_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    EloRowFigures figures_;
};

// "Performance vs Elo adversaire": none without a rated opponent.
QWidget* makeEloSection(const DashboardStats::Report& report);

} // namespace corvane
