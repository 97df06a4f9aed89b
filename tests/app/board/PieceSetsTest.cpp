/*
 * Checks which piece sets are offered, how previews are loaded and cached, and how lookups fall
 * back to the miravel set. Each test points the lookups at an empty temporary folder through
 * PieceFolder, then copies shipped miravel pictures into it under the names its case needs. The
 * folder setting is shared, so two PieceFolder objects must not be alive at once.
 */
#include "app/board/PieceStyle.h"

#include "support/PGNFixtures.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

namespace corvane {
namespace {

using namespace PieceStyleInfo;

QString shipped(const QString& file) {
    return QStringLiteral(CORVANE_SOURCE_DIR "/resources/Pieces/miravel/") + file + QStringLiteral(".svg");
}

// A pieces folder the lookups are pointed at for the life of the fixture.
class PieceFolder {
  public:
    PieceFolder() { setPiecesFolderForTesting(dir_.path()); }
    // The body runs before dir_ is destroyed, so the lookups are turned away from the folder
    // first.
    ~PieceFolder() { setPiecesFolderForTesting({}); }
    // Giving from stores a picture under another name: add("alpha", "wK", "bK") makes alpha's
    // white king look like the black one, so a test can tell which file was read. QFile::copy does
    // not overwrite, so a second add of the same file keeps the first.
    void add(const QString& set, const QString& file, const QString& from = {}) {
        QDir(dir_.path()).mkpath(set);
        QFile::copy(shipped(from.isEmpty() ? file : from), dir_.filePath(set + u'/' + file + ".svg"));
    }

    QString path() const { return dir_.path(); }

  private:
    test::TempDir dir_;
};

TEST(PieceSets, OnlySetsWithTheirWhitePawnAreOfferedInTableOrder) {
    {
        PieceFolder folder;
        for (const char* file : {"wK", "wN", "bP", "bQ"})
            folder.add("alpha", file);
        folder.add("staunty", "wP");
        EXPECT_FALSE(isAvailable(PieceStyle::alpha)) << "other files do not stand for the pawn";
        EXPECT_EQ(availableStyles(), std::vector<PieceStyle>{PieceStyle::staunty});

        // Relies on miravel being the last enumerator, as a style placed after it would not get
        // its pawn.
        for (int i = 0; i <= static_cast<int>(PieceStyle::miravel); ++i)
            folder.add(rawValue(static_cast<PieceStyle>(i)), "wP");
        const auto all = availableStyles();
        ASSERT_EQ(all.size(), 25u);
        EXPECT_EQ(all.front(), PieceStyle::corbelin);
        EXPECT_EQ(all[6], PieceStyle::chessnut);
        EXPECT_EQ(all.back(), PieceStyle::miravel);
    }
    // The fixture is gone, so the default pieces folder decides again.
    EXPECT_EQ(availableStyles(), (std::vector<PieceStyle>{PieceStyle::chessnut, PieceStyle::miravel}));
}

TEST(PieceSets, PreviewsFallBackToTheDefaultKnightAndOnlyTheCallerCachesThem) {
    PieceFolder folder;
    folder.add("miravel", "wN");
    folder.add("alpha", "wK", "bK");

    const auto knight = loadPreview("miravel", "wN");
    ASSERT_TRUE(knight);
    EXPECT_EQ(knight->size(), QSize(previewPixels, previewPixels));
    // Asked for a king the set lacks: the default knight, whatever was asked.
    EXPECT_EQ(loadPreview("x", "wK"), knight);
    EXPECT_EQ(loadPreview("alpha", "wQ"), knight);
    const auto blackKing = loadPreview("alpha", "wK");
    ASSERT_TRUE(blackKing);
    EXPECT_NE(*blackKing, *knight);
    // loadPreview() stores nothing itself; only storePreview() fills the cache, under set and file
    // name together.
    EXPECT_FALSE(cachedPreview("x", "wK"));
    EXPECT_FALSE(cachedPreview("alpha", "wK"));

    storePreview(*blackKing, "alpha", "wK");
    EXPECT_EQ(cachedPreview("alpha", "wK"), blackKing);
    EXPECT_FALSE(cachedPreview("alpha", "wN"));
    storePreview(*knight, "alpha", "wK");
    EXPECT_EQ(cachedPreview("alpha", "wK"), knight) << "a later store replaces the image";
}

TEST(PieceSets, NothingReadableGivesNoPreview) {
    PieceFolder folder;
    EXPECT_FALSE(loadPreview("alpha", "wK"));
    folder.add("miravel", "wN", "wP");
    EXPECT_TRUE(loadPreview("alpha", "wK")) << "found once the fallback exists";
    QDir(folder.path()).mkpath("alpha");
    // The file exists, so the knight does not replace it even though its contents cannot be
    // parsed.
    test::writeTextFile(folder.path() + "/alpha/wK.svg", "<svg");
    EXPECT_FALSE(loadPreview("alpha", "wK")) << "an unreadable file of the set gives nothing";
}

TEST(PieceSets, AFileInNeitherFolderIsLookedUpAgainAtTheNextCall) {
    PieceFolder folder;
    EXPECT_EQ(pieceImage(PieceStyle::fresca, chess::Color::black, chess::PieceKind::bishop), nullptr);
    folder.add("miravel", "bB");
    // The null result above was not kept, so the miravel bishop is found now.
    const PieceImage* bishop = pieceImage(PieceStyle::fresca, chess::Color::black, chess::PieceKind::bishop);
    ASSERT_NE(bishop, nullptr);
    // Cached under the chosen set: a file of its own that appears later is not read.
    folder.add("fresca", "bB", "wB");
    EXPECT_EQ(pieceImage(PieceStyle::fresca, chess::Color::black, chess::PieceKind::bishop), bishop);
}

} // namespace
} // namespace corvane
