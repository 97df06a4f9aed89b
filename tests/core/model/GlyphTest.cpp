/*
 * Pins down the fixed tables that turn move annotations into codes, symbols, labels and stored
 * names, and the two mappings between NAG and MoveClassification. Lookups from outside values
 * return an optional, so bad input is checked as an empty result. The two mappings are checked
 * separately because they are not inverses: several classifications have no glyph, and one glyph
 * serves two of them.
 */
#include "core/model/MoveClassification.h"
#include "core/model/NAG.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

// Valid codes run from 1 to 6. Zero, seven and a negative value probe both edges of that range,
// and the loop then covers the codes not spelled out here.
TEST(NAG, NumericCodesRoundTripAndRejectOutOfRange) {
    using namespace NAGInfo;
    EXPECT_EQ(fromNumericCode(1), NAG::good);
    EXPECT_EQ(fromNumericCode(6), NAG::dubious);
    EXPECT_FALSE(fromNumericCode(0));
    EXPECT_FALSE(fromNumericCode(7));
    EXPECT_FALSE(fromNumericCode(-1));
    for (NAG n : allCases)
        EXPECT_EQ(fromNumericCode(numericCode(n)), n);
}

// At most one glyph is taken from the end, and two-character glyphs are tried before single ones.
// Thus "e4!!" gives brilliant rather than good with "e4!" left over, while "e4!!!" loses its last
// two characters and keeps "e4!" as text.
TEST(NAG, SplitSuffixTakesOneGlyphLongestFirst) {
    using namespace NAGInfo;
    struct Case {
        const char* in;
        std::optional<NAG> nag;
        const char* rest;
    };
    const Case cases[] = {
        {"Nf3!?", NAG::interesting, "Nf3"},
        {"e4?!", NAG::dubious, "e4"},
        {"e4!!", NAG::brilliant, "e4"},
        {"e4!", NAG::good, "e4"},
        {"e4", std::nullopt, "e4"},
        {"Qxf7??", NAG::blunder, "Qxf7"},
        {"e4?", NAG::mistake, "e4"},
        {"e4!!!", NAG::brilliant, "e4!"},
        {"", std::nullopt, ""},
    };
    for (const Case& c : cases) {
        SuffixSplit s = splitSuffix(QString::fromLatin1(c.in));
        EXPECT_EQ(s.nag, c.nag) << c.in;
        EXPECT_EQ(s.text, QString::fromLatin1(c.rest)) << c.in;
    }
}

TEST(NAG, PropertiesAndRawValues) {
    using namespace NAGInfo;
    EXPECT_EQ(symbol(NAG::interesting), "!?");
    EXPECT_EQ(label(NAG::interesting), QString::fromUtf8("Intéressant (!?)"));
    EXPECT_EQ(label(NAG::good), "Bon coup (!)");
    // The conversion to a classification is partial: interesting has no counterpart, while good
    // becomes excellent, not the classification that shares its name.
    EXPECT_FALSE(classification(NAG::interesting));
    EXPECT_EQ(classification(NAG::good), MoveClassification::excellent);
    EXPECT_EQ(classification(NAG::dubious), MoveClassification::inaccuracy);
    EXPECT_EQ(fromRawValue("blunder"), NAG::blunder);
    // Raw values are matched with their case, so a capital letter makes the lookup fail.
    EXPECT_FALSE(fromRawValue("Good"));
    EXPECT_EQ(rawValue(NAG::dubious), "dubious");
}

TEST(MoveClassification, RawValuesLabelsAndGlyphs) {
    using namespace MoveClassificationInfo;
    // Must stop the test on a mismatch, because the loop below indexes the eleven entries of raws
    // by the size of allCases.
    ASSERT_EQ(allCases.size(), 11u);
    // The order matters: entry i is compared with allCases[i], so reordering the enum's list means
    // reordering this one.
    const char* raws[] = {"brilliant",  "excellent", "book",   "best",    "great", "good",
                          "inaccuracy", "mistake",   "missed", "blunder", "forced"};
    for (size_t i = 0; i < allCases.size(); ++i) {
        EXPECT_EQ(rawValue(allCases[i]), raws[i]);
        EXPECT_EQ(fromRawValue(raws[i]), allCases[i]);
    }
    EXPECT_FALSE(fromRawValue("Brilliant"));
    EXPECT_FALSE(fromRawValue("superb"));

    EXPECT_EQ(label(MoveClassification::inaccuracy), QString::fromUtf8("Imprécision"));
    EXPECT_EQ(localizedLabel(MoveClassification::book), QString::fromUtf8("Théorique"));
    EXPECT_EQ(symbol(MoveClassification::brilliant), QString(QChar(0x203C)));
    EXPECT_EQ(compactGlyph(MoveClassification::book), QString(QChar(0x2261)));
    EXPECT_EQ(compactGlyph(MoveClassification::best), "");
    EXPECT_EQ(sfSymbolName(MoveClassification::missed), "xmark.circle.fill");
    EXPECT_FALSE(sfSymbolName(MoveClassification::blunder));

    // Missed and mistake share one glyph, so a classification cannot be recovered from its glyph
    // alone.
    EXPECT_EQ(glyph(MoveClassification::brilliant), NAG::brilliant);
    EXPECT_EQ(glyph(MoveClassification::excellent), NAG::good);
    EXPECT_EQ(glyph(MoveClassification::inaccuracy), NAG::dubious);
    EXPECT_EQ(glyph(MoveClassification::mistake), NAG::mistake);
    EXPECT_EQ(glyph(MoveClassification::missed), NAG::mistake);
    EXPECT_EQ(glyph(MoveClassification::blunder), NAG::blunder);
    for (auto c : {MoveClassification::book, MoveClassification::best, MoveClassification::great,
                   MoveClassification::good, MoveClassification::forced})
        EXPECT_FALSE(glyph(c));

    int errors = 0;
    // Adds one for each classification that counts as an error; the total catches a change to the
    // set even for members not named here.
    for (auto c : allCases)
        errors += isError(c);
    EXPECT_EQ(errors, 4);
    EXPECT_TRUE(isError(MoveClassification::missed));
}

} // namespace
} // namespace corvane
