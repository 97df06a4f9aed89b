/*
 * Checks the value semantics of BrowserPlace, its equality, hash and ordinal, and the fixed table
 * of tag colours. Places are compared in pairs and put in a QSet, so equality and hash must agree.
 * The colour test walks parallel arrays of raw values and labels in the order of the enum.
 */
#include "core/library/BrowserPlace.h"
#include "core/library/TagColor.h"

#include <QSet>
#include <gtest/gtest.h>

namespace corvane {
namespace {

TEST(BrowserPlaceTest, PositionPlacesCompareByKeyAlone) {
    const auto a = BrowserPlace::position(
        PositionQuery(QStringLiteral("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 1")));
    // The same board, side to move and castling rights as a, with counters 7 and 23 in place of 0
    // and 1.
    const auto b = BrowserPlace::position(
        PositionQuery(QStringLiteral("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 7 23")));
    const auto c = BrowserPlace::position(
        PositionQuery(QStringLiteral("rnbqkbnr/pppppppp/8/8/3P4/8/PPP1PPPP/RNBQKBNR b KQkq - 0 1")));
    EXPECT_EQ(a, b) << "the move counters are outside the key";
    EXPECT_EQ(qHash(a), qHash(b));
    EXPECT_NE(a, c);
}

TEST(BrowserPlaceTest, CaseAndPayloadBothCount) {
    const QUuid x = QUuid::createUuid();
    const QUuid y = QUuid::createUuid();
    // Listed in ordinal order, because the loop expects each place's index to be its ordinal. A
    // case added to the type has to be added here at the same position. The folder, tag and smart
    // folder share x, so only the case can tell them apart.
    const BrowserPlace places[] = {
        BrowserPlace::all(),          BrowserPlace::online(),
        BrowserPlace::library(),      BrowserPlace::libraryRoot(),
        BrowserPlace::folder(x),      BrowserPlace::tag(x),
        BrowserPlace::smartFolder(x), BrowserPlace::position(PositionQuery(QString()))};
    for (size_t i = 0; i < std::size(places); ++i) {
        EXPECT_EQ(places[i].ordinal(), int(i));
        for (size_t j = 0; j < std::size(places); ++j)
            EXPECT_EQ(places[i] == places[j], i == j) << i << " against " << j;
    }
    // Rebuilt from its text, so the ids are equal by value and not merely the same object.
    EXPECT_EQ(BrowserPlace::folder(x), BrowserPlace::folder(QUuid(x.toString())));
    EXPECT_NE(BrowserPlace::folder(x), BrowserPlace::folder(y));
    // The hash feeds the case first, so one id under two cases lands apart.
    QSet<BrowserPlace> set{BrowserPlace::folder(x), BrowserPlace::tag(x), BrowserPlace::smartFolder(x),
                           BrowserPlace::folder(x)};
    // Four insertions leave three entries, as the second folder(x) equals the first.
    EXPECT_EQ(set.size(), 3);
    EXPECT_NE(qHash(BrowserPlace::folder(x)), qHash(BrowserPlace::tag(x)));
}

TEST(TagColorTest, TenCasesWithRawValuesAndFrenchLabels) {
    const char* raws[] = {"gray", "red",  "orange", "yellow", "green",
                          "teal", "blue", "indigo", "purple", "pink"};
    const char* labels[] = {"Gris", "Rouge", "Orange", "Jaune",  "Vert",
                            "Cyan", "Bleu",  "Indigo", "Violet", "Rose"};
    // Stops the test if the size is wrong, since the loop below reads ten entries by index.
    ASSERT_EQ(TagColors::allCases.size(), 10u);
    for (size_t i = 0; i < 10; ++i) {
        const TagColor color = TagColors::allCases[i];
        // The numeric value equals the place in the table, so reordering the enum breaks this.
        EXPECT_EQ(int(color), int(i));
        EXPECT_EQ(TagColors::rawValue(color), QLatin1String(raws[i]));
        EXPECT_EQ(TagColors::label(color), QString::fromUtf8(labels[i]));
        EXPECT_EQ(TagColors::fromRaw(QLatin1String(raws[i])), color);
    }
    // Raw values match exactly, with no folding, trimming or alternative spelling. "cyan" is
    // refused too: Cyan is the label of teal, not a raw value.
    for (const char* unknown : {"", "Gray", "RED", "cyan", "grey", " blue"})
        EXPECT_FALSE(TagColors::fromRaw(QLatin1String(unknown))) << unknown;
}

} // namespace
} // namespace corvane
