/*
 * Finds the SVG file of a chess piece in a chosen set and turns it into images, keeping the
 * results for later calls. pieceImage looks a file up through locate, falls back to the miravel
 * set, and hands out a PieceImage that renders sizes on demand: withShadow builds on shadow, which
 * builds on raster. Thumbnails take a separate path, where loadPreview reads and renders without a
 * cache and the caller keeps the result with storePreview. A folder override, shared by the
 * lookups, replaces the application's resources.
 */
#include "app/board/PieceStyle.h"

#include "app/board/ImageBlur.h"
#include "core/settings/Settings.h"
#include "core/storage/CoreResourceLocator.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdlib>
#include <map>

namespace corvane {

PieceImage::PieceImage(std::unique_ptr<QSvgRenderer> renderer) : renderer_(std::move(renderer)) {}
// Defined here, where QSvgRenderer is a complete type: the header only declares it, and unique_ptr
// needs the full type to delete it.
PieceImage::~PieceImage() = default;

// Returned references live as long as this object, because unordered_map does not move its
// elements on a rehash and nothing here erases any. The const methods fill mutable maps without a
// lock, so one PieceImage must not be used from two threads at once.
const QImage& PieceImage::raster(int pixels) const {
    auto it = rasters_.find(pixels);
    if (it != rasters_.end())
        return it->second;
    // A QImage of zero size is null and cannot be painted on, so the side is at least 1.
    QImage image(std::max(pixels, 1), std::max(pixels, 1), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QSizeF size = renderer_->defaultSize();
    if (size.isEmpty())
        size = QSizeF(45, 45);
    // Keeps the aspect: a 45 × 90 drawing at 100 pixels becomes 50 × 100 and is centred by
    // starting at x = 25.
    size.scale(pixels, pixels, Qt::KeepAspectRatio);
    renderer_->render(&painter, QRectF((pixels - size.width()) / 2, (pixels - size.height()) / 2,
                                       size.width(), size.height()));
    painter.end();
    return rasters_.emplace(pixels, std::move(image)).first->second;
}

// The cache key is the size alone, so a given size must come with the same radius each time, here
// and in withShadow, where drop must match too.
const QImage& PieceImage::shadow(int pixels, double radius) const {
    auto it = shadows_.find(pixels);
    if (it != shadows_.end())
        return it->second;
    return shadows_.emplace(pixels, blurredSilhouette(raster(pixels), radius)).first->second;
}

const QImage& PieceImage::withShadow(int pixels, double radius, int drop) const {
    auto it = sprites_.find(pixels);
    if (it != sprites_.end())
        return it->second;
    const QImage& blurred = shadow(pixels, radius);
    const int margin = blurMargin(radius);
    // The canvas grows by drop at the bottom, so the shifted shadow is not cut off.
    QImage sprite(blurred.width(), blurred.height() + drop, QImage::Format_ARGB32_Premultiplied);
    sprite.fill(Qt::transparent);
    QPainter painter(&sprite);
    painter.setOpacity(0.3);
    painter.drawImage(0, drop, blurred);
    painter.setOpacity(1);
    painter.drawImage(margin, margin, raster(pixels));
    painter.end();
    return sprites_.emplace(pixels, std::move(sprite)).first->second;
}

std::optional<std::pair<int, const QImage*>> PieceImage::nearestWithShadow(int pixels) const {
    std::optional<std::pair<int, const QImage*>> nearest;
    for (const auto& [size, sprite] : sprites_) {
        // With 40 and 64 cached, a request for 50 compares the distances 10 and 14 and picks 40.
        // On a tie the first one met stays, and the map's order is unspecified.
        if (!nearest || std::abs(size - pixels) < std::abs(nearest->first - pixels))
            nearest = std::pair<int, const QImage*>(size, &sprite);
    }
    return nearest;
}

namespace PieceStyleInfo {

namespace {

struct Entry {
    PieceStyle style;
    const char* raw;
    const char* name;
};

// rawValue and displayName index this table by the enum's value, so the rows must keep the order
// of PieceStyle: alpha has the value 1 and sits in the second row. availableStyles follows the
// same order.
constexpr Entry entries[] = {
    {PieceStyle::corbelin, "corbelin", "Corbelin (classique)"},
    {PieceStyle::alpha, "alpha", "Alpha"},
    {PieceStyle::anarcandy, "anarcandy", "Anarcandy"},
    {PieceStyle::caliente, "caliente", "Caliente"},
    {PieceStyle::celtic, "celtic", "Celtic"},
    {PieceStyle::chess7, "chess7", "Chess7"},
    {PieceStyle::chessnut, "chessnut", "Chessnut"},
    {PieceStyle::companion, "companion", "Companion"},
    {PieceStyle::hastrel, "hastrel", "Hastrel"},
    {PieceStyle::dubrovny, "dubrovny", "Dubrovny"},
    {PieceStyle::fantasy, "fantasy", "Fantasy"},
    {PieceStyle::firi, "firi", "Firi"},
    {PieceStyle::fresca, "fresca", "Fresca"},
    {PieceStyle::gioco, "gioco", "Gioco"},
    {PieceStyle::governor, "governor", "Governor"},
    {PieceStyle::icpieces, "icpieces", "IC Pieces"},
    {PieceStyle::kosal, "kosal", "Kosal"},
    {PieceStyle::leipzig, "leipzig", "Leipzig"},
    {PieceStyle::maestro, "maestro", "Maestro"},
    {PieceStyle::merida, "merida", "Merida"},
    {PieceStyle::mpchess, "mpchess", "MP Chess"},
    {PieceStyle::riohacha, "riohacha", "Riohacha"},
    {PieceStyle::spatial, "spatial", "Spatial"},
    {PieceStyle::staunty, "staunty", "Staunty"},
    {PieceStyle::miravel, "miravel", "Miravel"},
};

QString piecesFolderOverride;

std::map<QString, QImage>& previewCache() {
    static std::map<QString, QImage> cache;
    return cache;
}

QString previewKey(const QString& setId, const QString& file) {
    return setId + QLatin1Char('|') + file;
}

// The picture fitted into a square, aspect kept and centred.
std::optional<QImage> rasterise(const QString& path, int pixels) {
    // The renderer is local to the call and nothing is cached, which lets loadPreview work off the
    // UI thread.
    QSvgRenderer renderer(path);
    if (!renderer.isValid())
        return std::nullopt;
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QSizeF size = renderer.defaultSize();
    if (size.isEmpty())
        size = QSizeF(45, 45);
    size.scale(pixels, pixels, Qt::KeepAspectRatio);
    renderer.render(&painter, QRectF((pixels - size.width()) / 2, (pixels - size.height()) / 2, size.width(),
                                     size.height()));
    painter.end();
    return image;
}

std::map<QString, std::unique_ptr<PieceImage>>& imageCache() {
    static std::map<QString, std::unique_ptr<PieceImage>> cache;
    return cache;
}

// `required`: the file is the last one tried, which an install must hold.
std::optional<QString> locate(const QString& set, const QString& file, bool required = false) {
    if (piecesFolderOverride.isEmpty()) {
        const QString name = QStringLiteral("Pieces/%1/%2").arg(set, file);
        return required ? CoreResourceLocator::required(name, QStringLiteral("svg"))
                        : CoreResourceLocator::url(name, QStringLiteral("svg"));
    }
    const QString path = QDir(piecesFolderOverride).filePath(QStringLiteral("%1/%2.svg").arg(set, file));
    if (QFileInfo(path).isFile())
        return path;
    // Reports the gap but still returns none, so callers must handle an empty result even for a
    // required file.
    if (required)
        CoreResourceLocator::reportMissing(QStringLiteral("Pieces/%1/%2.svg").arg(set, file));
    return std::nullopt;
}

} // namespace

QString rawValue(PieceStyle style) {
    return QString::fromLatin1(entries[static_cast<int>(style)].raw);
}

std::optional<PieceStyle> fromRawValue(const QString& raw) {
    for (const Entry& e : entries)
        if (raw == QLatin1String(e.raw))
            return e.style;
    return std::nullopt;
}

QString displayName(PieceStyle style) {
    return QString::fromUtf8(entries[static_cast<int>(style)].name);
}

PieceStyle stored(const Settings& settings) {
    return fromRawValue(settings.string(QLatin1String(settingsKey))).value_or(PieceStyle::miravel);
}

QString imageFileName(chess::Color color, chess::PieceKind kind) {
    return QString(QLatin1Char(color == chess::Color::white ? 'w' : 'b')) +
           QLatin1Char(chess::pieceLetter(kind));
}

bool isAvailable(PieceStyle style) {
    return locate(rawValue(style), QStringLiteral("wP")).has_value();
}

std::vector<PieceStyle> availableStyles() {
    std::vector<PieceStyle> styles;
    for (const Entry& e : entries)
        if (isAvailable(e.style))
            styles.push_back(e.style);
    return styles;
}

std::optional<QImage> cachedPreview(const QString& setId, const QString& file) {
    auto& cache = previewCache();
    if (auto it = cache.find(previewKey(setId, file)); it != cache.end())
        return it->second;
    return std::nullopt;
}

void storePreview(const QImage& image, const QString& setId, const QString& file) {
    previewCache()[previewKey(setId, file)] = image;
}

std::optional<QImage> loadPreview(const QString& setId, const QString& file) {
    auto path = locate(setId, file);
    // The fallback is the white knight whatever file was asked for, whereas pieceImage falls back
    // to the same piece.
    if (!path)
        path = locate(QStringLiteral("miravel"), QStringLiteral("wN"));
    if (!path)
        return std::nullopt;
    return rasterise(*path, previewPixels);
}

const PieceImage* pieceImage(PieceStyle style, chess::Color color, chess::PieceKind kind) {
    const QString set = rawValue(style);
    const QString file = imageFileName(color, kind);
    // The folder is part of the key, so images loaded under an override do not answer for the
    // application's resources.
    const QString key = piecesFolderOverride + QLatin1Char('|') + set + QLatin1Char('/') + file;
    auto& cache = imageCache();
    if (auto it = cache.find(key); it != cache.end())
        return it->second.get();
    auto path = locate(set, file);
    // Only a missing file leads to miravel; a file that is found but is not valid SVG gives null
    // below.
    if (!path)
        path = locate(QStringLiteral("miravel"), file, true);
    if (!path)
        return nullptr;
    auto renderer = std::make_unique<QSvgRenderer>(*path);
    if (!renderer->isValid())
        return nullptr;
    // Stored under the requested set even when miravel's file was used. The map owns the image and
    // nothing removes it, so the pointer stays valid for the rest of the process.
    return cache.emplace(key, std::make_unique<PieceImage>(std::move(renderer))).first->second.get();
}

void setPiecesFolderForTesting(const QString& folder) {
    piecesFolderOverride = folder;
}

} // namespace PieceStyleInfo

} // namespace corvane
