#pragma once

#include "app/look/AdaptiveColor.h"
#include "app/statistics/DashboardFigures.h"
#include "core/statistics/DashboardStats.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

namespace corvane {

class AppTooltips;

struct HighlightFigure {
    QString value;
    AdaptiveColor color;
    QString caption;
    // The opening loss explains itself on hover.
    QString help;
};

// What a highlight card shows; a card under eight games only names the
// opening and says so.
struct HighlightLook {
    QString title;
    AdaptiveColor frame;
    QString name;
    AdaptiveColor nameColor;
    DashboardStats::Color side = DashboardStats::Color::white;
    bool confirmed = false;
    std::optional<QString> notice;
    std::optional<QString> subtitle;
    QList<HighlightFigure> figures;
    std::optional<ToneText> chip;
    QString gamesText;
};
HighlightLook highlightLook(const DashboardStats::OpeningHighlight& highlight, bool isStrong);

// One card of the strongest or weakest opening.
class HighlightCard : public QWidget {
    Q_OBJECT
  public:
    HighlightCard(const HighlightLook& look, AppTooltips* tooltips, QWidget* parent = nullptr);
    AdaptiveColor frameColor() const { return frame_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    AdaptiveColor frame_;
};

// The strongest card, then the weakest; an empty slot keeps a lone card at
// half the width. None without either highlight.
QWidget* makeHighlightsRow(const DashboardStats::Report& report, AppTooltips* tooltips);

} // namespace corvane
