/*
 * Draws the chess board from a BoardInputs value and turns mouse gestures into the callbacks that
 * value carries; it does not change the position itself. What stands still is painted into a
 * cached static layer, rebuilt at the next paint once it is marked invalid or its pixel size
 * changes, while the sliding and the dragged piece are drawn over it at each paint. New inputs
 * with another navigation sequence start a slide from the last move's squares. Delayed steps go
 * through schedule and carry a generation number, so that those of an overtaken slide or resize do
 * nothing.
 */
#include "app/board/BoardView.h"

#include "app/board/ArrowOverlay.h"
#include "app/board/BadgeSymbols.h"
#include "app/board/BoardColors.h"
#include "app/board/ImageBlur.h"
#include "app/board/InlinePromotionColumn.h"
#include "app/board/PieceStyle.h"
#include "app/board/ReduceMotion.h"
#include "app/board/SquareView.h"

#include <QEasingCurve>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace corvane {

namespace {

// Pointer travel, in widget units, at which a press becomes a drag; a press that stays below it
// counts as a tap on release.
constexpr double dragThreshold = 10;

QColor withAlpha(QColor c, double a) {
    c.setAlphaF(static_cast<float>(std::clamp(a, 0.0, 1.0)));
    return c;
}

// A damped spring of response 0.12 s and damping 0.7, over a 0.3 s animation.
qreal springCurve(qreal progress) {
    constexpr double response = 0.12;
    constexpr double damping = 0.7;
    constexpr double total = 0.3;
    const double t = progress * total;
    const double omega = 2 * 3.14159265358979 / response;
    const double decay = damping * omega;
    const double omegaD = omega * std::sqrt(1 - damping * damping);
    // The formula only approaches 1. At 0.3 s its decay factor is about 0.00002, so ending on
    // exactly 1 makes no visible jump.
    if (progress >= 1)
        return 1;
    // Rises from 0, peaks near 1.046 after about 84 ms, then settles on 1. That overshoot makes
    // the badge swell slightly past its full size.
    return 1 - std::exp(-decay * t) * (std::cos(omegaD * t) + decay / omegaD * std::sin(omegaD * t));
}

// Text for classes that have no symbol name; an empty string leaves the badge a plain disc.
const char* classGlyph(MoveClassification c) {
    switch (c) {
    case MoveClassification::brilliant:
        return "\u203C";
    case MoveClassification::excellent:
        return "!";
    case MoveClassification::book:
        return "\u2261";
    case MoveClassification::inaccuracy:
        return "?!";
    case MoveClassification::mistake:
        return "?";
    case MoveClassification::blunder:
        return "??";
    case MoveClassification::forced:
        return "\u2192";
    default:
        return "";
    }
}

} // namespace

BoardView::BoardView(QWidget* parent) : QWidget(parent) {
    // Moves then arrive only while a button is held, which is all mouseMoveEvent handles.
    setMouseTracking(false);
    // paintEvent does not fill the margins around the board and labels, so Qt has to clear the
    // background first.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

BoardView::~BoardView() = default;

void BoardView::setInputs(BoardInputs inputs) {
    // Compared before the move below overwrites the old sequence number.
    const bool navigated = inputs.navigationSequence != inputs_.navigationSequence;
    inputs_ = std::move(inputs);
    // The first inputs have no earlier position to slide from, so the board appears with its
    // pieces in place.
    if (firstShown_) {
        firstShown_ = false;
        previousPosition_ = inputs_.position;
    } else if (navigated) {
        handleNavigationChange();
    }
    invalidateBoard();
}

void BoardView::setTheme(BoardTheme theme) {
    if (theme == theme_)
        return;
    theme_ = theme;
    invalidateBoard();
}

void BoardView::setPieceStyle(PieceStyle style) {
    if (style == pieceStyle_)
        return;
    pieceStyle_ = style;
    invalidateBoard();
}

// Passing no value hands the choice back to the palette.
void BoardView::setDarkAppearance(std::optional<bool> dark) {
    darkOverride_ = dark;
    invalidateBoard();
}

void BoardView::setScheduler(Scheduler scheduler) {
    scheduler_ = std::move(scheduler);
}

void BoardView::schedule(double seconds, std::function<void()> task) {
    if (scheduler_) {
        scheduler_(seconds, std::move(task));
        return;
    }
    // Bound to this widget, so Qt drops a task still waiting when the widget is destroyed.
    QTimer::singleShot(static_cast<int>(std::lround(seconds * 1000)), this, std::move(task));
}

bool BoardView::isDark() const {
    if (darkOverride_)
        return *darkOverride_;
    // Lightness runs from 0 to 255, so a window colour in the lower half counts as dark.
    return palette().color(QPalette::Window).lightness() < 128;
}

// For changes to anything in the static layer. A plain update() would copy the old layer again,
// which is enough, and much cheaper, for slide frames and drag moves.
void BoardView::invalidateBoard() {
    staticValid_ = false;
    update();
}

// Layout.

double BoardView::boardSide() const {
    // Qualified because the member of the same name hides the free function.
    return corvane::boardSide(width(), height(), inputs_.labelSize);
}

QRectF BoardView::boardRect() const {
    const double side = boardSide();
    const double label = inputs_.labelSize;
    // The labels take a strip on the left and one below, and the board is centred together with
    // them. In a widget 520 wide with side 480 and label 20, x is (520 - 500) / 2 + 20 = 30.
    const double x = (width() - (side + label)) / 2 + label;
    const double y = (height() - (side + label)) / 2;
    return {std::round(x), std::round(y), side, side};
}

BoardSquareLayout BoardView::squareLayout() const {
    return {inputs_.flipped, boardSide() / 8};
}

QPointF BoardView::squareCenter(chess::Square square) const {
    return boardRect().topLeft() + squareLayout().centerOf(square);
}

std::optional<chess::Square> BoardView::squareAtWidget(QPointF point) const {
    // The layout works from the board's top left corner, so widget points are shifted before the
    // lookup.
    return squareLayout().squareAt(point - boardRect().topLeft());
}

std::optional<double> BoardView::pieceOpacity(chess::Square square) const {
    const chess::Position& shown = inputs_.ghostPosition ? *inputs_.ghostPosition : inputs_.position;
    const auto piece = shown.pieceAt(square);
    if (!piece)
        return std::nullopt;
    // Tested first: the square a drag started from stays faint in both the normal and the ghost
    // view while the piece follows the pointer.
    if (draggedPieceSquare_ == square)
        return 0.3;
    if (!inputs_.ghostPosition)
        return inputs_.preMoveFrom == square ? 0.5 : 1.0;
    // In a preview, a piece that also stands on this square in the real position stays solid, and
    // one the preview put there is faded.
    return inputs_.position.pieceAt(square) == piece ? 1.0 : 0.55;
}

// Painting.

void BoardView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRectF board = boardRect();
    const double side = board.width();
    const double sq = side / 8;
    const double label = inputs_.labelSize;

    QFont font = this->font();
    font.setPointSizeF(11);
    font.setWeight(QFont::Medium);
    p.setFont(font);
    p.setPen(BoardColors::secondaryText(isDark()));
    // Labels are drawn at each paint, outside the static layer. The first pass gives rank 8 and
    // file a, or rank 1 and file h when flipped.
    for (int i = 0; i < 8; ++i) {
        const int rankNumber = inputs_.flipped ? i + 1 : 8 - i;
        const QRectF rankBox(board.left() - label, board.top() + label / 2 + i * sq, label, sq);
        p.drawText(rankBox, Qt::AlignCenter, QString::number(rankNumber));
        const int file = inputs_.flipped ? 7 - i : i;
        const QRectF fileBox(board.left() + i * sq, board.bottom(), sq, label);
        p.drawText(fileBox, Qt::AlignCenter, QString(QLatin1Char(static_cast<char>('a' + file))));
    }

    // The rebuild waits until here, so several invalidations between two paints cost only one.
    ensureStaticLayer();
    p.drawImage(board.topLeft(), staticLayer_.image());

    p.save();
    // From here on drawing uses board coordinates, as slideOffset_ and dragLocation_ expect.
    p.translate(board.topLeft());
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // The sliding piece, shifted back towards its old square.
    if (slidingSquare_) {
        const chess::Position& shown = inputs_.ghostPosition ? *inputs_.ghostPosition : inputs_.position;
        if (const auto piece = shown.pieceAt(*slidingSquare_)) {
            const QPointF center = squareLayout().centerOf(*slidingSquare_) + slideOffset_ * sq;
            paintPieceImage(p, *piece, center, 0.9 * sq, pieceOpacity(*slidingSquare_).value_or(1), true);
        }
    }
    if (draggedPieceSquare_)
        paintDragOverlay(p);
    p.restore();
}

// Rebuilds the layer each time and draws it at the origin, without labels, sliding piece or drag
// overlay.
void BoardView::paintBoardForBench(QPainter& painter) {
    staticValid_ = false;
    ensureStaticLayer();
    painter.drawImage(QPointF(0, 0), staticLayer_.image());
}

void BoardView::ensureStaticLayer() {
    const double side = boardSide();
    const qreal dpr = devicePixelRatioF();
    // The layer is measured in device pixels: a side of 480 at ratio 1.5 gives 720. Comparing
    // widths therefore also catches a move to a screen with another ratio.
    const int pixels = static_cast<int>(std::lround(side * dpr));
    if (staticValid_ && staticLayer_.width() == pixels)
        return;
    // Both values must be read before sized() changes the layer. The very first layer has no
    // predecessor and is painted with exact sprites straight away.
    const bool resized = staticLayer_.width() != pixels;
    roughSprites_ = resized && !staticLayer_.isNull();
    // Opaque: the texture or the squares cover every pixel, and an opaque
    // picture is copied to the screen without blending.
    QImage& layer = staticLayer_.sized(pixels, QImage::Format_RGB32);
    // Lets paintStatic work in logical units while it fills every device pixel.
    layer.setDevicePixelRatio(dpr);
    QPainter p(&layer);
    paintedRough_ = false;
    paintStatic(p, side);
    roughSprites_ = false;
    staticValid_ = true;
    if (paintedRough_) {
        // Each rough pass replaces the pending refinement, so during a steady resize only the last
        // task repaints, 0.15 s after the final step. By then the size is unchanged, resized is
        // false and the exact sprites are made.
        const int generation = ++refineGeneration_;
        schedule(0.15, [this, generation] {
            if (generation == refineGeneration_)
                invalidateBoard();
        });
    }
}

// The order of drawing is the stacking order: texture, squares, pieces, marks, engine arrows, the
// user's annotations, promotion column, and the missing-pieces notice on top.
void BoardView::paintStatic(QPainter& p, double side) {
    const double sq = side / 8;
    const bool dark = isDark();
    const BoardSquareLayout layout{inputs_.flipped, sq};
    const chess::Position& shown = inputs_.ghostPosition ? *inputs_.ghostPosition : inputs_.position;

    // Texture. Stretched or shrunk a little, a bilinear draw looks the same as
    // a smooth rescale at a fraction of its cost; much smaller, the smooth
    // rescale, kept per size, avoids the aliasing.
    const int pixels = static_cast<int>(std::lround(side * p.device()->devicePixelRatioF()));
    const QImage* texture = BoardThemeInfo::textureImage(theme_);
    // The limit is three quarters of the picture's width: for one of 1000 pixels, 750 and above is
    // drawn bilinear here and 749 goes to the smooth rescale.
    if (texture && pixels * 4 >= texture->width() * 3) {
        const std::pair<qint64, int> made(texture->cacheKey(), pixels);
        // The stretched picture is reused until the theme's picture or the board size changes, so
        // a mere piece move does not redraw it.
        if (textureMade_ != made) {
            QImage& scaled = texture_.sized(pixels, QImage::Format_RGB32);
            // Its scope ends inside this block, so painting on the image has finished before the
            // image is drawn from.
            QPainter tp(&scaled);
            tp.setRenderHint(QPainter::SmoothPixmapTransform);
            tp.drawImage(QRect(0, 0, pixels, pixels), *texture);
            textureMade_ = made;
        }
        texture = &texture_.image();
    } else if (texture) {
        texture = BoardThemeInfo::scaledTextureImage(theme_, pixels);
    }
    if (texture)
        drawRaster(p, QPointF(0, 0), *texture);

    // Squares.
    for (int row = 0; row < 8; ++row) {
        for (int col = 0; col < 8; ++col) {
            // Asking for the middle of the cell keeps the lookup away from the edges, so there is
            // a square to dereference, and it leaves the flip to the layout.
            const chess::Square square = *layout.squareAt(QPointF((col + 0.5) * sq, (row + 0.5) * sq));
            SquareView cell;
            cell.square = square;
            // Screen parity works for both orientations, since a half turn keeps it: a1 is at row
            // 7, column 0, or at row 0, column 7 when flipped. Both sums are 7, so it is dark.
            cell.isLightSquare = (row + col) % 2 == 0;
            cell.isSelected = inputs_.selectedSquare == square;
            cell.isLastMove = inputs_.lastMoveFrom == square || inputs_.lastMoveTo == square;
            // Targets belong to the real position and are not shown over a preview.
            cell.isLegalTarget = !inputs_.ghostPosition && inputs_.legalMoveTargets.contains(square);
            cell.isCaptureTarget = cell.isLegalTarget && inputs_.position.pieceAt(square).has_value();
            cell.squareSize = sq;
            cell.boardSize = side;
            cell.row = row;
            cell.col = col;
            if (cell.isLastMove)
                cell.classification = inputs_.moveClassification;
            cell.isCheckedKing = inputs_.checkedKingSquare == square;
            cell.isMatedKing = inputs_.checkmatedKingSquare == square;
            cell.isPreMove = inputs_.preMoveFrom == square || inputs_.preMoveTo == square;
            cell.boardTheme = theme_;
            cell.paint(p, QRectF(col * sq, row * sq, sq, sq), texture != nullptr, dark);
        }
    }

    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);

    // Captured piece, faded under the sliding one.
    if (capturedGhostPiece_ && capturedGhostSquare_)
        paintPieceImage(p, *capturedGhostPiece_, layout.centerOf(*capturedGhostSquare_), 0.9 * sq, 0.3,
                        false);

    // Pieces.
    for (chess::Square square = 0; square < 64; ++square) {
        // paintEvent draws this piece in motion; painting it here as well would leave a second
        // copy on the destination.
        if (square == slidingSquare_)
            continue;
        const auto piece = shown.pieceAt(square);
        if (!piece)
            continue;
        // pieceOpacity looks at the same position as shown, so it has a value whenever a piece was
        // found.
        paintPieceImage(p, *piece, layout.centerOf(square), 0.9 * sq, *pieceOpacity(square), true);
    }

    // Analysis marks.
    if (inputs_.variationPreviewGhost)
        paintPieceImage(p, *inputs_.variationPreviewGhost,
                        layout.centerOf(inputs_.variationPreviewGhost->square), 0.9 * sq, 0.55, false);
    if (inputs_.reviewArrowOriginGhost)
        paintPieceImage(p, *inputs_.reviewArrowOriginGhost,
                        layout.centerOf(inputs_.reviewArrowOriginGhost->square), 0.9 * sq, 0.4, false);
    const double d = badgeDiameter(sq);
    // While hideBadge_ is set the opacity passed is 0 and paintBadge returns at once. A symbol,
    // when the class has one, is preferred to the glyph text.
    if (inputs_.lastMoveTo && inputs_.moveClassification) {
        MoveClassification cls = *inputs_.moveClassification;
        const auto symbol = MoveClassificationInfo::sfSymbolName(cls);
        paintBadge(p, badgeCenter(*inputs_.lastMoveTo, layout, side), d, BoardColors::classColor(cls, dark),
                   &cls, symbol ? QString() : QString::fromUtf8(classGlyph(cls)), symbol.value_or(QString()),
                   0.45, hideBadge_ ? 0.01 : badgeScale_, hideBadge_ ? 0.0 : 1.0);
    }
    // One marker at most comes out of the three squares: a flag for a resigned king, "#" for a
    // mated one and "+" for check.
    if (const auto marker =
            kingMarker(inputs_.resignedKingSquare, inputs_.checkmatedKingSquare, inputs_.checkedKingSquare)) {
        const QPointF center = badgeCenter(marker->square, layout, side);
        if (marker->kind == KingMarkerKind::resigned)
            paintBadge(p, center, d, BoardColors::kingMarker(), nullptr, {}, QStringLiteral("flag.fill"), 0.5,
                       1, 1);
        else
            paintBadge(p, center, d, BoardColors::kingMarker(), nullptr,
                       marker->kind == KingMarkerKind::mated ? QStringLiteral("#") : QStringLiteral("+"), {},
                       0.55, 1, 1);
    }
    // A true result from paint means a rough arrow was drawn, which makes ensureStaticLayer
    // schedule the sharp repaint.
    const auto paintArrow = [&](chess::Square from, chess::Square to, const QColor& color, double opacity) {
        if (ArrowOverlay{from, to, color, opacity, side, inputs_.flipped}.paint(p, arrowCache_,
                                                                                roughSprites_))
            paintedRough_ = true;
    };
    // Covers the best move, the suggestions and the review arrow; the annotations further down are
    // drawn regardless.
    if (!inputs_.hideEngineArrows) {
        // The single best move is a fallback for an empty suggestion list, so the two are not
        // drawn together.
        if (inputs_.engineSuggestions.empty() && inputs_.bestMoveFrom && inputs_.bestMoveTo)
            paintArrow(*inputs_.bestMoveFrom, *inputs_.bestMoveTo, BoardColors::engineArrow(), 0.4);
        for (const auto& s : inputs_.engineSuggestions) {
            // No opacity means this rank is not to be shown at all.
            if (const auto opacity = suggestionOpacity(s.rank, inputs_.highlightedSuggestionRank,
                                                       inputs_.showAllEngineSuggestions))
                paintArrow(s.from, s.to, BoardColors::engineArrow(), *opacity);
        }
        if (inputs_.reviewArrowFrom && inputs_.reviewArrowTo)
            paintArrow(*inputs_.reviewArrowFrom, *inputs_.reviewArrowTo, BoardColors::reviewArrow(), 0.5);
    }

    // The user's annotations.
    for (const auto& arrow : inputs_.variationArrows) {
        // The opacity depends both on this arrow being highlighted and on any highlight being set,
        // so the other arrows can change along with it.
        const bool highlighted =
            inputs_.highlightedVariationID && *inputs_.highlightedVariationID == arrow.id;
        paintArrow(
            arrow.from, arrow.to, arrow.tint,
            variationArrowOpacity(arrow.isMain, inputs_.highlightedVariationID.has_value(), highlighted));
    }
    // Despite the name, a circle is drawn as a tint over its whole square.
    for (const auto& circle : inputs_.userCircles)
        p.fillRect(squareRect(circle.square(), inputs_.flipped, side),
                   withAlpha(circleColor(circle.color()), 0.55));
    for (const auto& arrow : inputs_.userArrows)
        paintArrow(arrow.from(), arrow.to(), userArrowColor(arrow.color()), 0.75);

    if (inputs_.promotionSquare && inputs_.promotionColor)
        paintPromotionColumn(p, side);

    // An install without its pictures would show a board with nothing on it; said over all else.
    const auto pieces = shown.pieces();
    // One piece stands for the whole set here. The test for an empty list comes first because
    // front() needs an element.
    if (!pieces.empty() &&
        !PieceStyleInfo::pieceImage(pieceStyle_, pieces.front().color, pieces.front().kind))
        paintMissingPieces(p, side);
}

void BoardView::paintMissingPieces(QPainter& p, double side) {
    QFont font = p.font();
    // One thirty-second of the side, but at least 11 pixels: 15 for a side of 480, and 11 instead
    // of 10 for one of 320.
    font.setPixelSize(std::max(11, static_cast<int>(std::lround(side / 32))));
    const QRectF box(side * 0.1, side * 0.36, side * 0.8, side * 0.28);
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(withAlpha(Qt::black, 0.72));
    p.drawRoundedRect(box, 10, 10);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(box.adjusted(14, 8, -14, -8), Qt::AlignCenter | Qt::TextWordWrap, missingPiecesText());
    p.restore();
}

QString BoardView::missingPiecesText() {
    return QStringLiteral("Les pièces sont introuvables : Corvane est installé sans ses fichiers de données "
                          "(dossier share/corvane). Réinstallez-le.");
}

void BoardView::paintPieceImage(QPainter& p, const chess::Piece& piece, QPointF center, double frame,
                                double opacity, bool withShadow) {
    const PieceImage* image = PieceStyleInfo::pieceImage(pieceStyle_, piece.color, piece.kind);
    if (!image || opacity <= 0)
        return;
    const qreal dpr = p.device()->devicePixelRatioF();
    // Sprites are made in whole device pixels, and logical is worked back from that count so that
    // one sprite pixel lands on one screen pixel.
    const int pixels = std::max(1, static_cast<int>(std::lround(frame * dpr)));
    const double logical = pixels / dpr;
    // Snaps the corner to the device grid to keep sprites sharp. At ratio 1 with squares of 60.5,
    // the 54.45 frame becomes 54 pixels, and a centre at 30.25 puts the left edge at 3.25, rounded
    // to 3.
    const QPointF topLeft(std::round((center.x() - logical / 2) * dpr) / dpr,
                          std::round((center.y() - logical / 2) * dpr) / dpr);
    // Undoes the 0.9 that the callers wanting a shadow apply to the square, since the shadow is
    // proportioned to the square.
    const double sq = frame / 0.9;
    const double oldOpacity = p.opacity();
    p.setOpacity(oldOpacity * opacity);
    const auto nearest = roughSprites_ && withShadow ? image->nearestWithShadow(pixels) : std::nullopt;
    if (nearest && nearest->first != pixels) {
        // The sprite of the size before, scaled: its margin scales with it.
        const double scale = double(pixels) / nearest->first;
        // The margin is computed for the sprite's own size and then scaled. A 54 pixel sprite
        // belongs to a square of 60 and has a blur radius of 1.8.
        const double margin = blurMargin(0.03 * (nearest->first / 0.9)) * scale / dpr;
        p.drawImage(QRectF(topLeft - QPointF(margin, margin), QSizeF(nearest->second->size()) * scale / dpr),
                    *nearest->second);
        paintedRough_ = true;
    } else if (withShadow) {
        // Radius and drop are in device pixels: a square of 60 at ratio 2 gives 3.6 and 2. The
        // margin is divided by the ratio because the painter works in logical units.
        const double radius = 0.03 * sq * dpr;
        const int drop = static_cast<int>(std::lround(0.018 * sq * dpr));
        const double margin = blurMargin(radius) / dpr;
        drawRaster(p, topLeft - QPointF(margin, margin), image->withShadow(pixels, radius, drop));
    } else {
        drawRaster(p, topLeft, image->raster(pixels));
    }
    p.setOpacity(oldOpacity);
}

void BoardView::paintBadge(QPainter& p, QPointF center, double d, const QColor& fill, MoveClassification*,
                           const QString& text, const QString& symbol, double textScale, double scale,
                           double opacity) {
    if (opacity <= 0)
        return;
    const qreal dpr = p.device()->devicePixelRatioF();
    // Blurring is costly and the spring repaints the badge at each frame, so the shadow is kept
    // per diameter in pixels and only its drawing is scaled.
    const int key = static_cast<int>(std::lround(d * dpr));
    auto it = badgeShadowCache_.find(key);
    if (it == badgeShadowCache_.end()) {
        // The extra pixel leaves room for the smoothed rim of the disc.
        QImage disc(key + 1, key + 1, QImage::Format_ARGB32_Premultiplied);
        disc.fill(Qt::transparent);
        QPainter dp(&disc);
        dp.setRenderHint(QPainter::Antialiasing);
        dp.setPen(Qt::NoPen);
        dp.setBrush(Qt::black);
        dp.drawEllipse(QRectF(0, 0, key, key));
        // Painting must end before the disc is read for blurring.
        dp.end();
        it = badgeShadowCache_.insert(key, blurredSilhouette(disc, 2 * dpr));
    }
    p.save();
    // Moving the origin to the centre before scaling makes the badge grow from its middle.
    p.translate(center);
    p.scale(scale, scale);
    p.setOpacity(p.opacity() * opacity);
    const double margin = blurMargin(2 * dpr) / dpr;
    const double oldOpacity = p.opacity();
    p.setOpacity(oldOpacity * 0.5);
    p.drawImage(QRectF(QPointF(-d / 2 - margin, -d / 2 - margin + 1), QSizeF(it->size()) / dpr), *it);
    p.setOpacity(oldOpacity);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    const QRectF circle(-d / 2, -d / 2, d, d);
    p.drawEllipse(circle);
    if (!symbol.isEmpty()) {
        // A symbol takes half the diameter; textScale matters only for text.
        const double s = 0.5 * d;
        paintBadgeSymbol(p, symbol, QRectF(-s / 2, -s / 2, s, s), Qt::white);
    } else if (!text.isEmpty()) {
        QFont font = this->font();
        font.setPixelSize(std::max(1, static_cast<int>(std::lround(textScale * d))));
        font.setWeight(textScale < 0.5 ? QFont::Black : QFont::Black);
        QFontMetricsF metrics(font);
        // Shrinks to half size at most to fit the circle.
        const double width = metrics.horizontalAdvance(text);
        if (width > 0.86 * d) {
            // With d = 20 the text may take 17.2. A width of 24 gives a factor of about 0.72,
            // while a width of 40 would give 0.43 and is held at 0.5.
            const double factor = std::max(0.5, 0.86 * d / width);
            font.setPixelSize(std::max(1, static_cast<int>(std::lround(textScale * d * factor))));
        }
        p.setFont(font);
        p.setPen(Qt::white);
        p.drawText(circle, Qt::AlignCenter, text);
    }
    p.restore();
}

void BoardView::paintPromotionColumn(QPainter& p, double side) {
    const double sq = side / 8;
    p.fillRect(QRectF(0, 0, side, side), QColor::fromRgbF(0, 0, 0, 0.45f));
    // mouseReleaseEvent asks for the same cells with the same arguments; the two calls must stay
    // alike for clicks to hit the pieces as drawn.
    const auto cells = InlinePromotionColumn::cells(*inputs_.promotionSquare, inputs_.flipped, sq);
    // Shadow of the white cells: black 0.35, blur 3, one point down.
    QRectF column = cells.front().rect.united(cells.back().rect);
    // A solid block the size of the column, blurred to make its shadow; rounding up covers
    // fractional cell sizes.
    QImage mask(static_cast<int>(std::ceil(column.width())) + 1,
                static_cast<int>(std::ceil(column.height())) + 1, QImage::Format_ARGB32_Premultiplied);
    mask.fill(Qt::black);
    const QImage shadow = blurredSilhouette(mask, 3);
    const double margin = blurMargin(3);
    p.save();
    p.setOpacity(0.35);
    p.drawImage(column.topLeft() + QPointF(-margin, -margin + 1), shadow);
    p.restore();
    for (const auto& cell : cells) {
        p.fillRect(cell.rect, Qt::white);
        const double frame = std::max(1.0, cell.rect.width() - 8);
        // The square 0 is only a filler, as paintPieceImage reads nothing but colour and kind.
        paintPieceImage(p, chess::Piece{*inputs_.promotionColor, cell.kind, 0}, cell.rect.center(), frame, 1,
                        false);
        if (cell.kind == chess::PieceKind::queen) {
            p.setPen(QPen(withAlpha(palette().color(QPalette::Highlight), 0.6), 2));
            p.setBrush(Qt::NoBrush);
            p.drawRect(cell.rect.adjusted(1, 1, -1, -1));
        }
    }
}

// The area a drag can touch at this location, in widget coordinates. It must cover all that
// paintDragOverlay draws, or moving on would leave traces: with squares of 60 the piece is 66 wide
// and the box 72.
QRectF BoardView::dragOverlayRect(QPointF location) const {
    const double sq = boardSide() / 8;
    QRectF r(0, 0, 1.2 * sq, 1.2 * sq);
    r.moveCenter(location);
    QRectF out = r;
    // The frame around the hovered square can reach beyond the piece's box, so that square is
    // added with a small margin.
    if (const auto hovered = squareLayout().squareAt(location)) {
        QRectF s(0, 0, sq + 4, sq + 4);
        s.moveCenter(squareLayout().centerOf(*hovered));
        out = out.united(s);
    }
    return out.translated(boardRect().topLeft()).adjusted(-2, -2, 2, 2);
}

// Needs draggedPieceSquare_ to be set, which paintEvent checks before calling.
void BoardView::paintDragOverlay(QPainter& p) {
    const double sq = boardSide() / 8;
    const BoardSquareLayout layout = squareLayout();
    // Taken from the real position even when a preview is on the board, as dragChanged does when
    // it starts the drag.
    if (const auto piece = inputs_.position.pieceAt(*draggedPieceSquare_))
        paintPieceImage(p, *piece, dragLocation_, 1.1 * sq, 1, false);
    if (const auto hovered = layout.squareAt(dragLocation_);
        hovered && inputs_.legalMoveTargets.contains(*hovered)) {
        const double width = 3.5;
        QRectF frame(0, 0, sq - 1, sq - 1);
        frame.moveCenter(layout.centerOf(*hovered));
        QPen pen(QColor::fromRgbF(1, 1, 1, 0.9f), width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
        pen.setMiterLimit(10);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        // Pulled in by half the pen so the stroke stays inside the frame; the corner radius
        // shrinks with it, from 3 to 1.25.
        const QRectF inside = frame.adjusted(width / 2, width / 2, -width / 2, -width / 2);
        p.drawRoundedRect(inside, std::max(0.0, 3 - width / 2), std::max(0.0, 3 - width / 2));
    }
}

// Move slides.

void BoardView::handleNavigationChange() {
    // After a drop the piece already stands where the user let go, and sliding it from its origin
    // would play the move twice. The flag serves for one navigation.
    if (suppressSlide_) {
        suppressSlide_ = false;
        previousPosition_ = inputs_.position;
        return;
    }
    chess::Square origin = 0;
    chess::Square destination = 0;
    // An undone move slides backwards, from its target to its origin, and has no captured piece to
    // fade.
    if (inputs_.lastUndoneMove) {
        origin = inputs_.lastUndoneMove->to;
        destination = inputs_.lastUndoneMove->from;
        capturedGhostPiece_.reset();
        capturedGhostSquare_.reset();
    } else if (!inputs_.lastMoveFrom || !inputs_.lastMoveTo) {
        if (slideAnimation_)
            slideAnimation_->stop();
        slidingSquare_.reset();
        slideOffset_ = {};
        previousPosition_ = inputs_.position;
        hideBadge_ = false;
        return;
    } else {
        origin = *inputs_.lastMoveFrom;
        destination = *inputs_.lastMoveTo;
        capturedGhostPiece_.reset();
        capturedGhostSquare_.reset();
        if (previousPosition_) {
            const auto moved = inputs_.position.pieceAt(destination);
            const auto mover = previousPosition_->pieceAt(origin);
            const auto taken = previousPosition_->pieceAt(destination);
            // Guards against jumps between unrelated positions. It compares the colour and not the
            // kind of the mover, so a pawn that captures and promotes still matches the queen that
            // lands.
            if (moved && mover && moved->color == mover->color && taken && taken->color != moved->color) {
                capturedGhostPiece_ = taken;
                capturedGhostSquare_ = destination;
            }
        }
    }
    const GridPosition o = gridPosition(origin, inputs_.flipped);
    const GridPosition t = gridPosition(destination, inputs_.flipped);
    // Counted as a king walks: the larger of the column and row differences.
    const int distance = std::max(std::abs(o.column - t.column), std::abs(o.row - t.row));
    // One square takes 0.145 s, and a1 to h8, seven squares, takes 0.295 s.
    currentAnimDuration_ = distance * 0.025 + 0.12;
    const bool still = reduceMotion();
    // The badge stays away for the first half of the slide. With reduced motion nothing moves, so
    // it is not hidden.
    hideBadge_ = !still;
    badgeScale_ = 1;
    if (badgeAnimation_)
        badgeAnimation_->stop();
    slidingSquare_ = destination;
    // In squares, from destination back to origin. For e2 to e4 seen from White's side it is (0,
    // 2), so the piece starts two squares below e4.
    slideStartOffset_ = QPointF(o.column - t.column, o.row - t.row);
    slideOffset_ = slideStartOffset_;
    if (slideAnimation_)
        slideAnimation_->stop();
    if (still) {
        slideOffset_ = {};
    } else {
        auto* animation = new QVariantAnimation(this);
        QEasingCurve curve(QEasingCurve::BezierSpline);
        // A fast start that runs just under 1% past the target before it settles.
        curve.addCubicBezierSegment(QPointF(0.2, 0.9), QPointF(0.3, 1.05), QPointF(1, 1));
        animation->setEasingCurve(curve);
        animation->setStartValue(0.0);
        animation->setEndValue(1.0);
        animation->setDuration(static_cast<int>(std::lround(currentAnimDuration_ * 1000)));
        connect(animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
            // The offset shrinks to zero as the value reaches 1. Only a repaint is requested,
            // because the static layer already leaves this piece out.
            slideOffset_ = slideStartOffset_ * (1 - value.toDouble());
            update(boardRect().toAlignedRect());
        });
        slideAnimation_ = animation;
        animation->start(QAbstractAnimation::DeleteWhenStopped);
    }
    // Updated only now, since the capture test above needed the position before the move.
    previousPosition_ = inputs_.position;
    // A later slide raises the counter, and the two tasks below then return without touching its
    // state.
    const int generation = ++animGeneration_;
    schedule(currentAnimDuration_ / 2, [this, generation, still] {
        if (generation != animGeneration_)
            return;
        hideBadge_ = false;
        // No spring with reduced motion: badgeScale_ is already 1 and one repaint is enough.
        if (still) {
            invalidateBoard();
            return;
        }
        auto* spring = new QVariantAnimation(this);
        QEasingCurve curve;
        curve.setCustomType(springCurve);
        spring->setEasingCurve(curve);
        spring->setStartValue(0.01);
        spring->setEndValue(1.0);
        spring->setDuration(300);
        // Set before the animation starts, so no paint in between shows the badge at full size.
        badgeScale_ = 0.01;
        connect(spring, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
            // The badge is part of the static layer, so unlike a slide frame each spring frame
            // rebuilds that layer.
            badgeScale_ = value.toDouble();
            invalidateBoard();
        });
        connect(spring, &QVariantAnimation::finished, this, [this] {
            badgeScale_ = 1;
            invalidateBoard();
        });
        badgeAnimation_ = spring;
        spring->start(QAbstractAnimation::DeleteWhenStopped);
    });
    // Runs 20 ms after the slide's nominal end. It returns the piece to the static layer and drops
    // the faded captured one, so it must not come before the last frame.
    schedule(currentAnimDuration_ + 0.02, [this, generation] {
        if (generation != animGeneration_)
            return;
        slidingSquare_.reset();
        capturedGhostPiece_.reset();
        capturedGhostSquare_.reset();
        invalidateBoard();
    });
}

// Pointer.

void BoardView::setDraggedPieceSquare(std::optional<chess::Square> square) {
    if (draggedPieceSquare_ == square)
        return;
    draggedPieceSquare_ = square;
    // The origin square changes opacity when a drag starts or ends, and that is painted in the
    // static layer.
    invalidateBoard();
}

void BoardView::dragChanged(chess::Square origin, QPointF boardPoint) {
    // True only at the first move of a drag, and only when a piece stands on the pressed square;
    // pressing an empty square starts nothing.
    if (!draggedPieceSquare_ && inputs_.position.pieceAt(origin)) {
        setDraggedPieceSquare(origin);
        // Callbacks are copied before the call here and in the other handlers, because one may
        // lead to setInputs, which replaces the function being run.
        if (auto callback = inputs_.onPieceDragStarted)
            callback(origin);
    }
    if (boardPoint == dragLocation_)
        return;
    // Measured before the location changes, so that the spot the piece leaves is repainted along
    // with the new one.
    const QRectF before = dragOverlayRect(dragLocation_);
    dragLocation_ = boardPoint;
    if (draggedPieceSquare_)
        update(before.united(dragOverlayRect(dragLocation_)).toAlignedRect());
}

void BoardView::dragEnded(QPointF boardPoint) {
    if (!draggedPieceSquare_)
        return;
    // Saved first, as clearing the drag on the way out erases it.
    const chess::Square origin = *draggedPieceSquare_;
    const auto target = squareLayout().squareAt(boardPoint);
    setDraggedPieceSquare(std::nullopt);
    // Letting go outside the board or on the starting square drops nothing, and the piece simply
    // returns.
    if (target && *target != origin) {
        // Must be set before the callback, which may deliver the new position and so trigger the
        // navigation at once.
        suppressSlide_ = true;
        if (auto callback = inputs_.onPieceDropped)
            callback(origin, *target);
    }
}

void BoardView::mousePressEvent(QMouseEvent* event) {
    const QPointF point = event->position();
    if (event->button() == Qt::RightButton) {
        rightDragStart_ = squareAtWidget(point);
        rightDragCurrent_ = rightDragStart_;
        event->accept();
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    const bool onBoard = boardRect().contains(point);
    pressOnPromotion_ = false;
    if (inputs_.promotionSquare && inputs_.promotionColor) {
        // The promotion column takes every click on the board.
        pressOnPromotion_ = onBoard;
        // No press point is recorded, so this press cannot itself begin a drag or a tap.
        return;
    }
    if (onBoard && inputs_.onClearAnnotations) {
        // After the click itself has been handled.
        QTimer::singleShot(0, this, [this] {
            if (auto callback = inputs_.onClearAnnotations)
                callback();
        });
    }
    pressPoint_ = point;
    pressSquare_ = squareAtWidget(point);
    gestureIsDrag_ = false;
}

void BoardView::mouseMoveEvent(QMouseEvent* event) {
    const QPointF point = event->position();
    if (rightDragStart_ && (event->buttons() & Qt::RightButton)) {
        // Off the board the last square is kept, so an arrow dragged past the edge ends where the
        // pointer left.
        if (const auto square = squareAtWidget(point))
            rightDragCurrent_ = square;
        return;
    }
    if (!pressPoint_ || !pressSquare_ || !(event->buttons() & Qt::LeftButton))
        return;
    // Once past the threshold the gesture stays a drag, even if the pointer comes back near the
    // press point.
    if (!gestureIsDrag_ && QLineF(*pressPoint_, point).length() < dragThreshold)
        return;
    gestureIsDrag_ = true;
    dragChanged(*pressSquare_, point - boardRect().topLeft());
}

void BoardView::mouseReleaseEvent(QMouseEvent* event) {
    const QPointF point = event->position();
    if (event->button() == Qt::RightButton) {
        const auto start = rightDragStart_;
        // A right click without movement reports the same square as start and end. The 0 is used
        // only without a start, and then the callback is not called.
        const chess::Square end = rightDragCurrent_.value_or(start.value_or(0));
        rightDragStart_.reset();
        rightDragCurrent_.reset();
        if (auto callback = inputs_.onAnnotationDrawn; start && callback)
            callback(*start, end, event->modifiers());
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    if (pressOnPromotion_) {
        pressOnPromotion_ = false;
        const QPointF local = point - boardRect().topLeft();
        // A release on a cell picks that piece, elsewhere on the board it cancels, and outside the
        // board it does neither.
        for (const auto& cell :
             InlinePromotionColumn::cells(*inputs_.promotionSquare, inputs_.flipped, boardSide() / 8)) {
            if (cell.rect.contains(local)) {
                if (auto callback = inputs_.onPromotionPick)
                    callback(cell.kind);
                return;
            }
        }
        if (auto callback = inputs_.onPromotionCancel; callback && boardRect().contains(point))
            callback();
        return;
    }
    if (!pressPoint_)
        return;
    // The gesture is copied and cleared before any callback runs, so a callback finds the widget
    // ready for the next press.
    const bool wasDrag = gestureIsDrag_;
    const auto square = pressSquare_;
    pressPoint_.reset();
    pressSquare_.reset();
    gestureIsDrag_ = false;
    if (wasDrag) {
        dragEnded(point - boardRect().topLeft());
        return;
    }
    // A tap reports the square that was pressed, even if the pointer slipped onto a neighbour
    // within the threshold.
    if (auto callback = inputs_.onSquareTapped; callback && square)
        callback(*square);
}

void BoardView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    staticValid_ = false;
}

void BoardView::changeEvent(QEvent* event) {
    // The palette decides between light and dark, and both that choice and the promotion outline
    // are baked into the static layer.
    if (event->type() == QEvent::PaletteChange)
        staticValid_ = false;
    QWidget::changeEvent(event);
}

} // namespace corvane
