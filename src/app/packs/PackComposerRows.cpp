/*
 * Draws the rows of two lists and answers their tooltips and clicks: one of studies and games to
 * tick, one of the places that hold them. For an item, linesOf cuts the row into lines, then a
 * walk sets dots, symbols and texts from left to right through a RowPen. The walk runs with a
 * painter to draw, and without one to find the parts for help. A place row has fixed parts
 * instead, computed by rect methods that painting, tooltips and clicks share. Neither delegate
 * stores ticks: they read them from the model, and a click goes back through setData or the
 * placeOpened signal.
 */
#include "app/packs/PackComposerRows.h"

#include "app/look/AppTooltip.h"
#include "app/look/Appearance.h"
#include "app/look/NotationEnvironment.h"
#include "app/look/Palette.h"
#include "app/look/SymbolIcons.h"
#include "app/look/TagColorValues.h"
#include "app/look/Typography.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

namespace corvane {

namespace {

// These distances enter both linesOf, which places the lines, and the item delegate's sizeHint,
// which reserves the height. A new gap has to go into both, or the last line runs out of its card.
constexpr int cardMarginX = 12;
constexpr int cardTop = 1;
constexpr int cardBottom = 2; // with the next card's top: 3 between cards
constexpr int cardPadX = 8;
constexpr int cardPadY = 6;
constexpr int checkSize = 16;
constexpr int lineGap = 3;
constexpr int dotSize = 7;

// Replaces the colour's own alpha rather than scaling it; the argument is a copy, so the palette's
// colour is untouched.
QColor withAlpha(QColor color, double alpha) {
    color.setAlphaF(float(alpha));
    return color;
}

QColor colourOf(const AdaptiveColor& color, const QStyleOptionViewItem& option) {
    return color.resolve(option.widget);
}

int lineHeight(const QFont& font) {
    return QFontMetrics(font).height();
}

// This font and those below are built on first use and then kept for the whole run, so sizing and
// painting measure with the same objects. A later change in what Typography returns does not reach
// them.
const QFont& titleFont() {
    static const QFont f = Typography::sized(13, QFont::Medium);
    return f;
}
const QFont& smallFont() {
    static const QFont f = Typography::sized(10, QFont::Normal);
    return f;
}
const QFont& smallMono() {
    static const QFont f = Typography::sized(10, QFont::Normal, true);
    return f;
}
const QFont& smallMonoMedium() {
    static const QFont f = Typography::sized(10, QFont::Medium, true);
    return f;
}
const QFont& resultFont() {
    static const QFont f = Typography::sized(11, QFont::Medium, true);
    return f;
}
const QFont& dashFont() {
    static const QFont f = Typography::sized(11, QFont::Normal);
    return f;
}
const QFont& overflowFont() {
    static const QFont f = Typography::sized(9, QFont::DemiBold, true);
    return f;
}

// In the letters every other view shows moves in.
QString firstMovesText(const PackComposerItem::Study& study, const QWidget* widget) {
    return PackComposerTexts::firstMovesText(study, notationStyle(widget));
}

// Lays a row out and, given a painter, draws it: one walk serves painting,
// hit tests for help and tests of the geometry, so they never disagree.
class RowPen {
  public:
    // A null painter turns every call into pure measuring. The option is held by reference, so it
    // must outlive the pen.
    RowPen(QPainter* painter, const QStyleOptionViewItem& option) : p_(painter), option_(option) {}

    // Returns the x just after the text as shown, so calls can be chained. A negative maxWidth
    // means no limit; zero or more elides at the right, and the returned x then follows the
    // shortened text.
    int text(int x, const QRect& line, const QString& text, const QFont& font, const QColor& color,
             int maxWidth = -1) const {
        const QFontMetrics metrics(font);
        const QString shown = maxWidth >= 0 ? metrics.elidedText(text, Qt::ElideRight, maxWidth) : text;
        const int width = metrics.horizontalAdvance(shown);
        if (p_ && !shown.isEmpty()) {
            p_->setFont(font);
            p_->setPen(color);
            // The rectangle is one pixel wider than the measured advance, to leave the last glyph
            // some slack; the returned x does not count that pixel.
            p_->drawText(QRect(x, line.top(), width + 1, line.height()), Qt::AlignVCenter | Qt::AlignLeft,
                         shown);
        }
        return x + width;
    }

    // The pixmap is requested at the device's pixel ratio so that it stays sharp on dense screens.
    // The advance is the logical size, the same with or without a painter.
    int symbol(int x, const QRect& line, const QString& name, int size, const QColor& tint) const {
        if (p_) {
            const qreal ratio = p_->device() ? p_->device()->devicePixelRatioF() : 1;
            p_->drawPixmap(QRect(x, line.center().y() - size / 2, size, size),
                           SymbolIcons::pixmap(name, size, tint, ratio));
        }
        return x + size;
    }

    // Without a fill nothing is drawn, yet the x still moves on by the dot's width. That is how a
    // row keeps the place of a missing dot.
    int dot(int x, const QRect& line, const std::optional<QColor>& fill) const {
        if (p_ && fill) {
            // QRect's centre is a whole pixel, hence the extra half. A line with top 0 and height
            // 17 has centre 8; 8 + 0.5 - 3.5 puts the dot from 5 to 12, on whole pixels.
            const QRectF r(x, line.center().y() + 0.5 - dotSize / 2.0, dotSize, dotSize);
            p_->setPen(Qt::NoPen);
            p_->setBrush(*fill);
            p_->drawEllipse(r);
            p_->setBrush(Qt::NoBrush);
            // White's dot fades into a light card, black's into a dark one: there
            // each takes a full pixel of edge that shows, as the games table's do.
            const bool light = colorSchemeOf(option_.widget) == ColorScheme::light;
            if (*fill == (light ? Palette::sideWhite : Palette::sideBlack)) {
                p_->setPen(QPen(light ? Palette::whiteMarkRim : colourOf(Palette::textTertiary, option_), 1));
                // Half a pixel inwards on each side keeps the one-pixel rim within the dot's own
                // square, so a rimmed dot is no larger than the others.
                p_->drawEllipse(r.adjusted(0.5, 0.5, -0.5, -0.5));
            } else {
                p_->setPen(QPen(withAlpha(colourOf(Palette::strokeMuted, option_), 0.5), 0.5));
                p_->drawEllipse(r);
            }
        }
        return x + dotSize;
    }

    QColor colour(const AdaptiveColor& color) const { return colourOf(color, option_); }
    const QWidget* widget() const { return option_.widget; }

  private:
    QPainter* p_;
    const QStyleOptionViewItem& option_;
};

// What a walk over a row finds, for help and tests.
struct RowRegions {
    // Stays a null rectangle for a game and for a study without a side.
    QRect sideDot;
    QRect title;
    // Set only when a study shows its counts, so a hit here also means that the study has its
    // meta.
    QRect summary;
    QRect tags;
    QRect winnerDot;
    // Travels with the tags' rectangle so that help can return the text without building the dots
    // again.
    QString tagsHelp;
};

// The fixed frame of an item row, before any content is known. line3 is computed for each row,
// even one whose height leaves no room for it; a walk draws there only when there are moves.
struct RowLines {
    QRect card;
    QRect check;
    QRect line1, line2, line3;
};

// QRect's right() and bottom() are the last pixel inside, hence each + 1 when the next part
// starts. In a row 300 wide from x 0, the card spans 12 to 287, its inside 20 to 279 and the check
// 20 to 35. The lines then start at 35 + 1 + 8 = 44 and are 236 wide.
RowLines linesOf(const QRect& rect) {
    RowLines lines;
    lines.card = rect.adjusted(cardMarginX, cardTop, -cardMarginX, -cardBottom);
    const QRect inner = lines.card.adjusted(cardPadX, cardPadY, -cardPadX, -cardPadY);
    const int h1 = lineHeight(titleFont());
    // Centres the check on the title line, not on the card, so it stays beside the title whether
    // the row has two lines or three.
    lines.check = QRect(inner.left(), inner.top() + (h1 - checkSize) / 2, checkSize, checkSize);
    const int x0 = lines.check.right() + 1 + 8;
    lines.line1 = QRect(x0, inner.top(), inner.right() + 1 - x0, h1);
    lines.line2 = QRect(x0, lines.line1.bottom() + 1 + lineGap, lines.line1.width(), lineHeight(smallFont()));
    lines.line3 = QRect(x0, lines.line2.bottom() + 1 + lineGap, lines.line1.width(), lineHeight(smallMono()));
    return lines;
}

// The place label then the tag dots, from x; returns the x after them.
int placeAndTags(const RowPen& pen, int x, const QRect& line, const PackComposerItem& item,
                 const PackComposerTexts::TagDots& dots, RowRegions& regions) {
    const QColor grey = pen.colour(Palette::textTertiary);
    const int right = line.right();
    if (item.placeName) {
        x = pen.symbol(x, line, QStringLiteral("folder"), 8, grey) + 3;
        // The name gives up its last 60 pixels to the tags. With the line's right at 279 and x at
        // 55 after the icon, it may take 279 - 55 - 60 = 164 before it is elided.
        x = pen.text(x, line, *item.placeName, smallFont(), grey, std::max(0, right - x - 60)) + 8;
    }
    // Leaves the tags' rectangle null, so no point of the row gives tag help.
    if (dots.shown.empty())
        return x;
    const int start = x;
    for (const Tag& tag : dots.shown) {
        // A tag without a colour, or with a raw value that fromRaw does not know, gets the grey
        // dot rather than none, so it still counts in the row.
        const auto color = tag.colorID ? TagColors::fromRaw(*tag.colorID) : std::nullopt;
        x = pen.dot(x, line, TagColors::color(color.value_or(TagColor::gray))) + 3;
    }
    if (dots.overflow > 0)
        x = pen.text(x, line, QStringLiteral("+%1").arg(dots.overflow), overflowFont(), grey) + 3;
    // The last gap of 3 is not part of the region: three dots from x 100 end with x at 130, and
    // the region is 27 wide. The return adds 5 to that gap, which makes the same 8 that follows a
    // place name.
    regions.tags = QRect(start, line.top(), x - 3 - start, line.height());
    regions.tagsHelp = dots.help;
    return x + 5;
}

// Lays out a study's row. The counts are measured first because they hold the right end of the
// title line; the title takes what is left and is elided there.
RowRegions walkStudy(const RowPen& pen, const RowLines& lines, const PackComposerItem& item,
                     const PackComposerItem::Study& study, bool selected,
                     const PackComposerTexts::TagDots& dots) {
    RowRegions regions;
    const QColor grey = pen.colour(Palette::textTertiary);
    const QColor titleColor = pen.colour(selected ? Palette::textTitle : Palette::textPrimary);
    const QRect& line1 = lines.line1;
    int x = line1.left();
    std::optional<QColor> side;
    if (study.color)
        side = *study.color == chess::Color::white ? Palette::sideWhite : Palette::sideBlack;
    // A study without a side keeps the space, so every title starts at one x.
    const int dotEnd = pen.dot(x, line1, side);
    if (study.color)
        regions.sideDot = QRect(x, line1.center().y() - dotSize / 2, dotSize, dotSize + 1);
    x = dotEnd + 6;

    int summaryWidth = 0;
    const QString main = study.meta ? QString::number(study.meta->mainLineCount) : QString();
    const QString vars = study.meta ? QString::number(study.meta->variationCount) : QString();
    // The lines below read study.meta without a check, so this must be true only for a study that
    // has it.
    const bool summary = PackComposerTexts::showsStudySummary(study);
    if (summary) {
        // This sum must mirror the symbols, gaps and texts drawn below, or the counts no longer
        // end at the line's right edge. With "12" measuring 12 and "3" measuring 6, it is 9 + 3 +
        // 12 = 24, plus 8 + 9 + 3 + 6 = 26, so 50. On a line from 44 to 279 the counts then start
        // at 230.
        summaryWidth = 9 + 3 + QFontMetrics(smallMonoMedium()).horizontalAdvance(main);
        // A study without variations shows its main line count alone, and the title gains the
        // room.
        if (study.meta->variationCount >= 1)
            summaryWidth += 8 + 9 + 3 + QFontMetrics(smallMono()).horizontalAdvance(vars);
        int sx = line1.right() + 1 - summaryWidth;
        regions.summary = QRect(sx, line1.top(), summaryWidth, line1.height());
        sx = pen.symbol(sx, line1, QStringLiteral("list.number"), 9, grey) + 3;
        sx = pen.text(sx, line1, main, smallMonoMedium(), pen.colour(Palette::textPrimary)) + 8;
        if (study.meta->variationCount >= 1) {
            sx = pen.symbol(sx, line1, QStringLiteral("arrow.triangle.branch"), 9, grey) + 3;
            pen.text(sx, line1, vars, smallMono(), pen.colour(Palette::textSecondary));
        }
    }
    // Keeps 8 pixels between title and counts. On a very narrow row the difference can fall below
    // zero, which text() would take as no limit at all, hence the max.
    const int titleRoom = std::max(0, line1.right() + 1 - x - (summary ? summaryWidth + 8 : 0));
    const int titleEnd = pen.text(x, line1, study.title, titleFont(), titleColor, titleRoom);
    // Covers the title as shown, not the room it was given, so a short title has a short region.
    regions.title = QRect(x, line1.top(), titleEnd - x, line1.height());

    placeAndTags(pen, lines.line2.left(), lines.line2, item, dots, regions);
    const QString moves = firstMovesText(study, pen.widget());
    if (!moves.isEmpty())
        pen.text(lines.line3.left(), lines.line3, moves, smallMono(), grey, lines.line3.width());
    return regions;
}

// Lays out a game's row from both ends: the result and the winner's dot are fixed at the right
// first, then the two players share what remains. The second line fills from the left with
// whichever details the game has.
RowRegions walkGame(const RowPen& pen, const RowLines& lines, const PackComposerItem& item,
                    const PackComposerItem::Game& game, bool selected,
                    const PackComposerTexts::TagDots& dots) {
    RowRegions regions;
    const QColor grey = pen.colour(Palette::textTertiary);
    const QColor names = pen.colour(selected ? Palette::textTitle : Palette::textPrimary);
    const QRect& line1 = lines.line1;

    // The result keeps the right end, the winner's dot before it.
    const int resultWidth = QFontMetrics(resultFont()).horizontalAdvance(game.result);
    const int resultX = line1.right() + 1 - resultWidth;
    pen.text(resultX, line1, game.result, resultFont(), pen.colour(Palette::textPrimary));
    int playersEnd = resultX;
    // Without a winner there is no dot, and the players get its 11 pixels.
    if (game.winnerIsWhite) {
        playersEnd = resultX - 4 - dotSize;
        pen.dot(playersEnd, line1, *game.winnerIsWhite ? Palette::sideWhite : Palette::sideBlack);
        regions.winnerDot = QRect(playersEnd, line1.center().y() - dotSize / 2, dotSize, dotSize + 1);
    }
    // Includes the gap of 4 before the rating, so a player without one costs nothing.
    const auto eloWidth = [](const std::optional<qint64>& elo) {
        return elo ? 4 + QFontMetrics(smallMono()).horizontalAdvance(QString::number(*elo)) : 0;
    };
    const int dashWidth = QFontMetrics(dashFont()).horizontalAdvance(QStringLiteral("—"));
    // All that is not a name on the players' side: two dots with their gaps, the ratings, the dash
    // with 6 on each side, and 8 before the winner's dot or the result. It has to follow the steps
    // drawn below.
    const int fixed =
        2 * (dotSize + 4) + eloWidth(game.whiteElo) + eloWidth(game.blackElo) + 2 * 6 + dashWidth + 8;
    // Each name gets half, even if the other is short. With line1 from 44, playersEnd at 249 and
    // 108 fixed, each may take (249 - 44 - 108) / 2 = 48 pixels. The max keeps a narrow row from
    // passing a negative width, which would mean no limit.
    const int nameRoom = std::max(0, (playersEnd - line1.left() - fixed) / 2);
    const auto player = [&](int x, bool white, const QString& name, const std::optional<qint64>& elo) {
        x = pen.dot(x, line1, white ? Palette::sideWhite : Palette::sideBlack) + 4;
        x = pen.text(x, line1, name, titleFont(), names, nameRoom);
        if (elo)
            x = pen.text(x + 4, line1, QString::number(*elo), smallMono(), grey);
        return x;
    };
    int x = player(line1.left(), true, game.white, game.whiteElo);
    x = pen.text(x + 6, line1, QStringLiteral("—"), dashFont(), grey) + 6;
    player(x, false, game.black, game.blackElo);

    const QRect& line2 = lines.line2;
    x = line2.left();
    if (game.dateText)
        x = pen.text(x, line2, *game.dateText, smallMono(), grey) + 8;
    // The opening may take half of what remains on the line, so that the platform, place and tags
    // after it keep some room: from x 100 with the right at 279, it gets 89 pixels.
    if (game.opening)
        x = pen.text(x, line2, *game.opening, smallFont(), pen.colour(Palette::textSecondary),
                     std::max(0, (line2.right() - x) / 2)) +
            8;
    if (game.platform) {
        // Whatever is not lichess takes the other symbol and name, so a further platform value
        // would need a case of its own here.
        const bool lichess = *game.platform == OnlinePlatform::lichess;
        x = pen.symbol(x, line2,
                       lichess ? QStringLiteral("globe.europe.africa.fill")
                               : QStringLiteral("globe.americas.fill"),
                       9, grey) +
            3;
        x = pen.text(x, line2, lichess ? QStringLiteral("Lichess") : QStringLiteral("Chess.com"), smallFont(),
                     grey) +
            8;
    }
    placeAndTags(pen, x, line2, item, dots, regions);
    return regions;
}

// Works only when the view sits directly on a PackComposerItemsModel. An invalid index, or one
// from a proxy model, gives null, which the callers must check.
const PackComposerItem* itemOf(const QModelIndex& index) {
    const auto* model = qobject_cast<const PackComposerItemsModel*>(index.model());
    return model ? model->itemAt(index.row()) : nullptr;
}

// A partial check state counts as not selected.
bool isSelected(const QModelIndex& index) {
    return index.data(Qt::CheckStateRole).value<Qt::CheckState>() == Qt::Checked;
}

} // namespace

// ---- Items --------------------------------------------------------------------------------

PackComposerItemDelegate::PackComposerItemDelegate(TagLookup tags, TooltipsShown tooltipsShown,
                                                   QObject* parent)
    : QStyledItemDelegate(parent), tags_(std::move(tags)), tooltipsShown_(std::move(tooltipsShown)) {}

// Keeps the order of the item's ids; tagDots does the sorting. An id that the lookup does not find
// is dropped, so it counts neither as a dot nor in the overflow, and without a lookup a row has no
// tags. This runs again for each paint and each help request.
std::vector<Tag> PackComposerItemDelegate::resolvedTags(const PackComposerItem& item) const {
    std::vector<Tag> tags;
    if (!tags_)
        return tags;
    for (const QUuid& id : item.tagIDs)
        if (auto tag = tags_(id))
            tags.push_back(std::move(*tag));
    return tags;
}

// Adds up the same line heights and gaps that linesOf lays out. With lines of 17, 13 and 13
// pixels, a row without moves is 17 + 3 + 13 + 15 = 48 high and one with moves 64. A null item
// gets the two-line height.
QSize PackComposerItemDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const PackComposerItem* item = itemOf(index);
    int height = lineHeight(titleFont()) + lineGap + lineHeight(smallFont());
    // Moves give a text whenever there are some: no need to format them here.
    if (item && item->study() && item->study()->meta && !item->study()->meta->firstMoves.isEmpty())
        height += lineGap + lineHeight(smallMono());
    return {option.rect.width(), height + 2 * cardPadY + cardTop + cardBottom};
}

void PackComposerItemDelegate::paint(QPainter* p, const QStyleOptionViewItem& option,
                                     const QModelIndex& index) const {
    const PackComposerItem* item = itemOf(index);
    // Leaves before save(), so that save and restore stay paired.
    if (!item)
        return;
    const bool selected = isSelected(index);
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const RowLines lines = linesOf(option.rect);
    const QColor accent = colourOf(Palette::accent, option);
    // The 0.8 line lies inside the card's edge.
    const QRectF edge = QRectF(lines.card).adjusted(0.4, 0.4, -0.4, -0.4);
    QPainterPath card;
    card.addRoundedRect(QRectF(lines.card), 6, 6);
    p->fillPath(card, selected ? withAlpha(accent, 0.14) : colourOf(Palette::surfaceRaised, option));
    QPainterPath border;
    // The radius shrinks by the same 0.4 as the rectangle, from 6 to 5.6, so that the border's
    // corners run parallel to those of the fill.
    border.addRoundedRect(edge, 5.6, 5.6);
    p->strokePath(border, QPen(selected ? withAlpha(accent, 0.45) : colourOf(Palette::border, option), 0.8));
    p->drawPixmap(
        lines.check,
        SymbolIcons::pixmap(selected ? QStringLiteral("checkmark.square.fill") : QStringLiteral("square"),
                            checkSize, selected ? accent : colourOf(Palette::textTertiary, option),
                            p->device()->devicePixelRatioF()));
    const RowPen pen(p, option);
    const auto dots = PackComposerTexts::tagDots(resolvedTags(*item));
    // Here the walk is run for its drawing alone and the regions it returns are dropped.
    if (const auto* study = item->study())
        walkStudy(pen, lines, *item, *study, selected, dots);
    else if (const auto* game = item->game())
        walkGame(pen, lines, *item, *game, selected, dots);
    p->restore();
}

// Runs the row's walk without a painter and looks up which region holds the point. The row and the
// point must be in the same coordinates; helpEvent passes both in those of the viewport.
QString PackComposerItemDelegate::helpAt(const QRect& row, const QModelIndex& index, const QPoint& at) const {
    const PackComposerItem* item = itemOf(index);
    if (!item)
        return {};
    // This option has a rectangle but no widget, so colours and notation are resolved for a null
    // widget. That does not show: nothing is painted, and no region depends on a colour or on the
    // moves' text.
    QStyleOptionViewItem option;
    option.rect = row;
    const RowPen pen(nullptr, option);
    const RowLines lines = linesOf(row);
    const auto dots = PackComposerTexts::tagDots(resolvedTags(*item));
    const bool selected = isSelected(index);
    // Relies on each item being a study or a game: without a study, the game is read unchecked.
    const RowRegions regions = item->study() ? walkStudy(pen, lines, *item, *item->study(), selected, dots)
                                             : walkGame(pen, lines, *item, *item->game(), selected, dots);
    if (regions.sideDot.adjusted(-3, -3, 3, 3).contains(at))
        return PackComposerTexts::studySideHelp(item->study()->color);
    // An empty region contains no point, so a hit means that walkStudy set it, and both the study
    // and its meta can be read.
    if (regions.summary.contains(at)) {
        const auto& meta = *item->study()->meta;
        return PackComposerTexts::studySummaryHelp(meta.mainLineCount, meta.variationCount);
    }
    // Two more pixels above and below make the small dots easier to hit.
    if (regions.tags.adjusted(0, -2, 0, 2).contains(at))
        return regions.tagsHelp;
    return {};
}

// Gives the rectangles that a paint of the same row would use, as long as both get the same tags
// and tick.
PackComposerItemDelegate::Regions PackComposerItemDelegate::regions(const QRect& row,
                                                                    const QModelIndex& index) const {
    const PackComposerItem* item = itemOf(index);
    if (!item)
        return {};
    QStyleOptionViewItem option;
    option.rect = row;
    const RowPen pen(nullptr, option);
    const auto dots = PackComposerTexts::tagDots(resolvedTags(*item));
    const RowRegions found =
        item->study() ? walkStudy(pen, linesOf(row), *item, *item->study(), isSelected(index), dots)
                      : walkGame(pen, linesOf(row), *item, *item->game(), isSelected(index), dots);
    // The values are matched by position and are all rectangles, so a swapped pair would still
    // compile.
    return {found.sideDot, found.title, found.summary, found.tags, found.winnerDot};
}

bool PackComposerItemDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                         const QStyleOptionViewItem& option, const QModelIndex& index) {
    if (event->type() != QEvent::ToolTip)
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    const QString text =
        tooltipsShown_ && tooltipsShown_() ? helpAt(option.rect, index, event->pos()) : QString();
    // An empty text hides the tooltip that may still be up from another part of the row.
    if (text.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(event->globalPos(), displayedTooltip(text), view->viewport());
    // Reports the event as handled even without a text, so the view does not look for a tooltip of
    // its own.
    return true;
}

bool PackComposerItemDelegate::editorEvent(QEvent* event, QAbstractItemModel* model,
                                           const QStyleOptionViewItem& option, const QModelIndex& index) {
    Q_UNUSED(option);
    // A left release anywhere in the row flips the tick, not just one on the check symbol. The new
    // value is the opposite of what the model reports now, and the model decides what to do with
    // it. Other buttons fall through to the view.
    if (event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        model->setData(index, isSelected(index) ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
        return true;
    }
    if (event->type() == QEvent::MouseButtonDblClick)
        return true; // a second flip would undo the first
    return false;
}

// ---- Places -------------------------------------------------------------------------------

namespace {

// The height of the part that can be clicked; a separator adds its own room below it.
constexpr int placeRowHeight = 30;
constexpr int placeInsetX = 10;
constexpr int boxWidth = 26;
constexpr int boxHeight = 22;
constexpr int boxSymbol = 14;
// Gap, one-pixel line, gap. paint() draws the divider in the middle of this room.
constexpr int dividerRoom = 6 + 1 + 6;
constexpr int labelPadX = 6;
constexpr int placeIconFrame = 16;
// Also gap, line, gap, added under a row that ends a group.
constexpr int separatorRoom = 4 + 1 + 4;

QFont placeNameFont(bool open) {
    return Typography::sized(12, open ? QFont::DemiBold : QFont::Normal);
}

QFont placeCountFont(bool taken) {
    return Typography::sized(10, taken ? QFont::DemiBold : QFont::Normal, true);
}

} // namespace

PackComposerPlaceDelegate::PackComposerPlaceDelegate(TooltipsShown tooltipsShown, QObject* parent)
    : QStyledItemDelegate(parent), tooltipsShown_(std::move(tooltipsShown)) {}

// Cuts the separator's room off the item's rectangle. Without this the box and name would be
// centred over 39 pixels instead of 30 in a row with a separator, and clicks in the strip below
// would reach them.
QRect PackComposerPlaceDelegate::rowRect(const QRect& item, const QModelIndex& index) {
    QRect row = item;
    row.setHeight(placeRowHeight);
    Q_UNUSED(index);
    return row;
}

// Takes the rectangle from rowRect, not the view's own. In a row from 0,0 the box spans x 10 to 35
// and starts at y 4.
QRect PackComposerPlaceDelegate::checkRect(const QRect& row) {
    return QRect(row.left() + placeInsetX, row.top() + (row.height() - boxHeight) / 2, boxWidth, boxHeight);
}

// Takes the rest of the row after the box and the divider. In a row 220 wide from x 0, it starts
// at 35 + 1 + 13 = 49 and is 220 - 10 - 49 = 161 wide.
QRect PackComposerPlaceDelegate::nameRect(const QRect& row) {
    const int left = checkRect(row).right() + 1 + dividerRoom;
    return QRect(left, row.top() + 2, row.right() + 1 - placeInsetX - left, row.height() - 4);
}

// The margins, the divider's room and the separator's strip belong to neither part, so a click or
// a tooltip request there finds none.
PackComposerPlaceDelegate::Part PackComposerPlaceDelegate::partAt(const QRect& row, const QPoint& at) {
    if (checkRect(row).contains(at))
        return Part::check;
    if (nameRect(row).contains(at))
        return Part::name;
    return Part::none;
}

// The width at which paint() shows the name in full: 99 pixels of fixed parts plus the two texts.
// The name is measured in the heavier font of an open place, so that opening one does not start to
// elide it.
int PackComposerPlaceDelegate::widthFor(const QString& name, const QString& count) {
    // placeCountText writes a slash once something is taken, and paint() then uses the heavier
    // count font. A different count format would have to change this test as well.
    const bool taken = count.contains(u'/');
    return placeInsetX + boxWidth + dividerRoom + labelPadX + placeIconFrame + 8 +
           QFontMetrics(placeNameFont(true)).horizontalAdvance(name) + 4 +
           QFontMetrics(placeCountFont(taken)).horizontalAdvance(count) + labelPadX + placeInsetX;
}

QSize PackComposerPlaceDelegate::sizeHint(const QStyleOptionViewItem& option,
                                          const QModelIndex& index) const {
    const bool separator = index.data(PackComposerPlacesModel::separatorAfterRole).toBool();
    return {option.rect.width(), placeRowHeight + (separator ? separatorRoom : 0)};
}

void PackComposerPlaceDelegate::paint(QPainter* p, const QStyleOptionViewItem& option,
                                      const QModelIndex& index) const {
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const QRect row = rowRect(option.rect, index);
    if (index.data(PackComposerPlacesModel::separatorAfterRole).toBool()) {
        p->setPen(QPen(colourOf(Palette::border, option), 1));
        // The middle of the one-pixel line, after a gap of 4. For a row from y 0 that is 29 + 1 +
        // 4 + 0.5 = 34.5, inside the 39 pixels that sizeHint gives.
        const qreal y = row.bottom() + 1 + 4 + 0.5;
        p->drawLine(QPointF(option.rect.left() + 12, y), QPointF(option.rect.right() + 1 - 12, y));
    }
    const QColor accent = colourOf(Palette::accent, option);
    const QColor grey = colourOf(Palette::textTertiary, option);
    const bool open = index.data(PackComposerPlacesModel::openRole).toBool();
    // The role carries the state as an int, so the model and this cast depend on the same enum
    // values.
    const auto state = PlaceCheckState(index.data(PackComposerPlacesModel::placeStateRole).toInt());
    const bool checkHovered = index.data(PackComposerPlacesModel::checkHoveredRole).toBool();
    const bool nameHovered = index.data(PackComposerPlacesModel::nameHoveredRole).toBool();

    // The box: its fill tells how much is taken, brighter under the pointer.
    const QRectF box = checkRect(row);
    // A default QColor is invalid and stands for no fill, as for an untaken place that is not
    // hovered.
    QColor boxFill;
    switch (state) {
    case PlaceCheckState::none:
        if (checkHovered)
            boxFill = colourOf(Palette::surfaceMuted, option);
        break;
    case PlaceCheckState::partial:
        boxFill = withAlpha(accent, checkHovered ? 0.22 : 0.14);
        break;
    case PlaceCheckState::all:
        boxFill = withAlpha(accent, checkHovered ? 0.34 : 0.26);
        break;
    }
    if (boxFill.isValid()) {
        QPainterPath path;
        path.addRoundedRect(box, 3, 3);
        p->fillPath(path, boxFill);
    }
    QPainterPath boxEdge;
    boxEdge.addRoundedRect(box.adjusted(0.4, 0.4, -0.4, -0.4), 2.6, 2.6);
    p->strokePath(boxEdge, QPen(state == PlaceCheckState::none ? colourOf(Palette::border, option)
                                                               : withAlpha(accent, 0.55),
                                0.8));
    const QRect symbol(int(box.center().x()) - boxSymbol / 2, int(box.center().y()) - boxSymbol / 2,
                       boxSymbol, boxSymbol);
    p->drawPixmap(symbol, SymbolIcons::pixmap(PackComposerTexts::placeCheckSymbol(state), boxSymbol,
                                              state == PlaceCheckState::none ? grey : accent,
                                              p->device()->devicePixelRatioF()));

    p->setPen(QPen(colourOf(Palette::border, option), 1));
    // box is a QRectF, whose right() is the true edge, so no + 1 here. With the box ending at 36,
    // the line is centred at 42.5 and the name starts at 49.
    const qreal dividerX = box.right() + 6 + 0.5;
    // The 8 and 10 look uneven because the row's integer centre lies above its middle: a row from
    // 0 to 29 has centre 14, so the line runs from 6 to 24, around 15.
    p->drawLine(QPointF(dividerX, row.center().y() - 8), QPointF(dividerX, row.center().y() + 10));

    // The name: its own fill when open or hovered.
    const QRect label = nameRect(row);
    QColor labelFill;
    // Open comes first: hovering the open place does not change its fill.
    if (open)
        labelFill = withAlpha(accent, 0.18);
    else if (nameHovered)
        labelFill = colourOf(Palette::surfaceMuted, option);
    if (labelFill.isValid()) {
        QPainterPath path;
        path.addRoundedRect(QRectF(label), 5, 5);
        p->fillPath(path, labelFill);
    }
    const QRect content = label.adjusted(labelPadX, 3, -labelPadX, -3);
    const RowPen pen(p, option);
    const QString icon = index.data(PackComposerPlacesModel::iconRole).toString();
    pen.symbol(content.left() + (placeIconFrame - 11) / 2, content, icon, 11,
               open ? accent : colourOf(Palette::textPrimary, option));
    const int nameX = content.left() + placeIconFrame + 8;
    const QString count = index.data(PackComposerPlacesModel::countTextRole).toString();
    const bool taken = state != PlaceCheckState::none;
    const QFont countFont = placeCountFont(taken);
    // The count is placed before the name because it keeps the right end, and the name is elided
    // to what is left.
    const int countX = content.right() + 1 - QFontMetrics(countFont).horizontalAdvance(count);
    pen.text(countX, content, count, countFont, taken ? accent : grey);
    const QFont nameFont = placeNameFont(open);
    // Elided in the middle, so the start and the end of a long name both stay readable. RowPen can
    // only elide at the right, which is why this is done before the call and no maxWidth is
    // passed.
    const QString name = QFontMetrics(nameFont).elidedText(index.data().toString(), Qt::ElideMiddle,
                                                           std::max(0, countX - 4 - nameX));
    pen.text(nameX, content, name, nameFont, open ? accent : colourOf(Palette::textTitle, option));
    p->restore();
}

bool PackComposerPlaceDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                          const QStyleOptionViewItem& option, const QModelIndex& index) {
    if (event->type() != QEvent::ToolTip)
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    QString text;
    if (tooltipsShown_ && tooltipsShown_()) {
        // Uses the same rowRect and partAt as a click does, so the help shown is for the part that
        // a click there would act on.
        switch (partAt(rowRect(option.rect, index), event->pos())) {
        case Part::check:
            text = index.data(PackComposerPlacesModel::checkHelpRole).toString();
            break;
        case Part::name:
            text = index.data(PackComposerPlacesModel::openHelpRole).toString();
            break;
        case Part::none:
            break;
        }
    }
    if (text.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(event->globalPos(), displayedTooltip(text), view->viewport());
    return true;
}

bool PackComposerPlaceDelegate::editorEvent(QEvent* event, QAbstractItemModel* model,
                                            const QStyleOptionViewItem& option, const QModelIndex& index) {
    // The type is tested first, so the cast to a mouse event is reached only for a release. Double
    // clicks are reported as handled without acting; presses, moves and other buttons go back to
    // the view.
    if (event->type() != QEvent::MouseButtonRelease ||
        static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton)
        return event->type() == QEvent::MouseButtonDblClick;
    switch (partAt(rowRect(option.rect, index), static_cast<QMouseEvent*>(event)->position().toPoint())) {
    case Part::check:
        // Checked is sent whatever the current state. The model's toggle callback receives a row
        // and no wanted value, so taking the place or giving it back is decided behind it.
        model->setData(index, Qt::Checked, Qt::CheckStateRole);
        break;
    case Part::name:
        // The delegate only announces the row; the open place is read back through openRole at the
        // next paint.
        emit placeOpened(index.row());
        break;
    case Part::none:
        break;
    }
    // A left release between the parts is also consumed, though it does nothing.
    return true;
}

} // namespace corvane
