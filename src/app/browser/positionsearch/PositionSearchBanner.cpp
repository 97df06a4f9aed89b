/*
 * Draws the strip that sums up a position search: a small board, title and hint, two buttons, and
 * a row of study capsules. The constructor builds the fixed widgets once; setContent then fills
 * them and replaces the capsules on each call. Clicks leave as signals, so the banner changes
 * nothing in the search itself. Label inks and button icons hold resolved colours, which recolor
 * sets again when the palette follower calls it; the painted parts resolve theirs at each paint.
 */
#include "app/browser/positionsearch/PositionSearchBanner.h"

#include "app/board/MiniBoardView.h"
#include "app/look/AppTooltip.h"
#include "app/look/Appearance.h"
#include "app/look/Palette.h"
#include "app/look/SymbolIcons.h"
#include "app/look/Typography.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace corvane {

namespace {

// Used both for the widget's fixed size and for the size given in the board's inputs, which must
// agree.
constexpr int boardPoints = 56;

// Plain text is forced because a QLabel otherwise guesses the format, and a title holding tags
// would be read as rich text.
QLabel* line(QWidget* parent, const QFont& font) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    return label;
}

// Stores a resolved colour in the label's palette, so it does not follow a change of scheme by
// itself: recolor has to call this again.
void setInk(QLabel* label, AdaptiveColor colour, const QWidget* reference) {
    QPalette colours = label->palette();
    colours.setColor(QPalette::WindowText, colour.resolve(reference));
    label->setPalette(colours);
}

// The icon set here is provisional for the banner's own buttons, since recolor replaces it with
// one drawn in the text ink. Auto-default is off so that Return in a surrounding dialog does not
// press the button.
QPushButton* borderless(const QString& text, const QString& symbol, QWidget* parent) {
    auto* button = new QPushButton(SymbolIcons::icon(symbol), text, parent);
    button->setFlat(true);
    button->setAutoDefault(false);
    button->setFont(Typography::sized(11, QFont::Normal));
    button->setIconSize(QSize(12, 12));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// The board's corners rounded by 3 points.
class RoundedMiniBoard : public MiniBoardView {
  public:
    using MiniBoardView::MiniBoardView;

  protected:
    // The clip has to be set before the board is painted, as it only limits what is drawn after
    // it.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), 3, 3);
        painter.setClipPath(clip);
        MiniBoardView::paint(painter, inputs());
    }
};

} // namespace

// Keeps its own copy of the match, so the chip does not depend on the list it was made from. The
// path is what tells a variation from the main line in the tooltip, and again in the size and the
// drawing.
StudyMatchChip::StudyMatchChip(const StudyMatch& match, AppTooltips* tooltips, QWidget* parent)
    : QAbstractButton(parent), match_(match) {
    setText(match.entry.title);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    giveTooltip(tooltips, this,
                match.path ? QStringLiteral("Ouvrir cette étude à cette position (dans une variante)")
                           : QStringLiteral("Ouvrir cette étude à cette position"));
}

// The sums mirror the steps of paintEvent and must change with them: margin, 9-point book, gap,
// text, margin. A title 100 wide asks for 129, or 141 with the variation symbol and its gap.
QSize StudyMatchChip::sizeHint() const {
    const QFontMetrics metrics(Typography::sized(11, QFont::Normal));
    int width = 8 + 9 + 4 + metrics.horizontalAdvance(text()) + 8;
    if (match_.path)
        width += 4 + 8;
    return {width, 3 + metrics.height() + 3};
}

void StudyMatchChip::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Inset by half the 0.5 pen, so the outline falls inside the widget instead of being cut at
    // its edge.
    const QRectF box = QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25);
    QPainterPath capsule;
    // A radius of half the height turns the short sides into half circles.
    capsule.addRoundedRect(box, box.height() / 2, box.height() / 2);
    painter.fillPath(capsule, Palette::background.resolve(this));
    QColor border = Palette::accent.resolve(this);
    border.setAlphaF(0.35);
    painter.strokePath(capsule, QPen(border, 0.5));
    const QColor ink = Palette::textPrimary.resolve(this);
    int x = 8;
    painter.drawPixmap(x, (height() - 9) / 2,
                       SymbolIcons::pixmap(QStringLiteral("book"), 9, ink, devicePixelRatioF()));
    x += 9 + 4;
    const QFont font = Typography::sized(11, QFont::Normal);
    painter.setFont(font);
    painter.setPen(ink);
    const int textWidth = QFontMetrics(font).horizontalAdvance(text());
    painter.drawText(QRect(x, 0, textWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    // For a title 100 wide the branch symbol starts at 125 and ends at 133, which leaves the
    // 8-point margin of the 141 that sizeHint asked for.
    x += textWidth + 4;
    if (match_.path)
        painter.drawPixmap(x, (height() - 8) / 2,
                           SymbolIcons::pixmap(QStringLiteral("arrow.triangle.branch"), 8,
                                               Palette::textTertiary.resolve(this), devicePixelRatioF()));
}

PositionSearchBanner::PositionSearchBanner(AppTooltips* tooltips, QWidget* parent)
    : QWidget(parent), tooltips_(tooltips) {
    setObjectName(QStringLiteral("corvane.positionSearchBanner"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 6, 12, 6);
    column->setSpacing(6);

    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    board_ = new RoundedMiniBoard(this);
    board_->setFixedSize(boardPoints, boardPoints);
    row->addWidget(board_);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    title_ = line(this, Typography::sized(12, QFont::DemiBold));
    hint_ = line(this, Typography::sized(11, QFont::Normal));
    hint_->setWordWrap(true);
    texts->addWidget(title_);
    texts->addWidget(hint_);
    // The texts take the spare width, which keeps the buttons at the right edge and gives the hint
    // room before it wraps.
    row->addLayout(texts, 1);
    edit_ = borderless(QStringLiteral("Modifier la position…"), QStringLiteral("square.grid.3x3.fill"), this);
    giveTooltip(tooltips_, edit_,
                QStringLiteral("Ouvrir l'éditeur de position pour composer ou coller un autre FEN"));
    connect(edit_, &QPushButton::clicked, this, &PositionSearchBanner::editRequested);
    row->addWidget(edit_);
    clear_ = borderless(QStringLiteral("Effacer"), QStringLiteral("xmark.circle.fill"), this);
    giveTooltip(tooltips_, clear_, QStringLiteral("Abandonner la recherche et revenir à toutes les parties"));
    connect(clear_, &QPushButton::clicked, this, &PositionSearchBanner::clearRequested);
    row->addWidget(clear_);
    column->addLayout(row);
    // Needs the two labels and both buttons, so it comes after they are made; it gives them their
    // first colours.
    recolor();

    strip_ = new QScrollArea(this);
    strip_->setFixedHeight(24);
    strip_->setFrameShape(QFrame::NoFrame);
    // The bars stay hidden because one would take its room out of the fixed 24 points, of which
    // the chips have 22 once the row's margins are taken off.
    strip_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    strip_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    strip_->setWidgetResizable(true);
    strip_->viewport()->setAutoFillBackground(false);
    chipRow_ = new QWidget(strip_);
    chipRow_->setAutoFillBackground(false);
    chipLayout_ = new QHBoxLayout(chipRow_);
    chipLayout_->setContentsMargins(0, 1, 0, 1);
    chipLayout_->setSpacing(6);
    // This stretch stays last in the row: setContent inserts the chips before it, so they gather
    // at the left.
    chipLayout_->addStretch(1);
    strip_->setWidget(chipRow_);
    strip_->setVisible(false);
    column->addWidget(strip_);
}

// Reads the chips from the widget tree in place of a separate list, so a deleted chip drops out by
// itself.
QList<StudyMatchChip*> PositionSearchBanner::chips() const {
    return chipRow_->findChildren<StudyMatchChip*>(Qt::FindDirectChildrenOnly);
}

void PositionSearchBanner::setContent(const Content& content) {
    // Without a position the board is only hidden and keeps its former inputs, which show again
    // only after new ones replace them.
    board_->setVisible(content.position.has_value());
    if (content.position)
        board_->setInputs({.position = *content.position,
                           .flipped = false,
                           .lastMove = std::nullopt,
                           .bestMoveArrow = std::nullopt,
                           .size = boardPoints,
                           .showCoordinates = false,
                           .boardTheme = content.theme.value_or(BoardTheme::brown),
                           .pieceStyle = content.pieceStyle,
                           .colorScheme = colorSchemeOf(this)});
    title_->setText(content.title);
    hint_->setText(content.hint);

    // chips() returns a list of its own, so deleting the widgets does not disturb the loop.
    // Deleting a chip also takes it out of the layout, leaving the stretch at index 0.
    for (StudyMatchChip* chip : chips())
        delete chip;
    int index = 0;
    for (const StudyMatch& match : content.studies) {
        auto* chip = new StudyMatchChip(match, tooltips_, chipRow_);
        // The match is captured by value: `content` belongs to the caller and may be gone when the
        // chip is clicked.
        connect(chip, &QAbstractButton::clicked, this, [this, match] { emit studyChosen(match); });
        chipLayout_->insertWidget(index++, chip);
    }
    strip_->setVisible(!content.studies.isEmpty());
}

// The window's appearance may change after the labels were made.
void PositionSearchBanner::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    palette_.follow(event, [this] { recolor(); });
}

// Runs from the constructor and from changeEvent, and is the place to add any new label or symbol
// whose colour is stored and not resolved at paint time.
void PositionSearchBanner::recolor() {
    setInk(title_, Palette::textTitle, this);
    setInk(hint_, Palette::textPrimary, this);
    // The symbols are drawn in the buttons' ink, dark windows included.
    for (const auto& [button, symbol] : {std::pair{edit_, QStringLiteral("square.grid.3x3.fill")},
                                         std::pair{clear_, QStringLiteral("xmark.circle.fill")}})
        if (button)
            button->setIcon(
                SymbolIcons::pixmap(symbol, 12, Palette::textPrimary.resolve(this), devicePixelRatioF()));
}

void PositionSearchBanner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QColor fill = Palette::accent.resolve(this);
    fill.setAlphaF(0.10);
    // The accent is laid on at a tenth of full strength, then a one-pixel line along the bottom
    // parts the banner from what lies below.
    painter.fillRect(rect(), fill);
    painter.fillRect(QRect(0, height() - 1, width(), 1), Palette::border.resolve(this));
}

} // namespace corvane
