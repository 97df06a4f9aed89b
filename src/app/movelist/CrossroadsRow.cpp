/*
 * Lays out, paints and hit-tests the card that lists the lines replacing one move.
 * layoutCrossroadsRow() starts layoutAt() at the origin; it walks down the card with a running y,
 * stacking header and options, and calls itself for crossroads nested in an option. The result
 * holds finished rectangles in one coordinate system, so painting, hit tests and lookups recurse
 * through it without converting points between rows. The functions in CrossroadsRows decide
 * colours, marks, padding and folding, and an optional cache carries measured pieces from one
 * layout to the next.
 */
#include "app/movelist/CrossroadsRow.h"

#include "app/look/Palette.h"
#include "app/movelist/StudyBadges.h"
#include "app/widgets/MoveFlowLayout.h"
#include "core/model/GameDocument.h"
#include "core/model/MoveLabels.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace corvane {

namespace {

QString tr(const char* text) {
    return QCoreApplication::translate("Corvane", text);
}

using Crossroads = MoveListRowModel::Crossroads;
using Option = MoveListRowModel::Option;

void fillRounded(QPainter& painter, const QRectF& rect, double radius, const QColor& color) {
    QPainterPath shape;
    shape.addRoundedRect(rect, radius, radius);
    painter.fillPath(shape, color);
}

// The point must be in the cell's own coordinates. The first item containing it decides, even if
// its tooltip is empty.
QString helpTextOf(const MoveCellLayout& cell, QPointF point) {
    for (const auto& entry : cell.items)
        if (entry.second.rect.contains(point))
            return entry.second.tooltip;
    return {};
}

// Places the item's centre on the line's centre.
void centreOn(PaintedItem& item, double x, double top, double height) {
    item.moveTo(QPointF(x, top + (height - item.rect.height()) / 2));
}

// Lays the row out with its top-left corner at `origin`, so that nested rows
// share the coordinates of the row that holds them.
std::shared_ptr<CrossroadsRowLayout> layoutAt(const CrossroadsRow& row, QPointF origin, double width,
                                              const MoveRowEnvironment& env, CrossroadsLayoutCache* cache) {
    const ColorScheme scheme = env.scheme;
    const double ts = env.textScale;
    const Crossroads& crossroads = row.crossroads;
    const MoveListRowContext& context = row.context;
    const QColor secondary = Palette::textTertiary.resolve(scheme);
    const QColor accent = Palette::accent.resolve(scheme);

    // Labels come from the cache, shaped text and all, when one is given.
    const auto item = [cache](const QString& key, const auto& make) -> PaintedItem {
        // The keys name the text and its kind but neither the colour scheme nor the text scale. A
        // cache is therefore good for one such environment and has to be cleared before it serves
        // another.
        if (!cache)
            return make();
        auto found = cache->items.constFind(key);
        if (found == cache->items.constEnd())
            found = cache->items.insert(key, make());
        // The copy returned here is what callers move into place; the cached item keeps the
        // position it was made with.
        return *found;
    };
    // Slots are plain numbers agreed within this function: font 0 is for move numbers and font 1
    // for comment labels. Metrics count their slots separately, so slot 0 there is unrelated to
    // font 0.
    const auto font = [cache](int slot, const auto& make) -> QFont {
        if (!cache)
            return make();
        auto found = cache->fonts.constFind(slot);
        if (found == cache->fonts.constEnd())
            found = cache->fonts.insert(slot, make());
        return *found;
    };
    const auto metric = [cache](int slot, const auto& make) -> double {
        if (!cache)
            return make();
        auto found = cache->metrics.constFind(slot);
        if (found == cache->metrics.constEnd())
            found = cache->metrics.insert(slot, make());
        return *found;
    };
    auto out = std::make_shared<CrossroadsRowLayout>();
    out->replaced = crossroads.replaced;
    out->rowKey = MoveListRowModel::crossroadsRowID(crossroads);
    out->depth = crossroads.depth;
    out->cardFill = withAlpha(Palette::surface.resolve(scheme), 0.45);
    out->cardStroke = withAlpha(Palette::borderStrong.resolve(scheme), 0.7);

    const double cardLeft = origin.x() + CrossroadsRows::leadingPadding(crossroads.depth);
    const double cardRight =
        std::max(cardLeft + 1, origin.x() + width - CrossroadsRows::trailingPadding(crossroads.depth));
    const double cardTop = origin.y() + 2;
    const double x0 = cardLeft + 6;
    // At depth 1, with the origin at 0 and a width of 400, the card runs from 34 to 392, x0 is 40
    // and cw is 352. Both lower bounds keep widths positive when the row is narrower than its
    // padding.
    const double cw = std::max(1.0, cardRight - x0);
    double y = cardTop + 4;

    // The header: the replaced move, and the badge when an option beats it.
    const QString label = moveLabel(*crossroads.replaced, env.notationStyle);
    out->headerSymbol = item(QStringLiteral("s|"), [&] {
        return rowItem({symbolPart(QStringLiteral("arrow.triangle.branch"),
                                   systemFont(8 * ts, QFont::DemiBold), secondary)},
                       0);
    });
    // The one-letter prefix keeps kinds apart. The same move label is also used above a comment
    // under "c|", in a smaller font, and would otherwise come back at the wrong size.
    out->headerLabel = item(QStringLiteral("h|") + label, [&] {
        return rowItem({textPart(label, systemFont(10 * ts, QFont::Bold, true), secondary)}, 0);
    });
    // An unknown answer counts as no, so the badge appears only when the comparison was made and
    // favours an alternative.
    if (crossroads.studyAlternativeIsBetter().value_or(false)) {
        const QFont badgeFont = systemFont(9 * ts, QFont::Medium);
        const QColor warning = Palette::warning.resolve(scheme);
        out->betterBadge = rowItem({symbolPart(QStringLiteral("arrow.up.circle.fill"), badgeFont, warning),
                                    textPart(tr("mieux que ") + label, badgeFont, warning)},
                                   3);
        out->betterBadge.tooltip = tr("Une alternative de l'étude est mieux évaluée que le coup retenu");
    }
    out->headerTooltip = tr("Ces suites remplacent ") + label + tr(" — cliquez pour y revenir");
    const double headerHeight = std::max(
        {out->headerSymbol.rect.height(), out->headerLabel.rect.height(), out->betterBadge.rect.height()});
    double hx = x0;
    for (PaintedItem* item : {&out->headerSymbol, &out->headerLabel, &out->betterBadge}) {
        // Skipping an empty item also skips its gap of 4.
        if (item->isEmpty())
            continue;
        centreOn(*item, hx, y, headerHeight);
        hx = item->rect.right() + 4;
    }
    // Spans the full content width, not just the text, so the empty stretch right of the label
    // reacts as header too.
    out->headerRect = QRectF(x0, y, cw, headerHeight);
    y += headerHeight;

    const auto prose = [&](const MoveNode& node, double proseWidth) {
        if (!cache)
            return layoutCommentProse(*node.comment(), context.commentMode, proseWidth, env);
        // Width, display mode and a hash of the text are in the key, so a resized row or an edited
        // comment gets a fresh entry. Older entries stay until the cache is cleared. The node must
        // have a comment, as it is dereferenced without a test.
        const QString key = node.id().toString(QUuid::WithoutBraces) + QLatin1Char('|') +
                            QString::number(proseWidth) + QLatin1Char('|') + context.commentMode.rawValue() +
                            QLatin1Char('|') + QString::number(qHash(*node.comment()));
        auto found = cache->prose.constFind(key);
        if (found == cache->prose.constEnd())
            found = cache->prose.insert(
                key, layoutCommentProse(*node.comment(), context.commentMode, proseWidth, env));
        return *found;
    };
    const bool showsComments = context.commentMode.showsComments();
    const bool article = context.commentMode == CommentDisplayMode::article;
    for (std::size_t index = 0; index < crossroads.options.size(); ++index) {
        const Option& option = crossroads.options[index];
        // This gap comes before blockTop is taken, so it belongs to no option and a hit test there
        // finds nothing.
        y += 2;
        CrossroadsOptionLayout block;
        block.id = option.id();
        block.isActive = CrossroadsRows::isOptionActive(option, context);
        const QColor color = CrossroadsRows::optionColor(index, scheme);
        const double blockTop = y;

        // The letter column, with the loss mark under the letter.
        const double columnX = x0 + 3;
        const double columnTop = y + 2;
        // The key holds the index because the letter is drawn in the option's colour. Indexes from
        // 3 upwards share one colour, hence the cap; it has to stay in step with optionColor().
        block.letter =
            item(QStringLiteral("l|%1|%2").arg(option.letter).arg(std::min<std::size_t>(index, 3)), [&] {
                return rowItem({textPart(option.letter, systemFont(9 * ts, QFont::Bold, true), color)}, 0);
            });
        // Centred in a column 14 wide: a letter 8 wide starts 3 from the column's left edge.
        block.letter.moveTo(QPointF(columnX + (14 - block.letter.rect.width()) / 2, columnTop + 2));
        double columnBottom = block.letter.rect.bottom();
        const CrossroadsRows::LossMark mark = CrossroadsRows::lossMark(option.loss);
        block.letterTooltip = mark.tooltip;
        if (!mark.text.isEmpty()) {
            // The text alone would not identify the mark: losses of 2.6 and 3.2 both read as 3 but
            // differ in tone, and so in colour.
            block.lossMark = item(QStringLiteral("m|%1|%2").arg(mark.text).arg(int(mark.tone)), [&] {
                return rowItem({textPart(mark.text, systemFont(7 * ts, QFont::Medium, true),
                                         CrossroadsRows::toneColor(mark.tone, scheme))},
                               0);
            });
            block.lossMark.moveTo(
                QPointF(columnX + (14 - block.lossMark.rect.width()) / 2, columnBottom + 1));
            columnBottom = block.lossMark.rect.bottom();
        }
        block.letterColumn = QRectF(columnX, columnTop, 14, columnBottom - columnTop);

        // The line's verdict, as a pill at the trailing end.
        if (const auto verdict = context.lineEndVerdict(option.moves); verdict && context.studyAnalysis)
            block.pill = StudyBadges::evalPill(verdict->evaluation, verdict->outcome,
                                               context.studyAnalysis->studyColor, verdict->isComplete,
                                               context.studyAnalysisIsStale, ts, scheme);
        const double lineRight = x0 + cw - 6;
        const double flowX = columnX + 14 + 5;
        // The pill's width is taken off before the moves are wrapped, so they cannot run under it.
        // With x0 = 40 and cw = 352, lineRight is 386 and flowX is 62; a pill 40 wide brings
        // flowRight to 341.
        const double flowRight = block.pill.isEmpty() ? lineRight : lineRight - block.pill.rect.width() - 5;

        // The moves flow like words: a number where one applies, then the token.
        const QFont numberFont = font(0, [ts] { return systemFont(10 * ts, QFont::DemiBold); });
        std::vector<QSizeF> sizes;
        // Maps a move to its entry in block.numbers, with -1 for a move shown without a number.
        // The list of sizes interleaves both kinds: a number, when there is one, comes directly
        // before its token.
        std::vector<int> numberOf(option.moves.size(), -1);
        for (std::size_t k = 0; k < option.moves.size(); ++k) {
            const MoveNode::Ptr& node = option.moves[k];
            const QString number = CrossroadsRows::optionMoveNumber(*node, k == 0);
            if (!number.isEmpty()) {
                numberOf[k] = int(block.numbers.size());
                block.numbers.push_back(item(QStringLiteral("n|") + number, [&] {
                    return rowItem({textPart(number, numberFont, secondary)}, 0);
                }));
                sizes.push_back(block.numbers.back().rect.size());
            }
            if (cache) {
                // A token is measured again only when its own look changed.
                const quint64 look = nodeLook(*node, context);
                auto found = cache->tokens.find(node->id());
                // Inserting under the same node id replaces the outdated entry, so the table holds
                // at most one cell per move. Layouts built earlier keep the old cell alive through
                // their shared pointer.
                if (found == cache->tokens.end() || found->look != look)
                    found = cache->tokens.insert(
                        node->id(), {look, std::make_shared<const MoveCellLayout>(
                                               layoutMoveCell(MoveCellLayout::token, context, node, env))});
                // The cell is shared and constant, so it is not moved; its place in this row is
                // kept in the offset beside it.
                block.tokens.push_back({found->cell, {}});
            } else {
                block.tokens.push_back({std::make_shared<const MoveCellLayout>(
                                            layoutMoveCell(MoveCellLayout::token, context, node, env)),
                                        {}});
            }
            sizes.push_back(block.tokens.back().cell->rect.size());
        }
        const FlowArrangement flow = arrangeFlow(sizes, 3, std::nullopt, std::max(1.0, flowRight - flowX));
        // Walks flow.origins in the order in which sizes was filled. Both loops must agree on when
        // a number is present, or the pieces after the first mismatch would take their neighbours'
        // positions.
        std::size_t at = 0;
        for (std::size_t k = 0; k < option.moves.size(); ++k) {
            PlacedCell& token = block.tokens[k];
            if (numberOf[k] >= 0) {
                PaintedItem& number = block.numbers[std::size_t(numberOf[k])];
                const QPointF o = flow.origins[at++];
                // Centred on the token that follows it when both share a line.
                const double lift = (token.cell->rect.height() - number.rect.height()) / 2;
                // A token 18 high beside a number 12 high pushes the number down by 3. A number
                // taller than its token is not lifted above the line.
                number.moveTo(QPointF(flowX + o.x(), columnTop + o.y() + std::max(0.0, lift)));
            }
            const QPointF o = flow.origins[at++];
            // Subtracting the cell's own top-left corner puts its visible edge on the flow
            // position even if its rectangle does not start at zero.
            token.offset = QPointF(flowX + o.x(), columnTop + o.y()) - token.cell->rect.topLeft();
        }
        // The tallest of letter column, wrapped moves and pill sets the height. The extra 4 is the
        // 2 already left above columnTop plus 2 below.
        const double lineHeight =
            std::max({columnBottom - columnTop, flow.size.height(), block.pill.rect.height()}) + 4;
        if (!block.pill.isEmpty())
            block.pill.moveTo(QPointF(lineRight - block.pill.rect.width(), columnTop));
        block.lineRect = QRectF(x0, y, cw, lineHeight);
        block.barRect = QRectF(x0, y, 2, lineHeight);
        // For an inactive option both colours stay unset, and paint() takes an invalid colour as
        // the sign to draw neither fill nor bar.
        if (block.isActive) {
            block.lineFill = withAlpha(color, 0.12);
            block.barColor = withAlpha(color, 0.9);
        }
        y += lineHeight;

        // Comments of the option's moves, in line order.
        std::vector<MoveNode::Ptr> commented;
        if (showsComments)
            for (const MoveNode::Ptr& node : option.moves)
                if (node->comment() && !node->comment()->isEmpty())
                    commented.push_back(node);
        // Collecting first means that an option without comments adds no spacing at all.
        if (!commented.empty()) {
            y += 1 + (article ? 3 : 1);
            const double lead = article ? 14 : 19;
            const double ex = x0 + lead;
            const double ew = std::max(1.0, cw - lead - 6);
            const QFont labelFont = font(1, [ts] { return systemFont(9 * ts, QFont::DemiBold, true); });
            for (std::size_t k = 0; k < commented.size(); ++k) {
                if (k > 0)
                    y += article ? 6 : 3;
                const MoveNode::Ptr& node = commented[k];
                CrossroadsCommentLayout entry;
                entry.node = node;
                const QString commentLabel = moveLabel(*node, env.notationStyle);
                entry.label = item(QStringLiteral("c|") + commentLabel, [&] {
                    return rowItem({textPart(commentLabel, labelFont, secondary)}, 0);
                });
                if (article) {
                    entry.label.moveTo(QPointF(ex + 7, y + 2));
                    entry.prose = prose(*node, ew - 7);
                    entry.textOrigin = QPointF(ex + 7, entry.label.rect.bottom() + 2);
                    // The terms are the margin above the label, the label, the gap, the prose and
                    // the margin below. A label 12 high over prose 30 high gives 48, which the
                    // rule at the left also spans.
                    const double h = 2 + entry.label.rect.height() + 2 + entry.prose.height + 2;
                    entry.rect = QRectF(ex, y, ew, h);
                    entry.ruleRect = QRectF(ex, y, 2, h);
                    entry.ruleColor = withAlpha(accent, 0.45);
                } else {
                    const double labelWidth = entry.label.rect.width();
                    // The label takes its share of the line first, so the wrapping width differs
                    // between moves with longer and shorter labels.
                    entry.prose = prose(*node, std::max(1.0, ew - labelWidth - 5));
                    // Label and prose share their first baseline.
                    const double labelAscent = metric(0, [&] { return QFontMetricsF(labelFont).ascent(); });
                    // Measured from the first prose laid out with this cache and reused
                    // afterwards, so one cache goes with one prose font.
                    const double proseAscent =
                        metric(1, [&] { return QFontMetricsF(entry.prose.font).ascent(); });
                    const double labelTop = y + std::max(0.0, proseAscent - labelAscent);
                    // At most one of the two is pushed down. With ascents of 8 for the label and
                    // 11 for the prose, the label drops by 3, the prose stays at y, and both
                    // baselines sit at y + 11.
                    const double proseTop = y + std::max(0.0, labelAscent - proseAscent);
                    entry.label.moveTo(QPointF(ex, labelTop));
                    entry.textOrigin = QPointF(ex + labelWidth + 5, proseTop);
                    const double bottom = std::max(entry.label.rect.bottom(), proseTop + entry.prose.height);
                    entry.rect = QRectF(ex, y, ew, bottom - y);
                }
                y = entry.rect.bottom();
                block.comments.push_back(std::move(entry));
            }
        }

        // Crossroads further inside the option, or the button that unfolds them.
        if (!option.subCrossroads.empty()) {
            y += 1;
            // A folded group is not laid out at all: block.nested stays empty, so lookups for
            // moves inside it come back empty-handed.
            if (CrossroadsRows::isGroupCollapsed(option, crossroads.depth, row.expanded,
                                                 context.activePathIDs)) {
                const QFont textFont = systemFont(9 * ts, QFont::Medium);
                block.unfold = rowItem(
                    {symbolPart(QStringLiteral("chevron.right"), systemFont(7 * ts, QFont::Bold), accent),
                     textPart(CrossroadsRows::unfoldText(option.subCrossroadsCount()), textFont, accent)},
                    3, 5, 1);
                block.unfold.fill = withAlpha(accent, 0.12);
                block.unfold.radius = block.unfold.rect.height() / 2;
                block.unfold.tooltip = tr("Déplier les bifurcations contenues dans cette suite");
                // The clickable frame is at least 24 by 24 even when the pill is smaller. A pill
                // 60 x 16 gets a frame 60 x 24 and is painted 4 below its top; hit tests use the
                // frame, not the pill.
                const QRectF frame(x0 + 15, y + 1, std::max(24.0, block.unfold.rect.width()),
                                   std::max(24.0, block.unfold.rect.height()));
                block.unfold.moveTo(QPointF(frame.left() + (frame.width() - block.unfold.rect.width()) / 2,
                                            frame.top() + (frame.height() - block.unfold.rect.height()) / 2));
                block.unfoldRect = frame;
                y = frame.bottom();
            } else {
                for (const Crossroads& nested : option.subCrossroads) {
                    CrossroadsRow inner{context, nested, row.expanded, row.signature.nested(nested)};
                    // The nested row gets this card's content area as its origin and width, then
                    // adds its own padding. With x0 = 40 and cw = 352, a card of depth 2 starts at
                    // 84 and still ends at 392.
                    auto child = layoutAt(inner, QPointF(x0, y), cw, env, cache);
                    y = child->rect.bottom();
                    block.nested.push_back(std::move(child));
                }
            }
        }
        // Covers the line, its comments and its nested rows. hitAt() and paint() dismiss an option
        // by this rectangle alone, so everything the option shows has to lie within it.
        block.blockRect = QRectF(x0, blockTop, cw, y - blockTop);
        out->options.push_back(std::move(block));
    }

    y += 4;
    out->cardRect = QRectF(cardLeft, cardTop, cardRight - cardLeft, y - cardTop);
    // The added 4 is a margin of 2 above the card, matching cardTop, and 2 below it.
    out->rect = QRectF(origin.x(), origin.y(), width, out->cardRect.height() + 4);
    return out;
}

} // namespace

// Starts from a copy so that whatever the rows have in common carries over, then replaces what
// belongs to one crossroads. Both lists must be emptied first, or the nested options would be
// appended to those of the holding row.
CrossroadsSignature CrossroadsSignature::nested(const MoveListRowModel::Crossroads& crossroads) const {
    CrossroadsSignature copy = *this;
    copy.rowID = crossroads.replaced->id();
    copy.depth = crossroads.depth;
    copy.optionIDs.clear();
    copy.losses.clear();
    for (const Option& option : crossroads.options) {
        copy.optionIDs.push_back(option.id());
        copy.losses.push_back(option.loss);
    }
    return copy;
}

namespace CrossroadsRows {

// Without a loss the text is empty, so no mark is drawn, but the tooltip still serves the letter.
// A loss of 0.9, or a negative one, gives "="; 2.6 shows 3 in the success tone; 14.6 shows 15 but
// stays a warning; 15 itself is a failure.
LossMark lossMark(std::optional<double> loss) {
    if (!loss)
        return {{}, LossMark::none, tr("Analysez les branches pour situer cette suite")};
    if (*loss < 1)
        return {QStringLiteral("="), LossMark::success,
                tr("Aussi bon que le meilleur coup de cette position")};
    // Halves round away from zero; the tone follows the unrounded loss.
    const long long rounded = std::llround(*loss);
    const LossMark::Tone tone = *loss < 3    ? LossMark::success
                                : *loss < 10 ? LossMark::secondary
                                : *loss < 15 ? LossMark::warning
                                             : LossMark::failure;
    return {QString(QChar(0x2212)) + QString::number(rounded), tone,
            tr("Concède ") + QString::number(rounded) + tr(" points d'espérance face au meilleur coup")};
}

QColor toneColor(LossMark::Tone tone, ColorScheme scheme) {
    switch (tone) {
    case LossMark::none:
        return {};
    case LossMark::success:
        return Palette::success.resolve(scheme);
    case LossMark::secondary:
        return Palette::textTertiary.resolve(scheme);
    case LossMark::warning:
        return Palette::warning.resolve(scheme);
    case LossMark::failure:
        return Palette::danger.resolve(scheme);
    }
    // Reached only by a value outside the enumerators; like the none tone it yields an invalid
    // colour.
    return {};
}

// The fourth option and those after it share pink. Adding a colour here also means raising the
// index cap in the cache key for letters.
QColor optionColor(std::size_t index, ColorScheme scheme) {
    switch (index) {
    case 0:
        return Palette::systemPurple.resolve(scheme);
    case 1:
        return Palette::systemTeal.resolve(scheme);
    case 2:
        return Palette::systemOrange.resolve(scheme);
    default:
        return Palette::systemPink.resolve(scheme);
    }
}

// A White move gives "12."; a Black move gives "12 ..." when it opens the option and nothing
// otherwise, since the White move before it already shows the number.
QString optionMoveNumber(const MoveNode& node, bool opensOption) {
    if (node.isWhiteMove())
        return QString::number(node.moveNumber()) + QLatin1Char('.');
    if (opensOption)
        return QString::number(node.moveNumber()) + QStringLiteral(" ...");
    return {};
}

// Depths 1, 2 and 3 give 34, 44 and 54, and deeper rows stay at 54. The value counts from the
// holding card's content edge, so actual indents add up with nesting.
double leadingPadding(int depth) {
    return (std::min(depth, 3) - 1) * 10 + 34;
}

// Only the outermost card keeps a right margin. Nested cards get 0 and so end flush with the card
// around them instead of losing width at each level.
double trailingPadding(int depth) {
    return depth == 1 ? 8 : 0;
}

QString unfoldText(std::int64_t count) {
    if (count == 1)
        return tr("1 sous-variante");
    return QString::number(count) + tr(" sous-variantes");
}

// Asks only the option's own moves. An active move inside a nested crossroads lights up the nested
// option, not this one.
bool isOptionActive(const MoveListRowModel::Option& option, const MoveListRowContext& context) {
    return std::any_of(option.moves.begin(), option.moves.end(), [&context](const MoveNode::Ptr& node) {
        return context.isCurrent(*node) || context.isHighlighted(*node);
    });
}

// An option unfolded by hand stays open, and at depth 1 nothing folds. Otherwise the group opens
// by itself when an option directly inside it is on the active path; options further down are not
// looked at here.
bool isGroupCollapsed(const MoveListRowModel::Option& option, int depth, const QSet<QUuid>& expanded,
                      const QSet<QUuid>& activePathIDs) {
    if (expanded.contains(option.id()) || depth < 2)
        return false;
    for (const Crossroads& nested : option.subCrossroads)
        for (const Option& inner : nested.options)
            if (activePathIDs.contains(inner.id()))
                return false;
    return true;
}

} // namespace CrossroadsRows

// The point is in the coordinates of the outermost row, at every level of recursion. The order of
// tests sets the priority: header, then within one option letter, moves, pill, comments, unfold
// button and nested rows. A default Hit means nothing is there.
CrossroadsRowLayout::Hit CrossroadsRowLayout::hitAt(QPointF point) const {
    if (!rect.contains(point))
        return {};
    if (headerRect.contains(point)) {
        if (!betterBadge.isEmpty() && betterBadge.rect.contains(point))
            return {Hit::header, replaced, {}, betterBadge.tooltip};
        return {Hit::header, replaced, {}, headerTooltip};
    }
    for (const CrossroadsOptionLayout& block : options) {
        if (!block.blockRect.contains(point))
            continue;
        if (block.letterColumn.contains(point))
            return {Hit::letter, nullptr, block.id, block.letterTooltip};
        // Subtracting the offset takes the point back into the shared cell's own coordinates,
        // which helpTextOf() expects.
        for (const PlacedCell& token : block.tokens)
            if (token.rect().contains(point))
                return {Hit::cell, token.node(), block.id, helpTextOf(*token.cell, point - token.offset)};
        // The pill only explains itself: the kind is none, yet the option id and tooltip are
        // filled in.
        if (!block.pill.isEmpty() && block.pill.rect.contains(point))
            return {Hit::none, nullptr, block.id, block.pill.tooltip};
        for (const CrossroadsCommentLayout& entry : block.comments)
            if (entry.rect.contains(point))
                return {Hit::comment, entry.node, block.id, {}};
        if (block.unfoldRect && block.unfoldRect->contains(point))
            return {Hit::unfold, nullptr, block.id, block.unfold.tooltip};
        for (const auto& nested : block.nested)
            if (nested->rect.contains(point))
                return nested->hitAt(point);
        // Options are stacked without overlap, so once the point lies in this one there is no need
        // to try the others.
        return {};
    }
    return {};
}

// Finds moves drawn as tokens, here or in unfolded nested rows. The replaced move in the header
// has no token in this row and is not matched by it.
std::optional<QRectF> CrossroadsRowLayout::nodeRect(const QUuid& nodeID) const {
    for (const CrossroadsOptionLayout& block : options) {
        for (const PlacedCell& token : block.tokens)
            if (token.node()->id() == nodeID)
                return token.rect();
        for (const auto& nested : block.nested)
            if (auto found = nested->nodeRect(nodeID))
                return found;
    }
    return std::nullopt;
}

std::optional<QRectF> CrossroadsRowLayout::rowRect(const QString& key) const {
    if (rowKey == key)
        return rect;
    for (const CrossroadsOptionLayout& block : options)
        for (const auto& nested : block.nested)
            if (auto found = nested->rowRect(key))
                return found;
    return std::nullopt;
}

// The pointer refers into this layout's own storage, so it may be used only while the layout is
// alive and its options are unchanged.
const CrossroadsOptionLayout* CrossroadsRowLayout::option(const QUuid& optionID) const {
    for (const CrossroadsOptionLayout& block : options) {
        if (block.id == optionID)
            return &block;
        for (const auto& nested : block.nested)
            if (const auto* found = nested->option(optionID))
                return found;
    }
    return nullptr;
}

void CrossroadsRowLayout::paint(QPainter& painter) const {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // A null rectangle stands for "no clipping" in the tests below, which then draw everything.
    const QRectF clip = painter.hasClipping() ? painter.clipBoundingRect() : QRectF();
    // A card taller than the view is drawn only where it shows, its cut
    // corners falling outside the clip.
    QRectF card = cardRect;
    if (!clip.isNull()) {
        // The margin of 4 exceeds the corner radius of 3, so the rounding of a shortened card
        // stays out of sight.
        card.setTop(std::max(card.top(), clip.top() - 4));
        card.setBottom(std::min(card.bottom(), clip.bottom() + 4));
    }
    // A card entirely above or below the clip ends up with a negative height after the trimming.
    if (card.height() > 0) {
        fillRounded(painter, card, 3, cardFill);
        QPainterPath edge;
        // The inset is half of the 0.5 pen, which keeps the stroke within the card's rectangle.
        edge.addRoundedRect(card.adjusted(0.25, 0.25, -0.25, -0.25), 3, 3);
        painter.strokePath(edge, QPen(cardStroke, 0.5));
    }
    headerSymbol.paint(painter);
    headerLabel.paint(painter);
    betterBadge.paint(painter);
    for (const CrossroadsOptionLayout& block : options) {
        if (!clip.isNull() && !clip.intersects(block.blockRect))
            continue;
        // Fill and bar go first because the text painted after them has to lie on top.
        if (block.lineFill.isValid())
            fillRounded(painter, block.lineRect, 3, block.lineFill);
        if (block.barColor.isValid())
            painter.fillRect(block.barRect, block.barColor);
        block.letter.paint(painter);
        block.lossMark.paint(painter);
        // Long lines run past the view: only what the clip shows is drawn.
        const auto shows = [&clip](const QRectF& rect) { return clip.isNull() || clip.intersects(rect); };
        for (const PaintedItem& number : block.numbers)
            if (shows(number.rect))
                number.paint(painter);
        for (const PlacedCell& token : block.tokens) {
            if (!shows(token.rect()))
                continue;
            painter.translate(token.offset);
            token.cell->paint(painter);
            // Undone after each token, since the pieces drawn next are already in row coordinates
            // and would otherwise be shifted.
            painter.translate(-token.offset);
        }
        block.pill.paint(painter);
        for (const CrossroadsCommentLayout& entry : block.comments) {
            if (!shows(entry.rect))
                continue;
            if (entry.ruleColor.isValid())
                painter.fillRect(entry.ruleRect, entry.ruleColor);
            entry.label.paint(painter);
            if (entry.prose.layout) {
                painter.setPen(entry.prose.color);
                entry.prose.layout->draw(&painter, entry.textOrigin);
            }
        }
        // Nested rows need no translation, and their own save and restore keep painter changes
        // from leaking back here.
        for (const auto& nested : block.nested)
            if (shows(nested->rect))
                nested->paint(painter);
        block.unfold.paint(painter);
    }
    painter.restore();
}

std::shared_ptr<const CrossroadsRowLayout> layoutCrossroadsRow(const CrossroadsRow& row, double width,
                                                               const MoveRowEnvironment& env,
                                                               CrossroadsLayoutCache* cache) {
    return layoutAt(row, QPointF(0, 0), width, env, cache);
}

// Hashes what changes a token's appearance, for comparison with the value stored beside a cached
// cell. Anything new that the token draws from the node must be added here, or the cell measured
// earlier would go on being shown.
quint64 nodeLook(const MoveNode& node, const MoveListRowContext& context, bool withState) {
    // The + 1 keeps a nag of 0 distinct from having no nag. A missing comment and an empty one
    // hash alike.
    size_t seed = qHashMulti(0, node.nag() ? int(*node.nag()) + 1 : 0, node.comment().value_or(QString()),
                             node.flags().rawValue(), node.isEphemeral());
    // The branch badge counts the alternatives and names them.
    for (const auto& child : node.children())
        seed = qHashMulti(seed, child->id());
    if (withState)
        seed = qHashMulti(seed, context.isCurrent(node), context.isHighlighted(node));
    return quint64(seed);
}

// Empties the five tables together: tokens and prose are also laid out from an environment that
// their keys do not record.
void CrossroadsLayoutCache::clear() {
    tokens.clear();
    prose.clear();
    items.clear();
    fonts.clear();
    metrics.clear();
}

} // namespace corvane
