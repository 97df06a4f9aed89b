/*
 * Builds the two translucent cards of the drill's bottom bar, one for a move's verdict and one for
 * a finished line. Each constructor lays out its labels once; display() then copies a ready-made
 * model value into them, so the wording and the choice of hints are settled before it is called.
 * Text colours go through a ColorBook, but the symbol is a pixmap with its tint painted in and has
 * to be drawn again. A palette change therefore runs through TrainingCard::changeEvent(), which
 * recolours the book's widgets, calls the subclass's applyColors() and repaints the frame.
 */
#include "app/training/TrainingCards.h"

#include "app/look/AppTooltip.h"
#include "app/look/Palette.h"
#include "app/look/SymbolIcons.h"
#include "app/look/TextColor.h"
#include "app/look/Typography.h"
#include "app/widgets/WrappingLabel.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace corvane {

namespace {

QLabel* label(const QString& text, const QFont& font, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    // Plain text keeps QLabel from detecting markup in a text and rendering it as rich text.
    l->setTextFormat(Qt::PlainText);
    l->setFont(font);
    l->setAlignment(Qt::AlignCenter);
    return l;
}

QLabel* wrapping(const QFont& font, QWidget* parent) {
    auto* l = new WrappingLabel(parent);
    l->setTextFormat(Qt::PlainText);
    l->setFont(font);
    l->setAlignment(Qt::AlignCenter);
    return l;
}

// The label's own size for its text: one line up to `maxWidth`, wrapped to
// that width past it, every line counted.
QSize wrappedSize(const QLabel* label, int maxWidth) {
    // With a cap of 420, a text whose hint is 600 wide is measured at 420, while one of 200 keeps
    // its 200.
    const int width = std::min(label->sizeHint().width(), maxWidth);
    return {width, label->heightForWidth(width)};
}

void setSymbol(QLabel* label, const QString& name, AdaptiveColor tint) {
    const int side = 18;
    label->setFixedSize(side, side);
    label->setPixmap(SymbolIcons::pixmap(name, side, tint.resolve(label), label->devicePixelRatioF()));
}

} // namespace

// The colour is applied at once, so a widget looks right before any palette change; the entry is
// kept for the later ones.
void ColorBook::add(QWidget* widget, AdaptiveColor color) {
    entries_.emplace_back(widget, color);
    setTextColor(widget, color.resolve(widget));
}

// Colours are resolved against the caller's widget, not each entry's own, so a whole panel is
// coloured from one source.
void ColorBook::apply(const QWidget* reference) {
    for (auto& [widget, color] : entries_) {
        // The QPointer reads null once its widget is deleted, so a book may outlive the widgets it
        // was given.
        if (widget)
            setTextColor(widget, color.resolve(reference));
    }
}

TrainingCard::TrainingCard(QWidget* parent) : QWidget(parent), tint_(Palette::accent) {
    setAttribute(Qt::WA_TranslucentBackground);
}

// Only the frame follows from here: the symbol keeps its old tint until setSymbol() runs again.
void TrainingCard::setTint(AdaptiveColor tint) {
    tint_ = tint;
    update();
}

void TrainingCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // The one-pixel pen is centred on the path, so the half-pixel inset keeps it inside: on a card
    // 100 wide the path runs from 0.5 to 99.5 and the stroke fills 0 to 100.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    // A thin veil over the bar, as a frosted card would look.
    QColor veil = Palette::surfaceRaised.resolve(this);
    veil.setAlphaF(0.7);
    painter.fillPath(shape, veil);
    QColor outline = tint_.resolve(this);
    outline.setAlphaF(0.5);
    painter.setPen(QPen(outline, 1));
    painter.drawPath(shape);
}

void TrainingCard::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    follower_.follow(event, [this] {
        colors_.apply(this);
        applyColors();
        update();
    });
}

FeedbackBanner::FeedbackBanner(QWidget* parent) : TrainingCard(parent) {
    setObjectName(QStringLiteral("corvane.training.feedback"));
    setCursor(Qt::PointingHandCursor);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 6, 12, 6);
    column->setSpacing(4);
    auto* row = new QHBoxLayout();
    row->setSpacing(8);
    symbol_ = new QLabel(this);
    headline_ = wrapping(Typography::sized(14, QFont::DemiBold), this);
    headline_->setObjectName(QStringLiteral("corvane.training.feedback.headline"));
    // Equal stretches on both sides keep the symbol and headline together in the middle.
    row->addStretch();
    row->addWidget(symbol_);
    row->addWidget(headline_);
    row->addStretch();
    column->addLayout(row);
    // A comment longer than the card's lines scrolls rather than being cut.
    commentScroll_ = new QScrollArea(this);
    commentScroll_->setObjectName(QStringLiteral("corvane.training.feedback.commentScroll"));
    commentScroll_->setFrameShape(QFrame::NoFrame);
    commentScroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    commentScroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The label follows the viewport's width, so it wraps at the width display() gives the scroll
    // area.
    commentScroll_->setWidgetResizable(true);
    commentScroll_->setAttribute(Qt::WA_TranslucentBackground);
    commentScroll_->viewport()->setAutoFillBackground(false);
    comment_ = wrapping(Typography::sized(12, QFont::Normal), commentScroll_);
    comment_->setObjectName(QStringLiteral("corvane.training.feedback.comment"));
    commentScroll_->setWidget(comment_);
    // Set after: the scroll area fills its widget's background by default.
    comment_->setAutoFillBackground(false);
    column->addWidget(commentScroll_, 0, Qt::AlignHCenter);
    retry_ = label(TrainingScreenModel::retryHint, Typography::sized(11, QFont::Medium), this);
    retry_->setObjectName(QStringLiteral("corvane.training.feedback.retry"));
    column->addWidget(retry_, 0, Qt::AlignHCenter);
    replay_ = label(TrainingScreenModel::replayHint, Typography::sized(11, QFont::Medium), this);
    replay_->setObjectName(QStringLiteral("corvane.training.feedback.replay"));
    column->addWidget(replay_, 0, Qt::AlignHCenter);
    colors_.add(headline_, Palette::textTitle);
    colors_.add(comment_, Palette::textPrimary);
    colors_.add(retry_, Palette::textTertiary);
    colors_.add(replay_, Palette::textTertiary);
}

void FeedbackBanner::display(const TrainingScreenModel::Banner& banner) {
    // The tint goes first, as setSymbol() below reads it back through tint().
    setTint(banner.tint);
    symbolName_ = banner.symbol;
    setSymbol(symbol_, symbolName_, tint());
    headline_->setText(banner.headline);
    // The font must be in place before the headline is measured, since its size depends on it.
    headline_->setFont(banner.wrapsHeadline ? Typography::sized(13, QFont::DemiBold)
                                            : Typography::sized(14, QFont::DemiBold));
    // Sized here: a wrapped label's own guess is a narrow column. The last
    // verdict's size goes first, as the label measures within its bounds.
    headline_->setMinimumSize(0, 0);
    headline_->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    // Without wrapping the cap is Qt's largest widget size, so the hint wins and the headline
    // stays on one line: a hint of 500 gives 500, where a wrapping headline would stop at 340.
    headline_->setFixedSize(
        wrappedSize(headline_, banner.wrapsHeadline ? maxHeadlineWidth : QWIDGETSIZE_MAX));
    comment_->setText(banner.comment);
    // Hidden before the early return below, so a verdict without a comment leaves no gap of the
    // last one's size.
    commentScroll_->setVisible(!banner.comment.isEmpty());
    retry_->setVisible(banner.showsRetryHint);
    replay_->setVisible(banner.showsReplayHint);
    // An empty label has no height for any width: there is nothing to size.
    if (banner.comment.isEmpty())
        return;
    const QSize comment = wrappedSize(comment_, maxCommentWidth);
    // With a line spacing of 15 the cap is 30: a comment of four lines, 60 high, shows 30 and
    // scrolls, while a single line keeps its 15.
    const int shownHeight =
        std::min(comment.height(), maxCommentLines * comment_->fontMetrics().lineSpacing());
    const bool scrolls = comment.height() > shownHeight;
    // The scroll bar's width is added beside the text's, so the comment keeps the width it was
    // measured at: 420 with a bar of 14 makes 434. Taken from the text instead, it could wrap onto
    // further lines.
    commentScroll_->setFixedSize(comment.width() +
                                     (scrolls ? commentScroll_->verticalScrollBar()->sizeHint().width() : 0),
                                 shownHeight);
}

void FeedbackBanner::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        TrainingCard::mousePressEvent(event);
        return;
    }
    event->accept();
    // The handler is copied before the call, so it stays alive while running even if it replaces
    // onClicked or destroys the banner. With no handler set, the click is simply consumed.
    if (auto clicked = onClicked)
        clicked();
}

void FeedbackBanner::applyColors() {
    // Before the first display() there is no symbol name and nothing to redraw.
    if (!symbolName_.isEmpty())
        setSymbol(symbol_, symbolName_, tint());
}

// The buttons are not connected here; whoever owns the card reaches them through reviewButton()
// and mainButton().
LineEndCard::LineEndCard(AppTooltips* tooltips, QWidget* parent) : TrainingCard(parent) {
    setObjectName(QStringLiteral("corvane.training.lineEnd"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 6, 12, 6);
    column->setSpacing(6);
    auto* top = new QHBoxLayout();
    top->setSpacing(8);
    symbol_ = new QLabel(this);
    auto* title = label(QStringLiteral("Ligne terminée !"), Typography::sized(14, QFont::DemiBold), this);
    subtitle_ = label({}, Typography::sized(11, QFont::Medium), this);
    subtitle_->setObjectName(QStringLiteral("corvane.training.lineEnd.subtitle"));
    top->addStretch();
    top->addWidget(symbol_);
    top->addWidget(title);
    top->addWidget(subtitle_);
    top->addStretch();
    column->addLayout(top);
    auto* buttons = new QHBoxLayout();
    buttons->setSpacing(8);
    review_ = new QPushButton(QStringLiteral("Revoir la ligne"), this);
    review_->setObjectName(QStringLiteral("corvane.training.lineEnd.review"));
    giveTooltip(tooltips, review_, QStringLiteral("Rejouer la ligne coup par coup pour la mémoriser"));
    main_ = new QPushButton(this);
    main_->setObjectName(QStringLiteral("corvane.training.lineEnd.main"));
    main_->setDefault(true);
    giveTooltip(tooltips, main_, QStringLiteral("Entrée"));
    buttons->addStretch();
    buttons->addWidget(review_);
    buttons->addWidget(main_);
    buttons->addStretch();
    column->addLayout(buttons);
    // The title's text is fixed, so the colour book is the one place that keeps hold of it.
    colors_.add(title, Palette::textTitle);
    colors_.add(subtitle_, Palette::textTertiary);
}

// As in the banner, the tint has to be set before the symbol is drawn with it.
void LineEndCard::display(const TrainingScreenModel::LineEnd& card, bool canReview) {
    setTint(card.tint);
    symbolName_ = card.symbol;
    setSymbol(symbol_, symbolName_, tint());
    subtitle_->setText(card.subtitle);
    main_->setText(card.mainButton);
    // The button is disabled rather than hidden, so the row keeps its layout when there is nothing
    // to review.
    review_->setEnabled(canReview);
}

void LineEndCard::applyColors() {
    if (!symbolName_.isEmpty())
        setSymbol(symbol_, symbolName_, tint());
}

} // namespace corvane
