/*
 * Checks what is worked out from a study's move tree: the move text, the number of variations, the
 * position a written path leads to and the preview position, and also how study entries compare.
 * Trees are built in memory from lists of SAN moves. Expected positions come from replaying moves
 * on a bare chess::Position, so they do not depend on the tree walk being tested.
 */
#include "core/studies/StudyMetadataBuilder.h"
#include "chess/San.h"
#include "core/model/GameDocument.h"
#include "core/studies/StudyEntry.h"

#include <gtest/gtest.h>

#include <memory>

using namespace corvane;

namespace {

// Lines are added from the root one after the other, so the first list becomes the main line and
// later ones branch off it.
std::unique_ptr<GameDocument> documentWith(const QList<QStringList>& lines) {
    auto document = std::make_unique<GameDocument>(chess::Position::standard(), GameTags{});
    for (const QStringList& line : lines)
        document->addMoves(line, document->root());
    return document;
}

// The moves must be legal in sequence, because the result of parseSan is dereferenced unchecked.
chess::Position after(const QStringList& sans) {
    chess::Position position = chess::Position::standard();
    for (const QString& san : sans)
        position = position.after(*chess::parseSan(position, san.toStdString()));
    return position;
}

} // namespace

TEST(StudyEntry, IdentityIsTheIdAndANewEntryHasNoOrder) {
    const QUuid id = QUuid::createUuid();
    const StudyEntry entry(id, "Sicilienne", "/s/a.pgn", QDateTime::currentDateTimeUtc(), QUuid::createUuid(),
                           {QUuid::createUuid()}, chess::Color::black);
    EXPECT_FALSE(entry.sortIndex);
    EXPECT_EQ(entry.studyColor, chess::Color::black);
    // Shares nothing but the id with the first entry and still equals it; sameFile below is the
    // reverse, with all fields alike except the id.
    const StudyEntry renamed(id, "Autre", "/s/b.pgn", QDateTime(), std::nullopt, {}, std::nullopt);
    EXPECT_EQ(entry, renamed);
    const StudyEntry sameFile(QUuid::createUuid(), "Sicilienne", "/s/a.pgn", entry.modifiedAt, entry.folderID,
                              entry.tagIDs, entry.studyColor);
    EXPECT_NE(entry, sameFile);
}

TEST(StudyMetadataBuilder, FormatMoves) {
    struct Case {
        QStringList sans;
        chess::Color side;
        int number;
        QString text;
    };
    // The number belongs to the first move. When Black starts, "5..." introduces it and the next
    // White move is 6; a White start at 12 gives 13 two plies later.
    const Case cases[] = {
        {{"e4", "e5", "Nf3"}, chess::Color::white, 1, "1. e4 e5 2. Nf3"},
        {{"Nf6", "Bg5", "e6"}, chess::Color::black, 5, "5... Nf6 6. Bg5 e6"},
        {{"Nf6"}, chess::Color::black, 5, "5... Nf6"},
        {{"d4", "d5", "c4", "e6"}, chess::Color::white, 12, "12. d4 d5 13. c4 e6"},
        {{}, chess::Color::white, 1, ""},
        {{}, chess::Color::black, 3, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StudyMetadataBuilder::formatMoves(c.sans, c.side, c.number), c.text)
            << c.text.toStdString();
}

TEST(StudyMetadataBuilder, VariationCountIsLeavesMinusOne) {
    struct Case {
        QList<QStringList> lines;
        int count;
    };
    // In the last case the lines end in Nf3, Bc4, c5 and d4: four leaves, so three variations. A
    // tree with no moves counts 0, not -1.
    const Case cases[] = {
        {{}, 0},
        {{{"e4", "e5", "Nf3"}}, 0},
        {{{"e4", "e5"}, {"e4", "c5"}}, 1},
        {{{"e4", "e5"}, {"d4", "d5"}, {"c4", "e5"}}, 2},
        // Branches at two depths add up.
        {{{"e4", "e5", "Nf3"}, {"e4", "e5", "Bc4"}, {"e4", "c5"}, {"d4"}}, 3},
    };
    for (const Case& c : cases) {
        const auto document = documentWith(c.lines);
        EXPECT_EQ(StudyMetadataBuilder::variationCount(*document->root()), c.count);
    }
}

TEST(StudyMetadataBuilder, PositionAtPathFollowsAnyLineAndRefusesWhatItCannotMatch) {
    // e4 is a side line: the path still finds it.
    const auto document = documentWith({{"c4", "c5"}, {"e4", "e5", "Nf3"}});
    const auto found = StudyMetadataBuilder::positionAtPath("1. e4 e5", *document->root());
    ASSERT_TRUE(found);
    EXPECT_EQ(*found, after({"e4", "e5"}));
    EXPECT_EQ(StudyMetadataBuilder::positionAtPath("  1.  e4   e5  2. Nf3 ", *document->root()),
              after({"e4", "e5", "Nf3"}));

    // No position comes back for a move the tree lacks (d4), numbers without a move, blank text,
    // or a token that is not a plain move in the tree, such as "e4!" or the result mark.
    for (const char* path : {"1. d4", "1. 2.", "   ", "", "1. e4!", "1. e4 e5 *", "12... 3"})
        EXPECT_FALSE(StudyMetadataBuilder::positionAtPath(path, *document->root())) << path;
}

TEST(StudyMetadataBuilder, PreviewPosition) {
    const auto empty = documentWith({});
    EXPECT_EQ(StudyMetadataBuilder::previewPosition(*empty->root(), empty->mainLine()),
              chess::Position::standard());

    // Longer than the preview, which stops after ten plies of the main line: here after 5... Be7,
    // leaving out the last four moves.
    const QStringList fourteen{"e4",  "e5",  "Nf3", "Nc6", "Bb5", "a6",  "Ba4",
                               "Nf6", "O-O", "Be7", "Re1", "b5",  "Bb3", "d6"};
    const auto longLine = documentWith({fourteen, {"d4", "d5"}});
    const auto& root = *longLine->root();
    EXPECT_EQ(StudyMetadataBuilder::previewPosition(root, longLine->mainLine()), after(fourteen.mid(0, 10)));
    // A path that matches wins over the main line, even when it leads into a side line.
    EXPECT_EQ(StudyMetadataBuilder::previewPosition(root, longLine->mainLine(), QString("1. d4 d5")),
              after({"d4", "d5"}));
    // A path that matches nothing falls back to the main line.
    EXPECT_EQ(StudyMetadataBuilder::previewPosition(root, longLine->mainLine(), QString("1. c4")),
              after(fourteen.mid(0, 10)));

    // With fewer than ten plies the preview is the end of the line.
    const auto shortLine = documentWith({{"e4", "e5", "Nf3", "Nc6"}});
    EXPECT_EQ(StudyMetadataBuilder::previewPosition(*shortLine->root(), shortLine->mainLine()),
              after({"e4", "e5", "Nf3", "Nc6"}));
}
