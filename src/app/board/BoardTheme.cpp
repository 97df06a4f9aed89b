/*
 * Gives each board theme its stored name, label, square colours and surface. stored reads the
 * setting through fromRawValue, and rawValue also forms the picture's file name, so changing a raw
 * value affects both saved settings and the texture lookup. textureImage loads and caches the full
 * picture; scaledTextureImage starts from it and keeps copies by size. Both hand out pointers into
 * static hashes, to be used before a later call can insert or clear entries. Without a picture,
 * the square colours and paintSurfaceOverlay supply the look of the squares.
 */
#include "app/board/BoardTheme.h"

#include "core/settings/Settings.h"
#include "core/storage/CoreResourceLocator.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QLinearGradient>
#include <QRadialGradient>

namespace corvane::BoardThemeInfo {

namespace {

struct Colours {
    QRgb light;
    QRgb dark;
};

constexpr QRgb amber = qRgb(245, 166, 35);
constexpr QRgb yellowGreen = qRgb(181, 204, 56);

Colours colours(BoardTheme theme) {
    switch (theme) {
    case BoardTheme::brown:
        return {qRgb(240, 217, 181), qRgb(181, 136, 99)};
    case BoardTheme::blue:
        return {qRgb(222, 227, 230), qRgb(140, 162, 173)};
    case BoardTheme::green:
        return {qRgb(238, 238, 210), qRgb(118, 150, 86)};
    case BoardTheme::gray:
        return {qRgb(220, 220, 220), qRgb(144, 144, 144)};
    case BoardTheme::purple:
        return {qRgb(232, 214, 247), qRgb(149, 115, 173)};
    case BoardTheme::walnut:
        return {qRgb(201, 165, 123), qRgb(107, 68, 35)};
    case BoardTheme::oak:
        return {qRgb(232, 207, 160), qRgb(166, 124, 66)};
    case BoardTheme::marble:
        return {qRgb(239, 239, 239), qRgb(110, 115, 120)};
    case BoardTheme::slate:
        return {qRgb(184, 194, 204), qRgb(74, 87, 100)};
    }
    return {};
}

// Empty means the application's resources; otherwise this folder alone is searched, and it becomes
// part of the cache key.
QString textureFolderOverride;
QHash<QString, QImage>& textureCache() {
    static QHash<QString, QImage> cache;
    return cache;
}
// Counts decode attempts that had a path, failed ones included.
int decodeCount = 0;

} // namespace

QString rawValue(BoardTheme theme) {
    switch (theme) {
    case BoardTheme::brown:
        return QStringLiteral("brown");
    case BoardTheme::blue:
        return QStringLiteral("blue");
    case BoardTheme::green:
        return QStringLiteral("green");
    case BoardTheme::gray:
        return QStringLiteral("gray");
    case BoardTheme::purple:
        return QStringLiteral("purple");
    case BoardTheme::walnut:
        return QStringLiteral("walnut");
    case BoardTheme::oak:
        return QStringLiteral("oak");
    case BoardTheme::marble:
        return QStringLiteral("marble");
    case BoardTheme::slate:
        return QStringLiteral("slate");
    }
    return {};
}

// Searches allCases by rawValue, so both directions share one spelling; a theme left out of that
// list would not be read back from the settings.
std::optional<BoardTheme> fromRawValue(const QString& raw) {
    for (BoardTheme theme : allCases)
        if (rawValue(theme) == raw)
            return theme;
    return std::nullopt;
}

BoardTheme stored(const Settings& settings) {
    return fromRawValue(settings.string(QLatin1String(settingsKey))).value_or(BoardTheme::brown);
}

QString displayName(BoardTheme theme) {
    const char* name = "";
    switch (theme) {
    case BoardTheme::brown:
        name = "Bois (classique)";
        break;
    case BoardTheme::blue:
        name = "Bleu";
        break;
    case BoardTheme::green:
        name = "Vert";
        break;
    case BoardTheme::gray:
        name = "Gris";
        break;
    case BoardTheme::purple:
        name = "Violet";
        break;
    case BoardTheme::walnut:
        name = "Noyer (texturé)";
        break;
    case BoardTheme::oak:
        name = "Chêne (texturé)";
        break;
    case BoardTheme::marble:
        name = "Marbre (texturé)";
        break;
    case BoardTheme::slate:
        name = "Ardoise (texturé)";
        break;
    }
    // The labels are source text for translate, which returns them unchanged when no translation
    // is installed.
    return QCoreApplication::translate("BoardTheme", name);
}

QColor lightSquareColor(BoardTheme theme) {
    return QColor(colours(theme).light);
}

QColor darkSquareColor(BoardTheme theme) {
    return QColor(colours(theme).dark);
}

// Green takes the default, so it shares amber with brown, purple, walnut and oak.
QColor highlightColor(BoardTheme theme) {
    switch (theme) {
    case BoardTheme::blue:
    case BoardTheme::gray:
    case BoardTheme::marble:
    case BoardTheme::slate:
        return QColor(yellowGreen);
    default:
        return QColor(amber);
    }
}

bool isTextured(BoardTheme theme) {
    return theme == BoardTheme::walnut || theme == BoardTheme::oak || theme == BoardTheme::marble ||
           theme == BoardTheme::slate;
}

const QImage* textureImage(BoardTheme theme) {
    if (!isTextured(theme))
        return nullptr;
    const QString name = QStringLiteral("board-") + rawValue(theme);
    auto& cache = textureCache();
    // The folder is part of the key, so a picture loaded from one folder is not returned after a
    // switch to another. With no override, walnut is kept under "|board-walnut".
    const QString key = textureFolderOverride + QLatin1Char('|') + name;
    if (auto it = cache.constFind(key); it != cache.cend())
        return &*it;
    std::optional<QString> path;
    // An override does not fall back to the resources: a file absent from that folder leaves path
    // empty and the result null.
    if (!textureFolderOverride.isEmpty()) {
        const QString candidate = QDir(textureFolderOverride).filePath(name + QStringLiteral(".jpg"));
        if (QFileInfo(candidate).isFile())
            path = candidate;
    } else {
        path = CoreResourceLocator::required(QStringLiteral("Boards/") + name, QStringLiteral("jpg"));
    }
    if (!path)
        return nullptr;
    QImage image(*path);
    ++decodeCount;
    if (image.isNull())
        return nullptr;
    // RGB32 is also the format of the images BoardView draws this into, so no conversion is needed
    // there.
    return &*cache.insert(key, image.convertToFormat(QImage::Format_RGB32));
}

const QImage* scaledTextureImage(BoardTheme theme, int pixels) {
    const QImage* texture = textureImage(theme);
    if (!texture)
        return nullptr;
    // A report page draws dozens of boards at one size.
    static QHash<QPair<qint64, int>, QImage> scaled;
    // cacheKey identifies the picture's contents, so walnut and oak at 480 pixels, or one theme
    // from two folders, get separate entries.
    const QPair<qint64, int> key(texture->cacheKey(), pixels);
    if (auto it = scaled.constFind(key); it != scaled.cend())
        return &*it;
    // Checked before the insert: the hash can reach 17 entries, and the next new size empties it
    // and starts again at one. Pointers returned before that no longer hold.
    if (scaled.size() > 16)
        scaled.clear();
    return &*scaled.insert(key,
                           texture->scaled(pixels, pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}

void setTextureFolderForTesting(const QString& folder) {
    textureFolderOverride = folder;
}

int textureDecodeCount() {
    return decodeCount;
}

void paintSurfaceOverlay(QPainter& painter, BoardTheme theme, const QRectF& square, bool lightSquare) {
    const auto black = [](double a) { return QColor::fromRgbF(0, 0, 0, static_cast<float>(a)); };
    const QColor clear(0, 0, 0, 0);
    switch (theme) {
    case BoardTheme::walnut:
    case BoardTheme::oak: {
        // The streaks on dark squares have about 2.5 times the alpha of those on light ones, as
        // black shows less there.
        const double a1 = lightSquare ? 0.04 : 0.1;
        const double a2 = lightSquare ? 0.03 : 0.08;
        const double a3 = lightSquare ? 0.05 : 0.12;
        QLinearGradient grain(square.topLeft(), square.topRight());
        grain.setColorAt(0, black(a1));
        grain.setColorAt(0.18, clear);
        grain.setColorAt(0.36, black(a2));
        grain.setColorAt(0.55, clear);
        grain.setColorAt(0.72, black(a3));
        grain.setColorAt(1, clear);
        painter.fillRect(square, grain);
        break;
    }
    case BoardTheme::marble: {
        QLinearGradient sheen(square.topLeft(), square.bottomRight());
        sheen.setColorAt(0, QColor::fromRgbF(1, 1, 1, 0.2f));
        sheen.setColorAt(0.45, clear);
        sheen.setColorAt(0.55, black(0.08));
        sheen.setColorAt(1, clear);
        painter.fillRect(square, sheen);
        break;
    }
    case BoardTheme::slate: {
        // The radius is 50 units whatever the square's size. In a square of 60 the corners lie
        // about 42.4 from the centre, so they get some 85% of the outer alpha.
        QRadialGradient vignette(square.center(), 50);
        vignette.setColorAt(0, clear);
        vignette.setColorAt(1, black(lightSquare ? 0.06 : 0.1));
        painter.fillRect(square, vignette);
        break;
    }
    default:
        break;
    }
}

} // namespace corvane::BoardThemeInfo
