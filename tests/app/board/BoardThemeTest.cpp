/*
 * Checks how board themes and piece styles turn stored settings into enum values, colours,
 * textures and pictures, and what a lookup yields when a value or a file is absent. The texture
 * and pieces folders are shared by the whole process. A test that redirects one through its
 * ForTesting setter hands back an empty path before it ends, or later lookups would still read the
 * temporary folder.
 */
#include "app/board/BoardTheme.h"
#include "app/board/PieceStyle.h"

#include "core/settings/Settings.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QPainter>

namespace corvane {
namespace {

using namespace BoardThemeInfo;

TEST(BoardTheme, CasesAndRawValues) {
    QStringList raw;
    // The names are compared in order, so renaming, adding or moving a theme fails here.
    for (BoardTheme t : allCases)
        raw << rawValue(t);
    EXPECT_EQ(raw,
              QStringList({"brown", "blue", "green", "gray", "purple", "walnut", "oak", "marble", "slate"}));
    EXPECT_EQ(fromRawValue("brown"), BoardTheme::brown);
    EXPECT_FALSE(fromRawValue("Brown"));
    test::ScopedSettings scoped;
    Settings settings;
    // Matching is case-sensitive: "Brown" names no theme, and stored() answers with the default,
    // which is brown.
    settings.setValue(settingsKey, "Brown");
    EXPECT_EQ(stored(settings), BoardTheme::brown);
    settings.setValue(settingsKey, "slate");
    EXPECT_EQ(stored(settings), BoardTheme::slate);
    EXPECT_EQ(lightSquareColor(BoardTheme::brown), QColor(240, 217, 181));
    EXPECT_EQ(darkSquareColor(BoardTheme::brown), QColor(181, 136, 99));
    EXPECT_EQ(highlightColor(BoardTheme::marble), QColor(181, 204, 56));
    EXPECT_EQ(displayName(BoardTheme::oak), QString::fromUtf8("Chêne (texturé)"));
}

TEST(BoardTheme, TexturesDecodeOnceAndOnlyForTexturedThemes) {
    EXPECT_EQ(textureImage(BoardTheme::blue), nullptr);
    // The counter runs for the whole process, so only its growth is checked: 1 if walnut is
    // decoded here, 0 if an earlier test already did it.
    const int before = textureDecodeCount();
    const QImage* a = textureImage(BoardTheme::walnut);
    ASSERT_NE(a, nullptr) << "resources/Boards/board-walnut.jpg";
    EXPECT_EQ(textureImage(BoardTheme::walnut), a);
    EXPECT_LE(textureDecodeCount() - before, 1);
    for (BoardTheme t : {BoardTheme::oak, BoardTheme::marble, BoardTheme::slate})
        EXPECT_NE(textureImage(t), nullptr) << rawValue(t).toStdString();
}

TEST(BoardTheme, MissingTextureFallsBackToFlatColoursWithGrain) {
    test::TempDir empty;
    // Oak may have been decoded by an earlier test in the same process, so the redirect must also
    // drop loaded textures for the null below to hold.
    setTextureFolderForTesting(empty.path());
    EXPECT_EQ(textureImage(BoardTheme::oak), nullptr);
    QImage square(100, 100, QImage::Format_RGB32);
    square.fill(darkSquareColor(BoardTheme::oak));
    {
        // The inner scope ends the painter before the pixels are read.
        QPainter p(&square);
        paintSurfaceOverlay(p, BoardTheme::oak, QRectF(0, 0, 100, 100), false);
    }
    // 166,124,66 under black 0.1 at the leading edge, untouched where the grain is clear.
    const QColor edge = square.pixelColor(0, 50);
    // 166 × 0.9 is 149.4 and 124 × 0.9 is 111.6. At x = 18 the grain is clear, so red stays at
    // 166.
    EXPECT_NEAR(edge.red(), 166 * 0.9, 2);
    EXPECT_NEAR(edge.green(), 124 * 0.9, 2);
    EXPECT_NEAR(square.pixelColor(18, 50).red(), 166, 1);
    setTextureFolderForTesting({});
}

TEST(PieceStyle, LookupFallsBackToTheDefaultSet) {
    test::ScopedSettings scoped;
    Settings settings;
    EXPECT_EQ(PieceStyleInfo::stored(settings), PieceStyle::miravel);
    settings.setValue(PieceStyleInfo::settingsKey, "Chessnut");
    EXPECT_EQ(PieceStyleInfo::stored(settings), PieceStyle::miravel);
    settings.setValue(PieceStyleInfo::settingsKey, "alpha");
    EXPECT_EQ(PieceStyleInfo::stored(settings), PieceStyle::alpha);
    EXPECT_EQ(PieceStyleInfo::imageFileName(chess::Color::white, chess::PieceKind::pawn), "wP");
    EXPECT_EQ(PieceStyleInfo::imageFileName(chess::Color::black, chess::PieceKind::king), "bK");

    test::TempDir folder;
    QDir(folder.path()).mkpath("miravel");
    QDir(folder.path()).mkpath("alpha");
    // Only miravel receives a black queen, so the lookup for alpha can succeed only through the
    // fallback.
    QFile::copy(QStringLiteral(CORVANE_SOURCE_DIR "/resources/Pieces/miravel/bQ.svg"),
                folder.filePath("miravel/bQ.svg"));
    PieceStyleInfo::setPiecesFolderForTesting(folder.path());
    const PieceImage* queen =
        PieceStyleInfo::pieceImage(PieceStyle::alpha, chess::Color::black, chess::PieceKind::queen);
    ASSERT_NE(queen, nullptr); // from miravel
    EXPECT_EQ(PieceStyleInfo::pieceImage(PieceStyle::alpha, chess::Color::black, chess::PieceKind::queen),
              queen);
    EXPECT_EQ(PieceStyleInfo::pieceImage(PieceStyle::alpha, chess::Color::white, chess::PieceKind::queen),
              nullptr);
    // Not remembered as missing: a file that appears is found.
    QFile::copy(QStringLiteral(CORVANE_SOURCE_DIR "/resources/Pieces/miravel/wQ.svg"),
                folder.filePath("alpha/wQ.svg"));
    EXPECT_NE(PieceStyleInfo::pieceImage(PieceStyle::alpha, chess::Color::white, chess::PieceKind::queen),
              nullptr);
    EXPECT_EQ(queen->raster(40).size(), QSize(40, 40));
    PieceStyleInfo::setPiecesFolderForTesting({});
    // The temporary folder held no white pawn, so these lookups succeed only if the reset took
    // effect.
    for (auto set : {PieceStyle::miravel, PieceStyle::chessnut})
        EXPECT_NE(PieceStyleInfo::pieceImage(set, chess::Color::white, chess::PieceKind::pawn), nullptr);
}

} // namespace
} // namespace corvane
