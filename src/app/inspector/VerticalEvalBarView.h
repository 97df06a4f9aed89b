#pragma once

#include "core/positions/PositionalSignals.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class QPropertyAnimation;

namespace corvane {

class AppTooltips;

// The narrow bar beside the board: White's share of the evaluation over
// Black's track, with a short label at the end of the side ahead. Its caller
// gives every value; it reads nothing else.
class VerticalEvalBarView : public QWidget {
    Q_OBJECT
    Q_PROPERTY(double share READ share WRITE setShare)
  public:
    explicit VerticalEvalBarView(QWidget* parent = nullptr);

    void setTooltips(AppTooltips* tooltips);
    // Animates White's share unless reduce motion is on.
    void setWinPercent(double winPercent);
    void setFlipped(bool flipped);
    void setEvalText(std::optional<QString> text);
    void setDeadPosition(std::optional<PositionalSignals::DeadPosition> dead);
    void setBarWidth(int width);

    double winPercent() const { return winPercent_; }
    // The percentage White's share is drawn at, following the animation.
    double share() const { return share_; }
    void setShare(double share);
    const std::optional<QString>& evalText() const { return evalText_; }
    QString labelText() const { return labelText(winPercent_, evalText_, dead_); }
    QString tooltipText() const { return tooltip(dead_); }

    // The label lies at the end of the side ahead; White is ahead at exactly 50.
    static bool labelAtBottom(double winPercent, bool flipped);
    // Black's colour on White's share, White's on Black's track.
    static QColor labelColor(double winPercent);
    static QString labelText(double winPercent, const std::optional<QString>& evalText,
                             std::optional<PositionalSignals::DeadPosition> dead);
    static QString tooltip(std::optional<PositionalSignals::DeadPosition> dead);
    // The value is kept as given; only the drawing stays inside the bar.
    static double shareHeight(double winPercent, double barHeight);

    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void updateTooltip();

    QPointer<AppTooltips> tooltips_;
    QPropertyAnimation* animation_;
    double winPercent_ = 50;
    double share_ = 50;
    bool flipped_ = false;
    std::optional<QString> evalText_;
    std::optional<PositionalSignals::DeadPosition> dead_;
    int barWidth_ = 20;
};

} // namespace corvane
