/*
 * Shows a recommended line as a framed strip: labels, one chip for the best move and one chip for
 * each continuation move. Data comes in through setInputs, which refreshes the labels, remakes the
 * chips only when the line itself changed, then recolours everything. Clicks leave as step numbers
 * through stepChosen, and nothing here moves the board. The hovered chip's index is the state
 * shared by the chips' hover signals, the colours and the preview, and it changes only in
 * setHovered so that these stay in step.
 */
#include "app/inspector/ReviewStripView.h"

#include "app/inspector/EngineTabView.h"
#include "app/look/AppTooltip.h"
#include "app/look/Palette.h"
#include "app/look/SymbolIcons.h"
#include "app/look/TextColor.h"
#include "app/look/Typography.h"
#include "app/widgets/MoveFlowLayout.h"
#include "app/widgets/PaintedItem.h"
#include "core/model/ChessUtilities.h"

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace corvane {

namespace {

// Plain text format shows moves and hints exactly as given, where QLabel's default would guess
// whether they are markup.
QLabel* plain(QWidget* parent, const QFont& font, const QString& text = {}) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    return label;
}

// Works on its own copy of the font, so the caller's font keeps its spacing.
QFont tracked(QFont font, double spacing) {
    font.setLetterSpacing(QFont::AbsoluteSpacing, spacing);
    return font;
}

} // namespace

// ReviewChip

ReviewChip::ReviewChip(const QString& text, bool best, QWidget* parent) : QAbstractButton(parent) {
    setText(text);
    // The best move and the continuation moves share this class; the object name is what tells
    // them apart from outside.
    setObjectName(best ? QStringLiteral("corvane.review.best") : QStringLiteral("corvane.review.chip"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover);
}

// The font's weight changes with the chip's state and a bolder text is wider, so the layout must
// ask for sizeHint again; a repaint alone would leave the old size.
void ReviewChip::setLook(const QFont& font, const QColor& text, const QColor& fill) {
    setFont(font);
    textColor_ = text;
    fill_ = fill;
    updateGeometry();
    update();
}

// Leaves 4 pixels on the left and right of the text and 1 above and below: a text of 30 by 13 asks
// for 38 by 15.
QSize ReviewChip::sizeHint() const {
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(text()) + 8, metrics.height() + 2};
}

void ReviewChip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A fully transparent fill, as the best chip has while it is not the active step, needs no
    // background at all.
    if (fill_.alpha() > 0) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill_);
        painter.drawRoundedRect(QRectF(rect()), 3, 3);
    }
    painter.setPen(textColor_);
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignCenter, text());
}

void ReviewChip::enterEvent(QEnterEvent* event) {
    QAbstractButton::enterEvent(event);
    emit hovered(true);
}

void ReviewChip::leaveEvent(QEvent* event) {
    QAbstractButton::leaveEvent(event);
    emit hovered(false);
}

// ReviewStripView

ReviewStripView::ReviewStripView(AppTooltips* tooltips, QWidget* parent)
    : QWidget(parent), tooltips_(tooltips) {
    setObjectName(QStringLiteral("corvane.reviewStrip"));
    auto* column = new QVBoxLayout(this);
    // 12 × 6 around the frame, 8 inside it.
    column->setContentsMargins(20, 14, 20, 14);
    column->setSpacing(6);

    auto* header = new QHBoxLayout;
    header->setSpacing(5);
    icon_ = new QLabel(this);
    title_ = plain(this, tracked(Typography::sized(10, QFont::Bold), 1), QStringLiteral("REVUE"));
    selectedMark_ = plain(this, Typography::sized(8, QFont::Bold), QStringLiteral("● Tab"));
    loss_ = plain(this, Typography::sized(9, QFont::Normal));
    hint_ = plain(this, Typography::sized(9, QFont::Normal));
    header->addWidget(icon_, 0, Qt::AlignVCenter);
    header->addWidget(title_, 0, Qt::AlignVCenter);
    header->addWidget(selectedMark_, 0, Qt::AlignVCenter);
    header->addStretch(1);
    header->addWidget(loss_, 0, Qt::AlignVCenter);
    header->addWidget(hint_, 0, Qt::AlignVCenter);
    column->addLayout(header);

    auto* bestRow = new QHBoxLayout;
    bestRow->setSpacing(6);
    bestTitle_ = plain(this, Typography::sized(11, QFont::Normal), QStringLiteral("Meilleur :"));
    best_ = new ReviewChip(QString(), true, this);
    giveTooltip(tooltips_, best_,
                QStringLiteral("Cliquer pour entrer dans la variante recommandée (Tab pour revenir)"));
    // The best move is step 1, so the continuation chips start at step 2.
    connect(best_, &QAbstractButton::clicked, this, [this] { emit stepChosen(1); });
    eval_ = plain(this, Typography::sized(10, QFont::Medium, true));
    bestRow->addWidget(bestTitle_, 0, Qt::AlignBaseline);
    bestRow->addWidget(best_, 0, Qt::AlignVCenter);
    bestRow->addWidget(eval_, 0, Qt::AlignVCenter);
    bestRow->addStretch(1);
    column->addLayout(bestRow);

    continuationRow_ = new QWidget(this);
    flow_ = new MoveFlowLayout(4, 4, continuationRow_);
    flow_->setContentsMargins(0, 0, 0, 0);
    continuationTitle_ =
        plain(continuationRow_, Typography::sized(10, QFont::Normal, true), QStringLiteral("Continuation :"));
    flow_->addWidget(continuationTitle_);
    column->addWidget(continuationRow_);

    // Needed although rebuildChips sets the visibility: first inputs equal to the default ones
    // return early from setInputs, and the title would then stand there without chips.
    continuationRow_->hide();
    applyColors();
}

ReviewStripView::~ReviewStripView() {
    // The pointer is null when no chip was ever pointed at or the preview is already gone, and
    // deleting null does nothing.
    delete popover_;
}

EnginePreviewPopover* ReviewStripView::popover() const {
    return popover_;
}

void ReviewStripView::setInputs(ReviewStripInputs inputs) {
    if (inputs == inputs_)
        return;
    // Has to be worked out before inputs_ is overwritten below. A change of score, hint or active
    // step alone keeps the chips, and with them the hover and the open preview.
    const bool sameLine = inputs.info.bestLineMoves == inputs_.info.bestLineMoves &&
                          inputs.info.continuation == inputs_.info.continuation;
    inputs_ = std::move(inputs);
    best_->setText(inputs_.info.bestSAN);
    eval_->setText(inputs_.info.evalText);
    hint_->setText(inputs_.hint);
    // A drop that yields no text hides the label and also empties it, so no old loss remains in
    // it.
    const auto loss = ReviewLine::lossText(inputs_.info.drop);
    loss_->setVisible(loss.has_value());
    loss_->setText(loss.value_or(QString()));
    selectedMark_->setVisible(inputs_.info.isSelectedLine);
    if (!sameLine) {
        // Comes before the chips are replaced: the index belongs to the old line, and clearing it
        // closes the preview and recolours the old chips while they still exist.
        setHovered(std::nullopt);
        rebuildChips();
    }
    applyColors();
    // Reached with a hover only when the line stayed the same. The base position or the board's
    // orientation may have changed, so the open preview is filled again.
    if (hovered_)
        showPreview();
}

void ReviewStripView::rebuildChips() {
    // Only the chips go; the title label remains the first item of the flow, and the new chips
    // follow it in line order.
    for (ReviewChip* chip : chips_)
        delete chip;
    chips_.clear();
    const QStringList& moves = inputs_.info.continuation;
    for (int i = 0; i < moves.size(); ++i) {
        auto* chip = new ReviewChip(moves[i], false, continuationRow_);
        // The index is captured by value, so each chip keeps its own place: chip 0 sends step 2
        // and chip 2 sends step 4.
        connect(chip, &QAbstractButton::clicked, this, [this, i] { emit stepChosen(i + 2); });
        // A leave counts only while this chip is still the hovered one. If the next chip's enter
        // came first, a late leave from this one must not clear the new hover.
        connect(chip, &ReviewChip::hovered, this, [this, i](bool inside) {
            if (inside)
                setHovered(i);
            else if (hovered_ == i)
                setHovered(std::nullopt);
        });
        flow_->addWidget(chip);
        chips_.push_back(chip);
    }
    continuationRow_->setVisible(!moves.isEmpty());
}

// Moving straight from one chip to another refills the same preview, and only the loss of all
// hover dismisses it. The early return keeps a repeated index from recolouring and showing again.
void ReviewStripView::setHovered(std::optional<int> index) {
    if (hovered_ == index)
        return;
    hovered_ = index;
    applyColors();
    if (hovered_)
        showPreview();
    else if (popover_)
        popover_->dismiss();
}

void ReviewStripView::showPreview() {
    // Requires hovered_ to hold a value; both callers test it first.
    const int i = *hovered_;
    if (i < 0 || i >= int(chips_.size()))
        return;
    // This list counts the best move as index 0, so chip i stands for move i + 1. For chip 0 the
    // preview text is the first two moves; for chip 2 it is the first four.
    const QStringList& moves = inputs_.info.bestLineMoves;
    EnginePreviewPopover::Content content;
    const ChessUtilities::PlyPosition replay =
        ChessUtilities::positionAfterPly(moves, i + 1, inputs_.basePosition);
    content.position = replay.position;
    content.lastMove = replay.lastMove;
    content.flipped = inputs_.boardFlipped;
    // Stored moves: the preview names them as the game file does.
    content.movesText = moves.mid(0, i + 2).join(QLatin1Char(' '));
    content.movesMaxLines = 3;
    content.lineIndex = i;
    content.boardSize = 200;
    content.below = true;
    // Made at the first hover and then reused, so its signal is connected once. A close reported
    // for a chip that is no longer hovered is ignored.
    if (!popover_) {
        popover_ = new EnginePreviewPopover(this);
        connect(popover_, &EnginePreviewPopover::closedElsewhere, this, [this](int index) {
            if (hovered_ == index)
                setHovered(std::nullopt);
        });
    }
    ReviewChip* chip = chips_[std::size_t(i)];
    // The preview is placed on the screen, so the chip's rectangle is converted from the chip's
    // own coordinates to global ones.
    popover_->show(content, QRect(chip->mapToGlobal(QPoint(0, 0)), chip->size()));
}

void ReviewStripView::applyColors() {
    const bool selected = inputs_.info.isSelectedLine;
    const QColor secondary = Palette::textTertiary.resolve(this);
    const QColor tertiary = Palette::textQuaternary.resolve(this);
    icon_->setPixmap(SymbolIcons::pixmap(QStringLiteral("magnifyingglass.circle.fill"), 10, reviewBlue,
                                         devicePixelRatioF()));
    setTextColor(title_, selected ? reviewBlue : secondary);
    setTextColor(selectedMark_, reviewBlue);
    setTextColor(loss_, tertiary);
    setTextColor(hint_, tertiary);
    setTextColor(bestTitle_, secondary);
    setTextColor(eval_, tertiary);
    setTextColor(continuationTitle_, secondary);
    // Here 0 is the best move and i + 1 is chip i, one less than the step that a click on the same
    // chip emits.
    const int active = inputs_.info.activeStepIndex;
    best_->setLook(Typography::sized(13, QFont::DemiBold, true), reviewBlue,
                   active == 0 ? withAlpha(reviewBlue, 0.3) : QColor(Qt::transparent));
    const QColor body = Palette::textPrimary.resolve(this);
    for (int i = 0; i < int(chips_.size()); ++i) {
        const bool isActive = active == i + 1;
        // The active step wins over the hover, and the hover over the resting tint, so pointing at
        // the active chip does not change its look.
        const QColor fill = isActive        ? withAlpha(reviewBlue, 0.55)
                            : hovered_ == i ? withAlpha(reviewBlue, 0.2)
                                            : withAlpha(Qt::white, 0.04);
        chips_[std::size_t(i)]->setLook(Typography::sized(10, isActive ? QFont::Bold : QFont::Medium, true),
                                        isActive ? QColor(Qt::white) : body, fill);
    }
    // The frame is painted from isSelectedLine and not from a label, so it needs its own repaint.
    update();
}

void ReviewStripView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool selected = inputs_.info.isSelectedLine;
    const QRectF frame = QRectF(rect()).adjusted(12, 6, -12, -6);
    const double stroke = selected ? 1.5 : 0.5;
    // A pen is centred on its path, so the outline moves in by half its width to stay within the
    // filled frame: 0.75 for the selected line's 1.5 stroke, 0.25 for the thin one.
    const QRectF inside = frame.adjusted(stroke / 2, stroke / 2, -stroke / 2, -stroke / 2);
    painter.setPen(Qt::NoPen);
    painter.setBrush(withAlpha(reviewBlue, selected ? 0.16 : 0.06));
    painter.drawRoundedRect(frame, 6, 6);
    painter.setPen(QPen(withAlpha(reviewBlue, selected ? 1.0 : 0.25), stroke));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(inside, 6, 6);
}

void ReviewStripView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    palette_.follow(event, [this] { applyColors(); });
}

} // namespace corvane
