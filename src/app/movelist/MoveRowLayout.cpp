/*
 * Computes where each part of a move row goes and paints the result, keeping geometry apart from
 * any widget. A row layout builds its cells and comment blocks at the origin, then shifts them
 * into place: number and cells on one line, comments stacked below. Painting and hit tests read
 * the same stored rectangles, so a change to one placement moves both. Colours and fonts are
 * resolved during layout from the scheme, text scale and notation style passed in, so a layout
 * must be rebuilt when any of these change.
 */
#include "app/movelist/MoveRowLayout.h"

#include "app/look/MoveClassificationColors.h"
#include "app/look/Palette.h"
#include "app/movelist/BranchBadge.h"
#include "app/movelist/StudyBadges.h"
#include "core/model/GameDocument.h"
#include "core/session/AnalysisViewModel.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace corvane {

namespace {

// Free functions have no class context of their own, so all strings here share one fixed
// translation context.
QString tr(const char* text) {
    return QCoreApplication::translate("Corvane", text);
}

struct CellMetrics {
    double spacing;
    double padX;
    double padY;
};

// Values are spacing between items, then horizontal and vertical padding; tokens are packed
// tighter than main-line cells.
constexpr CellMetrics mainlineMetrics{3, 6, 3};
constexpr CellMetrics tokenMetrics{2, 4, 2};

constexpr double rowPadX = 8;
constexpr double rowPadY = 3;
constexpr double numberWidth = 36;
constexpr double numberGap = 6;

// Gives no classification when badges are hidden, there is no analysis, or the node has no
// annotation. Callers then fall back to neutral colours and no dot.
std::optional<MoveClassification> classificationOf(const MoveListRowContext& context, const MoveNode& node) {
    if (context.hideClassificationBadges || !context.analysisVM)
        return std::nullopt;
    if (const auto annotation = context.analysisVM->annotation(node))
        return annotation->classification;
    return std::nullopt;
}

QString moveText(const MoveNode& node, NotationStyle::Style style) {
    const auto san = node.san();
    // A node without SAN still gets a visible "?", so its cell keeps a text item that can be seen
    // and clicked.
    if (!san)
        return QStringLiteral("?");
    return style == NotationStyle::Style::french ? localizedSAN(*san) : *san;
}

} // namespace

// An annotation glyph set on the node wins over the computed classification. Without one, the
// classification's own symbol is used, and a class whose symbol is empty gives no glyph at all.
std::optional<MoveGlyph> moveGlyph(const MoveNode& node, std::optional<MoveClassification> classification,
                                   ColorScheme scheme) {
    if (const auto nag = node.nag()) {
        const auto classColor = [scheme](MoveClassification c) { return color(c).resolve(scheme); };
        QColor tint;
        switch (*nag) {
        case NAG::good:
            tint = classColor(MoveClassification::excellent);
            break;
        case NAG::mistake:
            tint = classColor(MoveClassification::mistake);
            break;
        case NAG::brilliant:
            tint = classColor(MoveClassification::brilliant);
            break;
        case NAG::blunder:
            tint = classColor(MoveClassification::blunder);
            break;
        case NAG::interesting:
            tint = Palette::systemOrange.resolve(scheme);
            break;
        case NAG::dubious:
            tint = classColor(MoveClassification::inaccuracy);
            break;
        }
        return MoveGlyph{NAGInfo::symbol(*nag), tint};
    }
    if (!classification)
        return std::nullopt;
    const QString symbol = MoveClassificationInfo::symbol(*classification);
    if (symbol.isEmpty())
        return std::nullopt;
    return MoveGlyph{symbol, color(*classification).resolve(scheme)};
}

const PaintedItem* MoveCellLayout::item(MoveCellItem which) const {
    for (const auto& [kind, painted] : items)
        if (kind == which)
            return &painted;
    return nullptr;
}

std::vector<MoveCellItem> MoveCellLayout::order() const {
    std::vector<MoveCellItem> kinds;
    for (const auto& entry : items)
        kinds.push_back(entry.first);
    return kinds;
}

// Items are stored in the same coordinates as the cell, not relative to it, so every item is
// shifted by the same delta. Setting rect alone would leave the content and its tooltip areas
// behind.
void MoveCellLayout::moveTo(QPointF topLeft) {
    const QPointF delta = topLeft - rect.topLeft();
    rect.translate(delta);
    for (auto& entry : items)
        entry.second.moveTo(entry.second.rect.topLeft() + delta);
}

void MoveCellLayout::paint(QPainter& painter) const {
    painter.save();
    // Multiplies rather than replaces, so an outer fade is kept: 0.5 outside and 0.55 here paint
    // at 0.275.
    painter.setOpacity(painter.opacity() * opacity);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(rect, 3, 3);
    if (background.isValid())
        painter.fillPath(shape, background);
    for (const auto& entry : items)
        entry.second.paint(painter);
    // A one-unit pen is centred on its path, so the half-unit inset keeps the whole border inside
    // the cell.
    const QRectF inner = rect.adjusted(0.5, 0.5, -0.5, -0.5);
    if (isEphemeral) {
        QPen dashed(withAlpha(accent, 0.5), 1);
        // Dash lengths count in pen widths, here two on and two off.
        dashed.setDashPattern({2, 2});
        painter.setPen(dashed);
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(inner, 3, 3);
    }
    if (isHighlighted) {
        painter.setPen(QPen(withAlpha(accent, 0.9), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(inner, 3, 3);
    }
    painter.restore();
}

// Builds one cell at the origin: choose colours, collect the items in display order, then place
// them from left to right. The node must not be null. The width matters only for a main-line cell,
// which fills it; other cells are as wide as their content.
MoveCellLayout layoutMoveCell(MoveCellLayout::Kind kind, const MoveListRowContext& context,
                              const MoveNode::Ptr& node, const MoveRowEnvironment& env, double width) {
    const ColorScheme scheme = env.scheme;
    const bool main = kind == MoveCellLayout::mainline;
    const CellMetrics m = main ? mainlineMetrics : tokenMetrics;
    const bool current = context.isCurrent(*node);
    const bool highlighted = context.isHighlighted(*node);
    const auto classification = classificationOf(context, *node);
    // Stays invalid for tokens, unclassified moves and book moves. The dot, the text colour and
    // the current-move background below all test this validity instead of repeating the
    // conditions.
    QColor classColor;
    if (main && classification && *classification != MoveClassification::book)
        classColor = color(*classification).resolve(scheme);
    const QColor accent = Palette::accent.resolve(scheme);
    const QColor primaryText = Palette::textTitle.resolve(scheme);

    MoveCellLayout cell;
    cell.kind = kind;
    cell.node = node;
    cell.isEphemeral = node->isEphemeral();
    cell.isHighlighted = highlighted;
    cell.opacity = cell.isEphemeral ? 0.55 : 1.0;
    cell.accent = accent;
    // The current move's background takes precedence over the highlight's. A cell that is both
    // still shows the highlight, through the border drawn in paint.
    if (current)
        cell.background =
            main && classColor.isValid() ? withAlpha(classColor, 0.12) : Palette::selection.resolve(scheme);
    else if (highlighted)
        cell.background = withAlpha(accent, 0.2);

    std::vector<std::pair<MoveCellItem, PaintedItem>> items;
    // Empty items are dropped here, so the optional marks below can be passed in unconditionally
    // without leaving a gap in the row.
    const auto add = [&items](MoveCellItem which, PaintedItem item) {
        if (!item.isEmpty())
            items.emplace_back(which, std::move(item));
    };

    if (classColor.isValid())
        add(MoveCellItem::classDot, rowItem({dotPart(4, classColor)}, 0));

    // The main-line text has a fixed size of 13, while token text follows the text scale: at 1.5 a
    // token is set at 16.5.
    QFont textFont =
        main ? systemFont(13, current ? QFont::DemiBold : QFont::Normal, true)
             : systemFont(11 * env.textScale, current || highlighted ? QFont::Bold : QFont::Medium);
    textFont.setItalic(cell.isEphemeral);
    QColor textColor;
    if (main)
        textColor = current                ? primaryText
                    : classColor.isValid() ? classColor
                                           : Palette::textPrimary.resolve(scheme);
    else
        textColor = current ? primaryText : accent;
    add(MoveCellItem::moveText,
        rowItem({textPart(moveText(*node, env.notationStyle), textFont, textColor)}, 0));

    if (auto glyph = moveGlyph(*node, classification, scheme)) {
        const QFont glyphFont = systemFont(main ? 11 : 9 * env.textScale, QFont::Normal);
        // In tokens the glyph is toned down to the secondary text colour; only main-line cells
        // show its own tint.
        const QColor glyphColor = main ? glyph->color : Palette::textSecondary.resolve(scheme);
        add(MoveCellItem::glyph, rowItem({textPart(glyph->text, glyphFont, glyphColor)}, 0));
    }

    PaintedItem lossMark;
    if (const auto verdict = context.lossMarkVerdict(*node))
        lossMark = StudyBadges::moveLossMark(*verdict, env.textScale, scheme);
    PaintedItem lineBadge;
    // A line verdict is shown only on a main-line move with no children, that is, at the end of
    // its line.
    if (main && node->children().empty() && context.studyAnalysis) {
        if (const auto verdict = context.studyAnalysis->lineVerdict(*node))
            lineBadge = StudyBadges::lineBadge(*verdict, context.studyAnalysis->studyColor,
                                               context.studyAnalysisIsStale, env.textScale, scheme);
    }
    PaintedItem offRepertoire;
    if (node->flags().contains(MoveNodeFlags::offRepertoire)) {
        offRepertoire = rowItem({textPart(QString::fromUcs4(U"\U0001F4D5"),
                                          systemFont((main ? 10 : 9) * env.textScale, QFont::Normal),
                                          Palette::textPrimary.resolve(scheme))},
                                0);
        offRepertoire.tooltip = tr("Coup hors du répertoire de l'étude");
    }
    PaintedItem noteMark;
    if (node->comment() && !node->comment()->isEmpty()) {
        noteMark = rowItem({dotPart(main ? 4 : 3, accent)}, 0);
        noteMark.tooltip = tr("Une note est attachée à ce coup");
    }
    PaintedItem branch = BranchBadge::item(*node, !main, env.notationStyle, scheme);

    // The order of the calls is the order on screen. Tokens put the loss mark after the other
    // marks and have no line badge; the branch badge comes last in both.
    if (main) {
        add(MoveCellItem::lossMark, std::move(lossMark));
        add(MoveCellItem::lineBadge, std::move(lineBadge));
        add(MoveCellItem::offRepertoire, std::move(offRepertoire));
        add(MoveCellItem::noteMark, std::move(noteMark));
    } else {
        add(MoveCellItem::offRepertoire, std::move(offRepertoire));
        add(MoveCellItem::noteMark, std::move(noteMark));
        add(MoveCellItem::lossMark, std::move(lossMark));
    }
    add(MoveCellItem::branchBadge, std::move(branch));

    // The tallest item sets the height, which must be known before placing, since each item is
    // centred against it.
    double contentHeight = 0;
    for (const auto& entry : items)
        contentHeight = std::max(contentHeight, entry.second.rect.height());
    double x = m.padX;
    for (auto& entry : items) {
        PaintedItem& it = entry.second;
        it.moveTo(QPointF(x, m.padY + (contentHeight - it.rect.height()) / 2));
        x += it.rect.width() + m.spacing;
    }
    // The loop adds a gap after every item, so the last one is taken back before the right
    // padding. Token items 30 and 10 wide leave x at 4 + 30 + 2 + 10 + 2 = 48, so the natural
    // width is 48 - 2 + 4 = 50.
    const double natural = x - m.spacing + m.padX;
    cell.rect = QRectF(0, 0, main ? std::max(width, 0.0) : natural, contentHeight + 2 * m.padY);
    cell.items = std::move(items);
    return cell;
}

// Maps a point in row coordinates to a position in shownText(). Points above the text fall to the
// first line and points below it to the last, so a drag that leaves the block still extends the
// selection.
int CommentBlockLayout::cursorAt(QPointF point) const {
    if (!textLayout || textLayout->lineCount() == 0)
        return 0;
    const QPointF local = point - textRect.topLeft();
    for (int i = 0; i < textLayout->lineCount(); ++i) {
        const QTextLine line = textLayout->lineAt(i);
        // Only the bottom edge is compared, so the gap under an article line belongs to the line
        // after it.
        if (local.y() < line.rect().bottom() || i == textLayout->lineCount() - 1)
            return line.xToCursor(local.x());
    }
    return 0;
}

// This is the text as laid out, with line separators and perhaps an ellipsis, so it can differ
// from the full comment in text. Selection positions index this string.
QString CommentBlockLayout::shownText() const {
    return textLayout ? textLayout->text() : QString();
}

void CommentBlockLayout::paint(QPainter& painter, int selectionStart, int selectionEnd,
                               const QColor& selectionColor) const {
    painter.save();
    painter.fillRect(rect, background);
    if (!ruleRect.isEmpty())
        painter.fillRect(ruleRect, ruleColor);
    painter.setPen(color);
    QList<QTextLayout::FormatRange> selections;
    // An empty or reversed range adds no highlight, so callers must order the two ends themselves.
    if (selectionEnd > selectionStart) {
        QTextLayout::FormatRange range;
        range.start = selectionStart;
        range.length = selectionEnd - selectionStart;
        range.format.setBackground(selectionColor);
        selections << range;
    }
    if (textLayout)
        textLayout->draw(&painter, textRect.topLeft(), selections);
    painter.restore();
}

CommentProse layoutCommentProse(const QString& text, CommentDisplayMode mode, double width,
                                const MoveRowEnvironment& env) {
    const bool article = mode == CommentDisplayMode::article;
    const double lineGap = article ? 3 : 0;
    CommentProse prose;
    prose.font = systemFont((article ? 12 : 11) * env.textScale, QFont::Normal, false, !article);
    prose.color =
        article ? Palette::textPrimary.resolve(env.scheme) : Palette::textSecondary.resolve(env.scheme);
    // Keeps the line width positive when the row is narrower than its own insets.
    const double textWidth = std::max(1.0, width);

    // Line breaks of the comment become the layout's own separators.
    QString shown = text;
    // QTextLayout does not break a line at a newline character, but does at a line separator. One
    // character replaces one, so positions stay the same.
    shown.replace(QLatin1Char('\n'), QChar::LineSeparator);
    const auto lineLimit = mode.lineLimit();
    QTextOption option(Qt::AlignLeft);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // Lays out lines until the text or the limit runs out; without a limit only the text ends the
    // loop. It is a function because a shortened text has to be laid out a second time.
    const auto build = [&](const QString& shownText, std::optional<int> limit) {
        auto layout = std::make_shared<QTextLayout>(shownText, prose.font);
        layout->setTextOption(option);
        layout->beginLayout();
        double y = 0;
        while (!limit || layout->lineCount() < *limit) {
            QTextLine line = layout->createLine();
            if (!line.isValid())
                break;
            line.setLineWidth(textWidth);
            line.setPosition(QPointF(0, y));
            y += line.height() + lineGap;
        }
        layout->endLayout();
        return layout;
    };
    auto layout = build(shown, lineLimit);
    if (lineLimit && layout->lineCount() == *lineLimit) {
        const QTextLine last = layout->lineAt(layout->lineCount() - 1);
        // The end of the last line against the text length tells whether anything was left out; a
        // comment that fills the limit exactly is kept whole.
        const int cut = last.textStart() + last.textLength();
        if (cut < shown.size()) {
            // Too long for the limit: the last shown line ends in an ellipsis.
            const QFontMetricsF metrics(prose.font);
            // Everything from the start of the last line is elided as a single run, so separators
            // become spaces first. With a limit of 2 and a second line starting at 40 of 100
            // characters, the first 40 stay and the other 60 are cut to the width.
            const QString tail = shown.mid(last.textStart()).replace(QChar::LineSeparator, QLatin1Char(' '));
            shown = shown.left(last.textStart()) + metrics.elidedText(tail, Qt::ElideRight, textWidth);
            layout = build(shown, lineLimit);
        }
    }
    if (layout->lineCount() > 0) {
        const QTextLine last = layout->lineAt(layout->lineCount() - 1);
        prose.height = last.y() + last.height();
    }
    prose.layout = std::move(layout);
    return prose;
}

// Builds the block at the origin, and the row moves it down afterwards. block.text keeps the whole
// comment, while the text layout may hold a shortened one.
CommentBlockLayout layoutComment(const MoveNode::Ptr& node, CommentDisplayMode mode, double width,
                                 const MoveRowEnvironment& env) {
    const bool article = mode == CommentDisplayMode::article;
    const ColorScheme scheme = env.scheme;
    const double indent = article ? 12 : 44;
    const double padX = article ? 10 : 8;
    const double padY = article ? 8 : 4;

    CommentBlockLayout block;
    block.node = node;
    block.text = node->comment().value_or(QString());
    block.background = withAlpha(Palette::surface.resolve(scheme), article ? 0.8 : 0.5);
    // The indent is taken off once and the padding on both sides. A width of 400 leaves 400 - 12 -
    // 20 = 368 in article mode and 400 - 44 - 16 = 340 otherwise.
    const double textWidth = std::max(1.0, width - indent - 2 * padX);
    CommentProse prose = layoutCommentProse(block.text, mode, textWidth, env);
    block.font = prose.font;
    block.color = prose.color;
    block.textLayout = std::move(prose.layout);
    block.rect = QRectF(0, 0, width, std::ceil(prose.height + 2 * padY));
    block.textRect = QRectF(indent + padX, padY, textWidth, prose.height);
    if (article) {
        // The rule is a bar 2 wide at the indent, left of the padded text. Other modes leave it
        // empty, which paint tests for.
        block.ruleRect = QRectF(indent, 0, 2, block.rect.height());
        block.ruleColor = withAlpha(Palette::accent.resolve(scheme), 0.45);
    }
    return block;
}

// The result points into this layout, so it must not be used after the layout is gone. The cells
// share an edge, and a point exactly on it goes to white, which is tested first.
const MoveCellLayout* MovePairRowLayout::cellAt(QPointF point) const {
    for (const auto* cell : {&white, &black})
        if (*cell && (*cell)->rect.contains(point))
            return &**cell;
    return nullptr;
}

// Returns an index into comments, or -1 when the point hits none.
int MovePairRowLayout::commentAt(QPointF point) const {
    for (std::size_t i = 0; i < comments.size(); ++i)
        if (comments[i].rect.contains(point))
            return int(i);
    return -1;
}

// Only the item under the point can answer; padding and gaps between items give an empty string,
// as do points outside the cells.
QString MovePairRowLayout::helpTextAt(QPointF point) const {
    if (const MoveCellLayout* cell = cellAt(point)) {
        for (const auto& entry : cell->items)
            if (entry.second.rect.contains(point))
                return entry.second.tooltip;
    }
    return {};
}

// The line background goes first, since the cells' own backgrounds are drawn on top of it.
void MovePairRowLayout::paint(QPainter& painter) const {
    if (lineBackground.isValid())
        painter.fillRect(lineRect, lineBackground);
    number.paint(painter);
    if (white)
        white->paint(painter);
    if (black)
        black->paint(painter);
    for (const CommentBlockLayout& comment : comments)
        comment.paint(painter);
}

// Lays out the number and cells first, because the comments start where their line ends. Either
// move may be null: its half of the line stays blank and the other cell keeps its place.
MovePairRowLayout layoutMovePairRow(const MovePairRow& row, double width, const MoveRowEnvironment& env) {
    const ColorScheme scheme = env.scheme;
    MovePairRowLayout layout;
    layout.number =
        rowItem({textPart(QString::number(row.number) + QLatin1Char('.'), systemFont(13, QFont::Medium, true),
                          Palette::textSubdued.resolve(scheme))},
                0);

    const double cellsLeft = rowPadX + numberWidth + numberGap;
    // A width of 400 gives cells starting at 8 + 36 + 6 = 50, each (400 - 50 - 8) / 2 = 171 wide,
    // so black starts at 221 and ends at 392. Very narrow rows stop at zero instead of going
    // negative.
    const double cellWidth = std::max(0.0, (width - cellsLeft - rowPadX) / 2);
    if (row.white)
        layout.white = layoutMoveCell(MoveCellLayout::mainline, row.context, row.white, env, cellWidth);
    if (row.black)
        layout.black = layoutMoveCell(MoveCellLayout::mainline, row.context, row.black, env, cellWidth);

    double contentHeight = layout.number.rect.height();
    for (const auto* cell : {&layout.white, &layout.black})
        if (*cell)
            contentHeight = std::max(contentHeight, (*cell)->rect.height());
    // Centres an item on the tallest one: with a content height of 24, a number 16 high starts at
    // 3 + 4 = 7.
    const auto centred = [&](double h) { return rowPadY + (contentHeight - h) / 2; };
    // Right-aligned, so the dots of one-digit and two-digit numbers line up at x = 44.
    layout.number.moveTo(
        QPointF(rowPadX + numberWidth - layout.number.rect.width(), centred(layout.number.rect.height())));
    if (layout.white)
        layout.white->moveTo(QPointF(cellsLeft, centred(layout.white->rect.height())));
    if (layout.black)
        layout.black->moveTo(QPointF(cellsLeft + cellWidth, centred(layout.black->rect.height())));
    layout.lineRect = QRectF(0, 0, width, contentHeight + 2 * rowPadY);

    const bool current =
        (row.white && row.context.isCurrent(*row.white)) || (row.black && row.context.isCurrent(*row.black));
    // The current row's colour replaces the alternate-row tint, which is white at an alpha of 8
    // out of 255.
    if (current)
        layout.lineBackground = Palette::surfaceRaised.resolve(scheme);
    else if (row.isAltRow)
        layout.lineBackground = QColor(255, 255, 255, qRound(255 * 0.03));

    double y = layout.lineRect.bottom();
    if (row.commentMode.showsComments()) {
        // White's comment comes before black's, and a missing or empty one takes no space.
        for (const auto& node : {row.white, row.black}) {
            if (!node || !node->comment() || node->comment()->isEmpty())
                continue;
            CommentBlockLayout block = layoutComment(node, row.commentMode, width, env);
            // Each rectangle must move by the same offset. The text layout needs no shift, because
            // it is drawn from textRect's corner.
            const QPointF delta(0, y);
            block.rect.translate(delta);
            block.textRect.translate(delta);
            if (!block.ruleRect.isEmpty())
                block.ruleRect.translate(delta);
            y = block.rect.bottom();
            layout.comments.push_back(std::move(block));
        }
    }
    // Without comments y is still the bottom of the line, so the row is then just as high as its
    // moves.
    layout.rect = QRectF(0, 0, width, y);
    return layout;
}

} // namespace corvane
