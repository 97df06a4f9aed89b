/*
 * Draws the selectable swatches for board themes and piece sets, and a small board that combines
 * the two. The tiles report a left click through tapped() and change their mark only when
 * setSelected() is called, so the owner stays in charge of the selection. Piece tiles take their
 * two pictures from a shared cache or, once shown, read the missing ones through an optional
 * background executor, with a spinner until both are there. The executor does the reading, while
 * the cache and the widgets are updated in tasks posted to the main thread. The painting helpers
 * at the top give both kinds of tile the same border, check mark and label.
 */
#include "app/settings/AppearanceTiles.h"

#include "app/look/Palette.h"
#include "app/look/SymbolIcons.h"
#include "app/look/Typography.h"
#include "concurrency/MainThread.h"
#include "concurrency/SerialExecutor.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTimer>

namespace corvane {

namespace {

constexpr int labelGap = 4;
// Black at an alpha of 31 out of 255, about 12 percent, so the edge shows faintly over any swatch
// colour.
const QColor unselectedBorder(0, 0, 0, 31);

// The swatch clips, fills and borders all use this path and so share a corner radius of 6.
QPainterPath rounded(const QRectF& rect) {
    QPainterPath path;
    path.addRoundedRect(rect, 6, 6);
    return path;
}

// A pen is centred on its path, so the rectangle shrinks by half the pen width to keep the stroke
// inside: 1.25 on each side for the selected 2.5 border. Without this the top edge, at y 0, would
// be cut by the widget.
void strokeBorder(QPainter& painter, const QRectF& rect, bool selected, const QColor& accent) {
    const double width = selected ? 2.5 : 1;
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(selected ? accent : unselectedBorder, width));
    painter.drawPath(rounded(rect.adjusted(width / 2, width / 2, -width / 2, -width / 2)));
}

// The white check mark on an accent disc, in the swatch's top right corner.
void drawCheck(QPainter& painter, const QRectF& swatch, double size, double inset, const QColor& accent,
               qreal ratio) {
    // With size 13 and inset 2, the disc starts 15 left of the swatch's right edge and 2 below its
    // top.
    const QRectF disc(swatch.right() - inset - size, swatch.top() + inset, size, size);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    // The white disc is 1 smaller on each side so that no white fringe shows around the rim of the
    // symbol.
    painter.drawEllipse(disc.adjusted(1, 1, -1, -1));
    painter.drawPixmap(disc.toRect(), SymbolIcons::pixmap(QStringLiteral("checkmark.circle.fill"), int(size),
                                                          accent, ratio));
}

void drawLabel(QPainter& painter, const QRectF& rect, const QString& text, double points, bool selected,
               const QWidget* widget) {
    QFont font = Typography::sized(points, QFont::Normal);
    painter.setFont(font);
    painter.setPen(selected ? Palette::accent.resolve(widget) : Palette::textSecondary.resolve(widget));
    // A name wider than the tile is cut with an ellipsis at its end instead of spilling over.
    const QString shown = QFontMetricsF(font).elidedText(text, Qt::ElideRight, rect.width());
    painter.drawText(rect, Qt::AlignHCenter | Qt::AlignTop, shown);
}

// Must use the same font as drawLabel(), because the tiles reserve their height from this value.
double labelHeight(double points) {
    return QFontMetricsF(Typography::sized(points, QFont::Normal)).height();
}

} // namespace

// Returns the top left corner of the board texture, four squares wide and two high, or nothing
// when the texture is absent or too small. The caller then paints plain squares.
std::optional<QImage> previewTexture(BoardTheme theme) {
    const QImage* texture = BoardThemeInfo::textureImage(theme);
    if (!texture || texture->isNull())
        return std::nullopt;
    // The texture is taken as a board of 8 squares across: 800 pixels give squares of 100 and a
    // crop of 400 by 200. A width below 8 divides to 0 and is refused on the next line.
    const int square = texture->width() / 8;
    if (square <= 0)
        return std::nullopt;
    QImage corner = texture->copy(0, 0, 4 * square, 2 * square);
    if (corner.isNull())
        return std::nullopt;
    // The copy keeps the pixel ratio of its source; resetting it makes one image pixel one logical
    // unit.
    corner.setDevicePixelRatio(1);
    return corner;
}

// ---- BoardThemeTile -----------------------------------------------------------------

BoardThemeTile::BoardThemeTile(BoardTheme theme, bool selected, int dim, QWidget* parent)
    : QWidget(parent), theme_(theme), selected_(selected), dim_(std::max(dim, 0)) {
    setObjectName(QStringLiteral("corvane.settings.theme.") + BoardThemeInfo::rawValue(theme));
    setFixedSize(sizeHint());
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(BoardThemeInfo::displayName(theme));
}

QSize BoardThemeTile::sizeHint() const {
    // The label height is rounded up, since a widget has a whole number of pixels and rounding
    // down would cut the text.
    return {width, swatch + labelGap + int(std::ceil(labelHeight(10)))};
}

void BoardThemeTile::setSelected(bool selected) {
    if (selected_ == selected)
        return;
    selected_ = selected;
    update();
}

void BoardThemeTile::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF box((width - swatch) / 2.0, 0, swatch, swatch);
    // The clip rounds the corners of the picture; it must be dropped again before the border and
    // the label, which lies below the swatch.
    painter.save();
    painter.setClipPath(rounded(box));
    const QImage* texture = BoardThemeInfo::textureImage(theme_);
    if (texture && !texture->isNull()) {
        // The whole board image is scaled into the swatch, unlike the combined preview, which
        // shows only a corner.
        painter.drawImage(box, *texture);
    } else if (dim_ > 0) {
        // Kept as a double so that the squares fill the swatch exactly when its size does not
        // divide evenly. A dim_ of 0 skips this branch and avoids the division.
        const double side = double(swatch) / dim_;
        for (int r = 0; r < dim_; ++r)
            for (int c = 0; c < dim_; ++c) {
                const QRectF square(box.left() + c * side, box.top() + r * side, side, side);
                // The top left square is light, as on a chess board seen from either side.
                const bool light = (r + c) % 2 == 0;
                painter.fillRect(square, light ? BoardThemeInfo::lightSquareColor(theme_)
                                               : BoardThemeInfo::darkSquareColor(theme_));
                BoardThemeInfo::paintSurfaceOverlay(painter, theme_, square, light);
            }
    }
    painter.restore();
    const QColor accent = Palette::accent.resolve(this);
    strokeBorder(painter, box, selected_, accent);
    if (selected_)
        drawCheck(painter, box, 13, 2, accent, devicePixelRatioF());
    drawLabel(painter, QRectF(0, swatch + labelGap, width, labelHeight(10) + 1),
              BoardThemeInfo::displayName(theme_), 10, selected_, this);
}

void BoardThemeTile::mouseReleaseEvent(QMouseEvent* event) {
    // Qt delivers the release to the widget that took the press, even with the pointer elsewhere.
    // The position test therefore lets the user cancel a click by dragging off the tile.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit tapped();
}

// ---- PieceStyleTile -----------------------------------------------------------------

namespace {
constexpr int pieceSwatchWidth = 96;
constexpr int pieceSwatchHeight = 56;
} // namespace

PieceStyleTile::PieceStyleTile(PieceStyle style, QColor squareColor, bool selected,
                               SerialExecutor* background, QWidget* parent)
    : QWidget(parent), style_(style), squareColor_(squareColor), selected_(selected),
      background_(background) {
    setObjectName(QStringLiteral("corvane.settings.pieces.") + PieceStyleInfo::rawValue(style));
    setFixedSize(sizeHint());
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(PieceStyleInfo::displayName(style));
    // Created stopped; load() starts it if a picture is missing. Twelve steps of 80 ms make one
    // turn in 0.96 s.
    spin_ = new QTimer(this);
    spin_->setInterval(80);
    connect(spin_, &QTimer::timeout, this, [this] {
        spinStep_ = (spinStep_ + 1) % 12;
        update();
    });
    // A hit shows at once, with no spinner.
    const QString id = PieceStyleInfo::rawValue(style_);
    king_ = PieceStyleInfo::cachedPreview(id, QStringLiteral("wK"));
    knight_ = PieceStyleInfo::cachedPreview(id, QStringLiteral("wN"));
}

QSize PieceStyleTile::sizeHint() const {
    return {width, pieceSwatchHeight + labelGap + int(std::ceil(labelHeight(9)))};
}

void PieceStyleTile::setSelected(bool selected) {
    if (selected_ == selected)
        return;
    selected_ = selected;
    update();
}

void PieceStyleTile::setSquareColor(QColor color) {
    if (squareColor_ == color)
        return;
    squareColor_ = color;
    update();
}

// Reading waits until the tile is shown, and each later showing gives a failed read another
// chance.
void PieceStyleTile::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    load();
}

void PieceStyleTile::load() {
    // loading_ prevents a second batch of reads if the tile is hidden and shown again while the
    // first is still running.
    if (hasPictures() || loading_)
        return;
    const QString id = PieceStyleInfo::rawValue(style_);
    std::vector<QString> missing;
    // The cache is asked again because it may have been filled since the constructor looked.
    for (const char* file : {"wK", "wN"}) {
        const QString name = QString::fromLatin1(file);
        if (auto hit = PieceStyleInfo::cachedPreview(id, name))
            arrive(name, *hit);
        else
            missing.push_back(name);
    }
    if (missing.empty())
        return;
    loading_ = true;
    spin_->start();
    // The reads run off the UI thread; the caches are touched only back on it.
    auto read = [id, missing, tile = QPointer<PieceStyleTile>(this)] {
        // Works on copies of the id and names and on a QPointer, because the tile may be destroyed
        // before the reads finish. The pointer is tested only inside the posted tasks, on the main
        // thread where widgets live.
        for (const QString& file : missing) {
            const std::optional<QImage> image = PieceStyleInfo::loadPreview(id, file);
            // The image is cached even when the tile is gone, so the read still serves a later
            // tile. A failed read stores nothing and reaches arrive() as a null image.
            postToMainThread([tile, id, file, image] {
                if (image)
                    PieceStyleInfo::storePreview(*image, id, file);
                if (tile)
                    tile->arrive(file, image.value_or(QImage()));
            });
        }
        // Posted after the results of all the files, and also after failures, so that load() can
        // try again.
        postToMainThread([tile] {
            if (tile)
                tile->loading_ = false;
        });
    };
    // Without an executor the files are read right here, and the calling thread waits for them.
    if (background_)
        background_->post(std::move(read));
    else
        read();
}

// Any name other than wK is stored as the knight, so callers must pass just the two names listed
// in load().
void PieceStyleTile::arrive(const QString& file, const QImage& image) {
    if (image.isNull())
        return; // left with its spinner; tried again at the next showing
    (file == QLatin1String("wK") ? king_ : knight_) = image;
    // The first of the two pictures leaves the spinner running; the second stops it and triggers
    // the repaint and the signal.
    if (hasPictures()) {
        spin_->stop();
        update();
        emit picturesArrived();
    }
}

void PieceStyleTile::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF box((width - pieceSwatchWidth) / 2.0, 0, pieceSwatchWidth, pieceSwatchHeight);
    painter.fillPath(rounded(box), squareColor_);
    if (hasPictures()) {
        const QRectF inner = box.adjusted(6, 6, -6, -6);
        // The 96 by 56 swatch leaves 84 by 44 inside its margins. The side is the smaller of 44
        // and (84 - 2) / 2 = 41, so two pictures of 41 and a gap of 2 fill the 84 exactly.
        const double side = std::min(inner.height(), (inner.width() - 2) / 2);
        const double left = inner.center().x() - side - 1;
        painter.drawImage(QRectF(left, inner.center().y() - side / 2, side, side), *king_);
        painter.drawImage(QRectF(left + side + 2, inner.center().y() - side / 2, side, side), *knight_);
    } else {
        // A small spinner: twelve spokes, the newest darkest.
        const QPointF centre = box.center();
        painter.setPen(Qt::NoPen);
        for (int i = 0; i < 12; ++i) {
            // Each spoke starts from a fresh transform; without the save and restore the rotations
            // would add up.
            painter.save();
            painter.translate(centre);
            painter.rotate(i * 30);
            // Adding 12 keeps the remainder from going negative. At step 3, spoke 3 has age 0 and
            // alpha 200, spoke 2 has age 1 and alpha 186, and spoke 4 has age 11 and alpha 46.
            const int age = (spinStep_ - i + 12) % 12;
            painter.setBrush(QColor(0, 0, 0, 200 - age * 14));
            painter.drawRoundedRect(QRectF(-1, -8, 2, 4.5), 1, 1);
            painter.restore();
        }
    }
    const QColor accent = Palette::accent.resolve(this);
    strokeBorder(painter, box, selected_, accent);
    if (selected_)
        drawCheck(painter, box, 12, 1, accent, devicePixelRatioF());
    drawLabel(painter, QRectF(0, pieceSwatchHeight + labelGap, width, labelHeight(9) + 1),
              PieceStyleInfo::displayName(style_), 9, selected_, this);
}

void PieceStyleTile::mouseReleaseEvent(QMouseEvent* event) {
    // Same rule as for the theme tiles: a release outside the tile cancels the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit tapped();
}

// ---- CombinedPreview ----------------------------------------------------------------

CombinedPreview::CombinedPreview(BoardTheme theme, PieceStyle style, double cell, Row topRow, Row bottomRow,
                                 QWidget* parent)
    : QWidget(parent), theme_(theme), style_(style), cell_(cell), top_(std::move(topRow)),
      bottom_(std::move(bottomRow)) {
    setObjectName(QStringLiteral("corvane.settings.preview"));
    // sizeHint() reads cell_, which the initializer list has already set at this point.
    setFixedSize(sizeHint());
}

QSize CombinedPreview::sizeHint() const {
    // Rounded up so that a fractional cell size does not cut the last column or row.
    return {int(std::ceil(4 * cell_)), int(std::ceil(2 * cell_))};
}

void CombinedPreview::setTheme(BoardTheme theme) {
    theme_ = theme;
    update();
}

void CombinedPreview::setPieceStyle(PieceStyle style) {
    style_ = style;
    update();
}

void CombinedPreview::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF frame(0, 0, 4 * cell_, 2 * cell_);
    painter.save();
    // Besides rounding the corners, the clip hides any piece beyond the fourth in a row.
    painter.setClipPath(rounded(frame));
    const std::optional<QImage> texture = previewTexture(theme_);
    if (texture)
        painter.drawImage(frame, *texture);
    const qreal ratio = devicePixelRatioF();
    // The raster is asked for in device pixels at the size drawn below, the cell less 3 on each
    // side: a cell of 34 at ratio 2 gives 56 pixels, which avoids a blurry rescale.
    const int piecePixels = qRound((cell_ - 6) * ratio);
    int r = 0;
    for (const Row* row : {&top_, &bottom_}) {
        for (int c = 0; c < int(row->size()); ++c) {
            const QRectF square(c * cell_, r * cell_, cell_, cell_);
            const bool light = (r + c) % 2 == 0;
            // A texture already covers the whole frame, so squares are painted one by one only
            // without it.
            if (!texture) {
                painter.fillRect(square, light ? BoardThemeInfo::lightSquareColor(theme_)
                                               : BoardThemeInfo::darkSquareColor(theme_));
                BoardThemeInfo::paintSurfaceOverlay(painter, theme_, square, light);
            }
            const auto [kind, color] = (*row)[c];
            // A piece with no image leaves its square empty.
            if (const PieceImage* piece = PieceStyleInfo::pieceImage(style_, color, kind))
                painter.drawImage(square.adjusted(3, 3, -3, -3), piece->raster(piecePixels));
        }
        ++r;
    }
    painter.restore();
    painter.setPen(QPen(unselectedBorder, 1));
    painter.setBrush(Qt::NoBrush);
    // Drawn after the clip is lifted, and moved in by half the pen width so that the one-unit line
    // stays inside the widget.
    painter.drawPath(rounded(frame.adjusted(0.5, 0.5, -0.5, -0.5)));
}

} // namespace corvane
