/*
 * Pins how counts and sizes read in French: the noun stays singular for 0 and 1, thousands are
 * split by U+202F, the narrow no-break space, and the decimal mark is a comma.
 */
#include "core/util/CountText.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

TEST(CountText, AgreesInNumberAsFrenchDoes) {
    const struct {
        qint64 count;
        const char* text;
    } cases[] = {
        {0, "0 partie analysée"},
        {1, "1 partie analysée"},
        {2, "2 parties analysées"},
        {999, "999 parties analysées"},
        {1000, "1\u202F000 parties analysées"},
        {1234567, "1\u202F234\u202F567 parties analysées"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(countText(c.count, u"partie analysée", u"parties analysées"), QString::fromUtf8(c.text))
            << c.count;
    EXPECT_EQ(countText(1, u"coup", u"coups"), "1 coup");
    EXPECT_EQ(groupedNumber(-12000), QStringLiteral("-12\u202F000"));
}

TEST(DataSizeText, DecimalUnitsInFrench) {
    EXPECT_EQ(dataSizeText(1), "1 octet");
    EXPECT_EQ(dataSizeText(999), "999 octets");
    EXPECT_EQ(dataSizeText(1000), "1,0 ko");
    // Rounding can move the unit up: 999.96 ko to one decimal would read 1000,0 ko, so the text
    // becomes 1,0 Mo.
    EXPECT_EQ(dataSizeText(999960), "1,0 Mo");
    EXPECT_EQ(dataSizeText(104857601), "104,9 Mo");
    EXPECT_EQ(dataSizeText(1073741824), "1,1 Go");
    EXPECT_EQ(dataSizeText(2500000000), "2,5 Go");
}

} // namespace
} // namespace corvane
