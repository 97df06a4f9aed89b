#include "app/packs/PackComposerRows.h"

#include "app/look/Palette.h"
#include "app/look/SymbolIcons.h"
#include "app/look/TagColorValues.h"
#include "app/look/Typography.h"
#include "core/studies/StudiesStore.h"
#include "core/studies/StudyMetadataBuilder.h"
#include "core/studies/TagsStore.h"

#include <QAbstractItemView>
#include <QCollator>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace corvane {

namespace {

constexpr int cardMarginX = 12;
constexpr int cardMarginY = 3;
constexpr int cardPadding = 10;
constexpr int checkSize = 16;
constexpr int lineGap = 3;
constexpr int dotSize = 7;

QColor withAlpha(QColor color, double alpha) {
    color.setAlphaF(float(alpha));
    return color;
}

const QWidget* widgetOf(const QStyleOptionViewItem& option) {
    return option.widget;
}

QColor colourOf(const AdaptiveColor& color, const QStyleOptionViewItem& option) {
    return widgetOf(option) ? color.resolve(widgetOf(option)) : colorFromHex(color.light);
}

void drawDot(QPainter* p, QPointF centre, const QColor& fill, const QColor& outline) {
    const QRectF r(centre.x() - dotSize / 2.0, centre.y() - dotSize / 2.0, dotSize, dotSize);
    p->setPen(Qt::NoPen);
    p->setBrush(fill);
    p->drawEllipse(r);
    p->setPen(QPen(withAlpha(outline, 0.5), 0.5));
    p->setBrush(Qt::NoBrush);
    p->drawEllipse(r);
}

// Draws `text` at x on the line's baseline box and returns the x after it.
int drawText(QPainter* p, int x, const QRect& line, const QString& text, const QFont& font,
             const QColor& color, int maxWidth = -1) {
    p->setFont(font);
    p->setPen(color);
    const QFontMetrics metrics(font);
    QString shown = text;
    if (maxWidth >= 0)
        shown = metrics.elidedText(text, Qt::ElideRight, maxWidth);
    const int width = metrics.horizontalAdvance(shown);
    p->drawText(QRect(x, line.top(), width + 1, line.height()), Qt::AlignVCenter | Qt::AlignLeft, shown);
    return x + width;
}

int drawSymbol(QPainter* p, int x, const QRect& line, const QString& name, int size, const QColor& tint) {
    const QPixmap pixmap =
        SymbolIcons::pixmap(name, size, tint, p->device() ? p->device()->devicePixelRatioF() : 1);
    p->drawPixmap(QRect(x, line.center().y() - size / 2, size, size), pixmap);
    return x + size;
}

int lineHeight(const QFont& font) {
    return QFontMetrics(font).height();
}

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

QString firstMovesText(const PackComposerItem::Study& study) {
    if (!study.meta || study.meta->firstMoves.isEmpty())
        return {};
    return StudyMetadataBuilder::formatMoves(study.meta->firstMoves, study.meta->firstSide,
                                             study.meta->firstMoveNumber);
}

} // namespace

// ---- Items --------------------------------------------------------------------------------

PackComposerItemDelegate::PackComposerItemDelegate(TagLookup tags, QObject* parent)
    : QStyledItemDelegate(parent), tags_(std::move(tags)) {}

QSize PackComposerItemDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const auto* model = qobject_cast<const PackComposerItemsModel*>(index.model());
    const PackComposerItem* item = model ? model->itemAt(index.row()) : nullptr;
    int height = lineHeight(titleFont()) + lineGap + lineHeight(smallFont());
    if (item && item->study() && !firstMovesText(*item->study()).isEmpty())
        height += lineGap + lineHeight(smallMono());
    return {option.rect.width(), height + 2 * cardPadding + 2 * cardMarginY};
}

void PackComposerItemDelegate::paint(QPainter* p, const QStyleOptionViewItem& option,
                                     const QModelIndex& index) const {
    const auto* model = qobject_cast<const PackComposerItemsModel*>(index.model());
    const PackComposerItem* item = model ? model->itemAt(index.row()) : nullptr;
    if (!item)
        return;
    const bool selected = index.data(Qt::CheckStateRole).value<Qt::CheckState>() == Qt::Checked;
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const QRectF card =
        QRectF(option.rect)
            .adjusted(cardMarginX + 0.5, cardMarginY + 0.5, -cardMarginX - 0.5, -cardMarginY - 0.5);
    const QColor accent = colourOf(Palette::accent, option);
    QPainterPath path;
    path.addRoundedRect(card, 8, 8);
    p->fillPath(path, selected ? withAlpha(accent, 0.14) : colourOf(Palette::surfaceRaised, option));
    p->setPen(QPen(selected ? withAlpha(accent, 0.45) : colourOf(Palette::border, option), 1));
    p->drawPath(path);

    const QColor grey = colourOf(Palette::textTertiary, option);
    const QColor titleColor = colourOf(selected ? Palette::textTitle : Palette::textPrimary, option);
    const QColor soft = colourOf(Palette::textSecondary, option);
    const QColor outline = colourOf(Palette::strokeMuted, option);
    const int left = int(card.left()) + cardPadding;
    const int top = int(card.top()) + cardPadding;
    const int right = int(card.right()) - cardPadding;
    const int checkY = top + (lineHeight(titleFont()) - checkSize) / 2;
    p->drawPixmap(
        QRect(left, checkY, checkSize, checkSize),
        SymbolIcons::pixmap(selected ? QStringLiteral("checkmark.square.fill") : QStringLiteral("square"),
                            checkSize, selected ? accent : grey, p->device()->devicePixelRatioF()));
    const int x0 = left + checkSize + 10;
    QRect line1(x0, top, right - x0, lineHeight(titleFont()));
    QRect line2(x0, line1.bottom() + 1 + lineGap, right - x0, lineHeight(smallFont()));

    // The place label and the tag dots, shared by both kinds.
    const auto placeAndTags = [&](int x, const QRect& line) {
        if (item->placeName) {
            x = drawSymbol(p, x, line, QStringLiteral("folder"), 10, grey) + 3;
            x = drawText(p, x, line, *item->placeName, smallFont(), grey, std::max(0, right - x - 80)) + 8;
        }
        std::vector<Tag> tags;
        for (const QUuid& id : item->tagIDs)
            if (const auto tag = tags_ ? tags_(id) : std::nullopt)
                tags.push_back(*tag);
        QCollator collator;
        collator.setNumericMode(true);
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        std::sort(tags.begin(), tags.end(), [&](const Tag& a, const Tag& b) {
            return compareAsFileBrowsers(collator, a.name, b.name) < 0;
        });
        for (size_t i = 0; i < tags.size() && i < 3; ++i) {
            const auto color = tags[i].colorID ? TagColors::fromRaw(*tags[i].colorID) : std::nullopt;
            drawDot(p, QPointF(x + dotSize / 2.0, line.center().y() + 0.5),
                    color ? TagColors::color(*color) : TagColors::color(TagColor::gray), outline);
            x += dotSize + 3;
        }
        if (tags.size() > 3)
            drawText(p, x + 1, line, QStringLiteral("+%1").arg(tags.size() - 3),
                     Typography::sized(9, QFont::DemiBold, true), grey);
    };

    if (const auto* study = item->study()) {
        int x = x0;
        if (study->color) {
            drawDot(p, QPointF(x + dotSize / 2.0, line1.center().y() + 0.5),
                    *study->color == chess::Color::white ? Palette::sideWhite : Palette::sideBlack, outline);
        }
        x += dotSize + 6;
        int summaryWidth = 0;
        if (study->meta && (study->meta->mainLineCount || study->meta->variationCount ||
                            !study->meta->firstMoves.isEmpty())) {
            const QString main = QString::number(study->meta->mainLineCount);
            const QString vars = QString::number(study->meta->variationCount);
            summaryWidth = 9 + 2 + QFontMetrics(smallMonoMedium()).horizontalAdvance(main) + 8 + 9 + 2 +
                           QFontMetrics(smallMono()).horizontalAdvance(vars);
            int sx = right - summaryWidth;
            sx = drawSymbol(p, sx, line1, QStringLiteral("list.number"), 9, grey) + 2;
            sx = drawText(p, sx, line1, main, smallMonoMedium(), titleColor) + 8;
            sx = drawSymbol(p, sx, line1, QStringLiteral("arrow.triangle.branch"), 9, grey) + 2;
            drawText(p, sx, line1, vars, smallMono(), soft);
        }
        drawText(p, x, line1, study->title, titleFont(), titleColor,
                 std::max(0, right - x - summaryWidth - (summaryWidth ? 8 : 0)));
        placeAndTags(x0, line2);
        const QString moves = firstMovesText(*study);
        if (!moves.isEmpty()) {
            const QRect line3(x0, line2.bottom() + 1 + lineGap, right - x0, lineHeight(smallMono()));
            drawText(p, x0, line3, moves, smallMono(), grey, line3.width());
        }
    } else if (const auto* game = item->game()) {
        // The result at the right end, the winner's dot before it.
        const int resultWidth = QFontMetrics(resultFont()).horizontalAdvance(game->result);
        int rx = right - resultWidth;
        drawText(p, rx, line1, game->result, resultFont(), titleColor);
        if (game->winnerIsWhite)
            drawDot(p, QPointF(rx - 6 - dotSize / 2.0, line1.center().y() + 0.5),
                    *game->winnerIsWhite ? Palette::sideWhite : Palette::sideBlack, outline);
        const int limit = rx - 20;
        const auto player = [&](int x, bool white, const QString& name, const std::optional<qint64>& elo) {
            drawDot(p, QPointF(x + dotSize / 2.0, line1.center().y() + 0.5),
                    white ? Palette::sideWhite : Palette::sideBlack, outline);
            x += dotSize + 5;
            x = drawText(p, x, line1, name, titleFont(), titleColor, std::max(0, (limit - x0) / 2 - 50));
            if (elo)
                x = drawText(p, x + 4, line1, QString::number(*elo), smallMono(), grey);
            return x;
        };
        int x = player(x0, true, game->white, game->whiteElo);
        x = drawText(p, x + 6, line1, QStringLiteral("—"), Typography::sized(11, QFont::Normal), grey) + 6;
        player(x, false, game->black, game->blackElo);

        x = x0;
        if (game->dateText)
            x = drawText(p, x, line2, *game->dateText, smallMono(), grey) + 10;
        if (game->opening)
            x = drawText(p, x, line2, *game->opening, smallFont(), soft, std::max(0, (right - x) / 2)) + 10;
        if (game->platform) {
            x = drawSymbol(p, x, line2,
                           *game->platform == OnlinePlatform::lichess
                               ? QStringLiteral("globe.europe.africa.fill")
                               : QStringLiteral("globe.americas.fill"),
                           10, grey) +
                3;
            x = drawText(p, x, line2,
                         *game->platform == OnlinePlatform::lichess ? QStringLiteral("Lichess")
                                                                    : QStringLiteral("Chess.com"),
                         smallFont(), grey) +
                10;
        }
        placeAndTags(x, line2);
    }
    p->restore();
}

bool PackComposerItemDelegate::editorEvent(QEvent* event, QAbstractItemModel* model,
                                           const QStyleOptionViewItem& option, const QModelIndex& index) {
    Q_UNUSED(option);
    if (event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        const bool checked = index.data(Qt::CheckStateRole).value<Qt::CheckState>() == Qt::Checked;
        model->setData(index, checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
        return true;
    }
    if (event->type() == QEvent::MouseButtonDblClick)
        return true; // a second flip would undo the first
    return false;
}

// ---- Places -------------------------------------------------------------------------------

PackComposerPlaceDelegate::PackComposerPlaceDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

QRect PackComposerPlaceDelegate::checkRect(const QRect& row) {
    return QRect(row.left() + 12, row.top() + (row.height() - checkSize) / 2, checkSize, checkSize);
}

QSize PackComposerPlaceDelegate::sizeHint(const QStyleOptionViewItem& option,
                                          const QModelIndex& index) const {
    const bool separator = index.data(PackComposerPlacesModel::separatorAfterRole).toBool();
    return {option.rect.width(), 30 + (separator ? 9 : 0)};
}

void PackComposerPlaceDelegate::paint(QPainter* p, const QStyleOptionViewItem& option,
                                      const QModelIndex& index) const {
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const bool separator = index.data(PackComposerPlacesModel::separatorAfterRole).toBool();
    QRect row = option.rect;
    if (separator) {
        row.setHeight(30);
        p->setPen(QPen(colourOf(Palette::border, option), 1));
        const int y = row.bottom() + 5;
        p->drawLine(option.rect.left() + 12, y, option.rect.right() - 12, y);
    }
    const QColor accent = colourOf(Palette::accent, option);
    const bool open = index.data(PackComposerPlacesModel::openRole).toBool();
    const auto state = PlaceCheckState(index.data(PackComposerPlacesModel::placeStateRole).toInt());
    const bool hovered = option.state & QStyle::State_MouseOver;
    const QRectF fillRect = QRectF(row).adjusted(6, 2, -6, -2);
    QColor fill;
    if (state == PlaceCheckState::all)
        fill = withAlpha(accent, hovered ? 0.34 : 0.26);
    else if (state == PlaceCheckState::partial)
        fill = withAlpha(accent, hovered ? 0.22 : 0.14);
    else if (open || hovered)
        fill = colourOf(Palette::surfaceMuted, option);
    if (fill.isValid()) {
        QPainterPath path;
        path.addRoundedRect(fillRect, 6, 6);
        p->fillPath(path, fill);
    }
    if (open) {
        QPainterPath path;
        path.addRoundedRect(fillRect.adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
        p->setPen(QPen(withAlpha(accent, 0.6), 1));
        p->drawPath(path);
    }
    const QColor grey = colourOf(Palette::textTertiary, option);
    const QRect box = checkRect(row);
    p->drawPixmap(box, SymbolIcons::pixmap(PackComposerTexts::placeCheckSymbol(state), checkSize,
                                           state == PlaceCheckState::none ? grey : accent,
                                           p->device()->devicePixelRatioF()));
    int x = box.right() + 9;
    const QString icon = index.data(PackComposerPlacesModel::iconRole).toString();
    x = drawSymbol(p, x, row, icon, 13, open ? accent : grey) + 7;
    const QString count = index.data(PackComposerPlacesModel::countTextRole).toString();
    const QFont countFont = Typography::sized(10, QFont::Normal, true);
    const int countWidth = QFontMetrics(countFont).horizontalAdvance(count);
    const int countX = row.right() - 14 - countWidth;
    drawText(p, countX, row, count, countFont, state == PlaceCheckState::none ? grey : accent);
    const QFont nameFont = Typography::sized(12, open ? QFont::DemiBold : QFont::Normal);
    const QString name = QFontMetrics(nameFont).elidedText(index.data().toString(), Qt::ElideMiddle,
                                                           std::max(0, countX - 8 - x));
    drawText(p, x, row, name, nameFont, colourOf(open ? Palette::textTitle : Palette::textPrimary, option));
    p->restore();
}

bool PackComposerPlaceDelegate::editorEvent(QEvent* event, QAbstractItemModel* model,
                                            const QStyleOptionViewItem& option, const QModelIndex& index) {
    if (event->type() != QEvent::MouseButtonRelease ||
        static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton)
        return event->type() == QEvent::MouseButtonDblClick;
    QRect row = option.rect;
    if (index.data(PackComposerPlacesModel::separatorAfterRole).toBool())
        row.setHeight(30);
    const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
    if (checkRect(row).adjusted(-6, -6, 6, 6).contains(at))
        model->setData(index, Qt::Checked, Qt::CheckStateRole);
    else
        emit placeOpened(index.row());
    return true;
}

} // namespace corvane
