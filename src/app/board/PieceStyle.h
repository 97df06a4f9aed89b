#pragma once

#include "chess/Piece.h"

#include <QImage>
#include <QString>

#include <array>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

class QSvgRenderer;

namespace corvane {

class Settings;

// One piece of a set: its vector image, rasterised once per pixel size.
class PieceImage {
  public:
    explicit PieceImage(std::unique_ptr<QSvgRenderer> renderer);
    ~PieceImage();

    // The image fitted into a square of `pixels` pixels (aspect kept, centred).
    const QImage& raster(int pixels) const;
    // The same with a soft shadow below it: black at `alpha`, blurred by
    // `radius` pixels. Computed once per size.
    const QImage& shadow(int pixels, double radius) const;
    // The image over its shadow (black at 0.3, `drop` pixels down) in one
    // picture, the image's corner `blurMargin(radius)` pixels in.
    const QImage& withShadow(int pixels, double radius, int drop) const;
    // The picture `withShadow` made at the size nearest `pixels`, and that
    // size; none before the first.
    std::optional<std::pair<int, const QImage*>> nearestWithShadow(int pixels) const;

  private:
    std::unique_ptr<QSvgRenderer> renderer_;
    mutable std::unordered_map<int, QImage> rasters_;
    mutable std::unordered_map<int, QImage> shadows_;
    mutable std::unordered_map<int, QImage> sprites_;
};

// The piece sets, named by their folder under "Pieces/".
enum class PieceStyle {
    corbelin,
    alpha,
    anarcandy,
    caliente,
    celtic,
    chess7,
    chessnut,
    companion,
    hastrel,
    dubrovny,
    fantasy,
    firi,
    fresca,
    gioco,
    governor,
    icpieces,
    kosal,
    leipzig,
    maestro,
    merida,
    mpchess,
    riohacha,
    spatial,
    staunty,
    miravel,
};

namespace PieceStyleInfo {

inline constexpr auto settingsKey = "boardPieceStyle";

QString rawValue(PieceStyle style);
std::optional<PieceStyle> fromRawValue(const QString& raw);
QString displayName(PieceStyle style);
// The stored set, miravel when absent or unknown.
PieceStyle stored(const Settings& settings);
// "wP", "bK"…
QString imageFileName(chess::Color color, chess::PieceKind kind);
// The set is installed: its white pawn stands for the whole folder.
bool isAvailable(PieceStyle style);
// The installed sets, in the order they are offered.
std::vector<PieceStyle> availableStyles();

// The piece in the set (falling back to miravel's file), or null when
// neither has it. Cached for the process; a failed load is retried.
const PieceImage* pieceImage(PieceStyle style, chess::Color color, chess::PieceKind kind);
// Thumbnails of the settings' set tiles, keyed "<set id>|<file>". The cache
// is UI-thread only and lives as long as the process.
std::optional<QImage> cachedPreview(const QString& setId, const QString& file);
void storePreview(const QImage& image, const QString& setId, const QString& file);
// Reads the file of the set (miravel's white knight when the set lacks it)
// into an image of `previewPixels` square; touches no cache, so any thread
// may call it.
inline constexpr int previewPixels = 96;
std::optional<QImage> loadPreview(const QString& setId, const QString& file);

// Points the lookup at a folder holding "<set>/<file>.svg"; empty restores
// the application's resources. For tests.
void setPiecesFolderForTesting(const QString& folder);

} // namespace PieceStyleInfo

} // namespace corvane
