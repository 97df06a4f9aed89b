/*
 * Draws White's share of a bar over Black's track and writes a short label on it. Setters store a
 * value and ask for a repaint; paintEvent then works everything out afresh through the static
 * helpers. Two percentages are kept apart: winPercent_, the target, places and words the label at
 * once, while share_, which the animation moves through setShare, sizes the white part. A dead
 * position replaces the label and the tooltip but leaves the share as it was given.
 */
#include "app/inspector/VerticalEvalBarView.h"

#include "app/board/ReduceMotion.h"
#include "app/look/AppTooltip.h"
#include "app/look/Appearance.h"
#include "app/look/Palette.h"
#include "app/look/Typography.h"
#include "core/analysis/EvalFormat.h"

#include <QEasingCurve>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>

#include <algorithm>

namespace corvane {

namespace {
constexpr double cornerRadius = 3;
constexpr int labelPadding = 4;
} // namespace

// The animation finds its target by the name "share", which must match the Q_PROPERTY in the
// header; each step arrives through setShare. No tooltips object is set yet, so updateTooltip only
// gives the accessible name here.
VerticalEvalBarView::VerticalEvalBarView(QWidget* parent)
    : QWidget(parent), animation_(new QPropertyAnimation(this, "share", this)) {
    setObjectName(QStringLiteral("corvane.game.evalBar"));
    animation_->setDuration(500);
    animation_->setEasingCurve(QEasingCurve::OutCubic);
    setFixedWidth(barWidth_);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    updateTooltip();
}

void VerticalEvalBarView::setTooltips(AppTooltips* tooltips) {
    tooltips_ = tooltips;
    updateTooltip();
}

void VerticalEvalBarView::setWinPercent(double winPercent) {
    // Compared with the target rather than the drawn share, so the same value given again in
    // mid-glide doesn't restart the animation.
    if (winPercent == winPercent_)
        return;
    winPercent_ = winPercent;
    // Stopped before either path below: a glide still running would overwrite the share set
    // directly.
    animation_->stop();
    if (reduceMotion() || !isVisible()) {
        setShare(winPercent);
        return;
    }
    // Starts from what is drawn now, so a glide cut short at 55 on its way to 70 turns from 55
    // without a jump.
    animation_->setStartValue(share_);
    animation_->setEndValue(winPercent);
    animation_->start();
    // The label moves and changes at once; only the share glides.
    update();
}

void VerticalEvalBarView::setFlipped(bool flipped) {
    if (flipped == flipped_)
        return;
    flipped_ = flipped;
    update();
}

void VerticalEvalBarView::setEvalText(std::optional<QString> text) {
    evalText_ = std::move(text);
    update();
}

void VerticalEvalBarView::setDeadPosition(std::optional<PositionalSignals::DeadPosition> dead) {
    dead_ = dead;
    updateTooltip();
    update();
}

void VerticalEvalBarView::setBarWidth(int width) {
    barWidth_ = std::max(1, width);
    setFixedWidth(barWidth_);
}

void VerticalEvalBarView::setShare(double share) {
    share_ = share;
    update();
}

bool VerticalEvalBarView::labelAtBottom(double winPercent, bool flipped) {
    // At 30 White is behind: unflipped gives false and the label sits at the top, flipped gives
    // true and it sits at the bottom.
    return (winPercent >= 50) != flipped;
}

QColor VerticalEvalBarView::labelColor(double winPercent) {
    return winPercent >= 50 ? Palette::evalBarBlack : Palette::evalBarWhite;
}

QString VerticalEvalBarView::labelText(double winPercent, const std::optional<QString>& evalText,
                                       std::optional<PositionalSignals::DeadPosition> dead) {
    if (dead)
        return QStringLiteral("½");
    if (evalText)
        return *evalText;
    // Without a given text the percentage is turned into a number around zero: 62 becomes 120, 40
    // becomes -100. No result gives an empty string, for which paintEvent draws no label.
    return EvalFormat::text((winPercent - 50) * 10, std::nullopt).value_or(QString());
}

QString VerticalEvalBarView::tooltip(std::optional<PositionalSignals::DeadPosition> dead) {
    if (!dead)
        return QStringLiteral("Évaluation de la position, du point de vue des Blancs");
    switch (*dead) {
    case PositionalSignals::DeadPosition::bareKings:
        return QStringLiteral("Nulle — les deux rois sont seuls, aucun mat n'est possible");
    case PositionalSignals::DeadPosition::lonelyMinor:
        return QStringLiteral("Nulle — matériel insuffisant : un fou ou un cavalier ne mate pas");
    case PositionalSignals::DeadPosition::sameColourBishops:
        return QStringLiteral("Nulle — fous de même couleur de case : aucun mat n'est possible");
    }
    return {};
}

double VerticalEvalBarView::shareHeight(double winPercent, double barHeight) {
    // Written as a negation so that NaN, which fails every comparison, also gives 0. On a bar 200
    // high, 62 gives 124 and 120 is held to 200.
    if (!(winPercent > 0) || barHeight <= 0)
        return 0;
    return std::min(barHeight, barHeight * winPercent / 100);
}

QSize VerticalEvalBarView::sizeHint() const {
    return {barWidth_, 200};
}

void VerticalEvalBarView::updateTooltip() {
    // AppTooltips::give sets the accessible name as well, so the name is kept up to date on both
    // branches.
    if (tooltips_)
        tooltips_->give(this, tooltipText());
    else
        setAccessibleName(tooltipText());
}

void VerticalEvalBarView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF bar = rect();
    QPainterPath clip;
    clip.addRoundedRect(bar, cornerRadius, cornerRadius);
    p.setClipPath(clip);
    p.fillRect(bar, Palette::evalBarBlack);

    const double h = shareHeight(share_, bar.height());
    if (h > 0) {
        // QRectF's bottom is top plus height, so at height 200 a share 124 high starts at 76 and
        // ends on the lower edge.
        const QRectF share = flipped_ ? QRectF(bar.left(), bar.top(), bar.width(), h)
                                      : QRectF(bar.left(), bar.bottom() - h, bar.width(), h);
        QPainterPath path;
        path.addRoundedRect(share, cornerRadius, cornerRadius);
        p.fillPath(path, Palette::evalBarWhite);
    }
    if (colorSchemeOf(this) == ColorScheme::light) {
        // The clip is lifted so that it doesn't cut into the rim's curved corners; the half-pixel
        // inset keeps the one-pixel line within the widget.
        p.setClipping(false);
        p.setPen(QPen(Palette::whiteMarkRim, 1));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(bar.adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius, cornerRadius);
    }

    const QString text = labelText();
    if (text.isEmpty())
        return;
    p.setFont(Typography::sized(10, QFont::Bold, true));
    p.setPen(labelColor(winPercent_));
    const int lineHeight = p.fontMetrics().height();
    const QRectF label = labelAtBottom(winPercent_, flipped_)
                             ? QRectF(0, bar.height() - labelPadding - lineHeight, bar.width(), lineHeight)
                             : QRectF(0, labelPadding, bar.width(), lineHeight);
    p.drawText(label, Qt::AlignHCenter | Qt::AlignVCenter, text);
}

} // namespace corvane
