#pragma once

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QRectF>
#include <QString>

#include <array>
#include <optional>

namespace corvane {

class Settings;

// The colour schemes of the board: five flat ones, then four that have a
// picture of the whole board among the resources ("Boards/board-<name>.jpg").
enum class BoardTheme { brown, blue, green, gray, purple, walnut, oak, marble, slate };

namespace BoardThemeInfo {

inline constexpr auto settingsKey = "tessalt.board.theme";
inline constexpr std::array<BoardTheme, 9> allCases = {
    BoardTheme::brown,  BoardTheme::blue, BoardTheme::green,  BoardTheme::gray, BoardTheme::purple,
    BoardTheme::walnut, BoardTheme::oak,  BoardTheme::marble, BoardTheme::slate};

QString rawValue(BoardTheme theme);
// Exact, case-sensitive.
std::optional<BoardTheme> fromRawValue(const QString& raw);
// The stored theme, brown when absent or unknown.
BoardTheme stored(const Settings& settings);
QString displayName(BoardTheme theme);

QColor lightSquareColor(BoardTheme theme);
QColor darkSquareColor(BoardTheme theme);
QColor highlightColor(BoardTheme theme);
bool isTextured(BoardTheme theme);

// The texture picture, decoded once per process; null for flat themes and
// when the picture cannot be read (tried again at the next call).
const QImage* textureImage(BoardTheme theme);
// The texture smoothed to a square of `pixels`, made once per size; null as
// textureImage. A smooth downscale of the full picture costs more than the
// rest of a board. UI thread only.
const QImage* scaledTextureImage(BoardTheme theme, int pixels);
// Points the lookup at another folder holding "board-<name>.jpg" files;
// empty restores the application's resources. For tests.
void setTextureFolderForTesting(const QString& folder);
// Times a texture file has been decoded, for tests.
int textureDecodeCount();

// Imitates the material over one square when the picture is missing;
// nothing for flat themes.
void paintSurfaceOverlay(QPainter& painter, BoardTheme theme, const QRectF& square, bool lightSquare);

} // namespace BoardThemeInfo

} // namespace corvane
