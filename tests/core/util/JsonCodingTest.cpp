/*
 * Checks the helpers that carry values between Qt types and JSON, in both directions. Readers are
 * strict: a value of the wrong type or out of range is refused rather than converted. The optional
 * readers return whether the field was acceptable and put the value in an out parameter, so true
 * with an empty result means absent, while the required ones return an optional that is empty on
 * refusal. Writers skip absent values, and a broken array is read element by element with a count
 * of what was lost.
 */
#include "core/util/JsonCoding.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace corvane;

// Required and optional fields rest on the same integer check.
TEST(JsonCoding, IntegerFieldsAcceptWholeNumbersOnly) {
    struct Case {
        const char* name;
        QJsonValue value;
        std::optional<std::int64_t> expected; // nothing = refused
    };
    // The lowest 64-bit value is -2^63, a power of two that a double holds exactly, so it survives
    // the trip; 1e19 is whole but above 2^63 - 1, about 9.22e18. Text and bool are refused even
    // where a conversion would be obvious.
    const Case cases[] = {
        {"whole", QJsonValue(42), 42},
        {"whole written as double", QJsonValue(42.0), 42},
        {"negative", QJsonValue(-7), -7},
        {"lowest 64-bit", QJsonValue(double(std::numeric_limits<qint64>::min())),
         std::numeric_limits<qint64>::min()},
        {"fraction", QJsonValue(2.5), std::nullopt},
        {"beyond 64 bits", QJsonValue(1e19), std::nullopt},
        {"text", QJsonValue(QStringLiteral("5")), std::nullopt},
        {"bool", QJsonValue(true), std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(json::integerValue<std::int64_t>(c.value), c.expected) << c.name;
        // Fresh for each case, so a value left from the previous one cannot pass for this one's
        // result.
        std::optional<std::int64_t> out;
        EXPECT_EQ(json::optionalInt64(QJsonObject{{"n", c.value}}, QStringLiteral("n"), out),
                  c.expected.has_value())
            << c.name;
        EXPECT_EQ(out, c.expected) << c.name;
        EXPECT_EQ(json::requiredInt64(QJsonObject{{"n", c.value}}, QStringLiteral("n")), c.expected)
            << c.name;
    }
    std::optional<int> small;
    // One above the largest 32-bit int, 2147483647: whole, and fine as 64 bits, yet refused here
    // instead of wrapping round.
    EXPECT_FALSE(json::optionalInt(QJsonObject{{"n", 2147483648.0}}, QStringLiteral("n"), small));
    EXPECT_TRUE(json::optionalInt(QJsonObject{{"n", QJsonValue::Null}}, QStringLiteral("n"), small));
    EXPECT_FALSE(small);
}

TEST(JsonCoding, DatesCountFrom2001AndUuidsAreUpperCase) {
    const QDateTime reference = QDateTime::fromString(QStringLiteral("2001-01-01T00:00:00Z"), Qt::ISODate);
    EXPECT_EQ(json::secondsSinceReferenceDate(reference), 0.0);
    // Fractions of a second count: 86400.25 is one day and 250 ms after the reference, hence
    // 86400250 ms.
    EXPECT_EQ(json::dateFromReferenceSeconds(86400.25), reference.addMSecs(86400250));
    EXPECT_EQ(json::referenceDateOffsetSeconds, reference.toSecsSinceEpoch());

    const QUuid id = QUuid::fromString(QStringLiteral("{3f2504e0-4f89-11d3-9a0c-0305e82c3301}"));
    EXPECT_EQ(json::uuidText(id), QStringLiteral("3F2504E0-4F89-11D3-9A0C-0305E82C3301"));
    EXPECT_EQ(json::uuidValue(QStringLiteral("3f2504e0-4f89-11d3-9a0c-0305e82c3301")), id);
    // Only the bare form is read, in either letter case: braces are refused although QUuid itself
    // accepts them, and so is the non-hex final G.
    EXPECT_FALSE(json::uuidValue(QStringLiteral("{3F2504E0-4F89-11D3-9A0C-0305E82C3301}")));
    EXPECT_FALSE(json::uuidValue(QStringLiteral("3F2504E0-4F89-11D3-9A0C-0305E82C330G")));
    // The all-zero id is a value like others: it comes back as a filled optional, and an empty one
    // would not compare equal.
    EXPECT_EQ(json::uuidValue(json::uuidText(QUuid())), QUuid());
}

// Plain addresses take a shorter way than Qt's formatting; every other shape
// must still read exactly as Qt writes it, or games lose their identity.
TEST(JsonCoding, UrlTextIsTheFullyEncodedForm) {
    // Shapes that differ in what encoding must do: upper-case scheme or host, user info, port,
    // empty query, non-ASCII host or path, escapes already present, spaces, IP hosts and addresses
    // without a host.
    const char* const addresses[] = {
        "https://lichess.org/AbCd1234",
        "HTTPS://LiChess.ORG/AbC",
        "https://lichess.org",
        "https://lichess.org/",
        "https://www.chess.com/game/live/1",
        "https://user@lichess.org/a",
        "https://u:p@lichess.org/a",
        "https://lichess.org:8080/a",
        "https://lichess.org/a?b=1",
        "https://lichess.org/a#x",
        "https://lichess.org/a?",
        "https://bücher.de/a",
        "https://lichess.org/é",
        "https://lichess.org/a%20b",
        "https://lichess.org/%41",
        "https://lichess.org/a b",
        "file:///tmp/x.pgn",
        "mailto:x@y.z",
        "not a url",
        "",
        "https://[::1]/a",
        "https://127.0.0.1/a",
        "https://lichess.org/a//b/./c",
        "https://lichess.org/a_b~c-d.e",
        "https://lichess.org/a+b;c=d",
        "http://exa%6Dple.org/a",
        "https://lichess.org/a%2Fb",
    };
    for (const char* address : addresses) {
        const QUrl url(QString::fromUtf8(address));
        // The expected text comes from Qt at run time, so the test asks for agreement with the
        // linked Qt, not for a spelling fixed by hand.
        EXPECT_EQ(json::urlText(url), url.toString(QUrl::FullyEncoded)) << address;
    }
    EXPECT_EQ(json::urlText(QUrl()), QString());
}

TEST(JsonCoding, WritingLeavesAbsentValuesOutAndRefusesNonFiniteNumbers) {
    QJsonObject object;
    json::insertIfPresent(object, QStringLiteral("none"), std::optional<QString>());
    json::insertIfPresent(object, QStringLiteral("text"), std::optional<QString>(QStringLiteral("x")));
    json::insertIfPresent(object, QStringLiteral("count"), std::optional<qint64>(3));
    json::insertIfPresent(object, QStringLiteral("at"),
                          std::optional<QDateTime>(
                              QDateTime::fromSecsSinceEpoch(json::referenceDateOffsetSeconds + 60, Qt::UTC)));
    // "none" has no key at all, not a null, and the date is written as 60.0 seconds from the
    // reference. The extra parentheses keep the macro from splitting the braces at their commas.
    EXPECT_EQ(object, (QJsonObject{{"text", "x"}, {"count", 3}, {"at", 60.0}}));

    EXPECT_TRUE(json::allNumbersFinite(object));
    // JSON has no notation for NaN or infinity, so the check must go down through arrays and
    // objects; this NaN lies three levels deep.
    const QJsonValue nested = QJsonArray{1, QJsonObject{{"a", QJsonArray{std::nan("")}}}};
    EXPECT_FALSE(json::allNumbersFinite(nested));
    EXPECT_FALSE(json::allNumbersFinite(QJsonObject{{"x", std::numeric_limits<double>::infinity()}}));
}

// Missing and null are absent; a present value of another type fails the record.
TEST(JsonCoding, OptionalFieldsTellAbsentFromMistyped) {
    const QJsonObject object{{"present", QJsonValue::Null}, {"number", 1}, {"ids", QJsonArray{"x"}}};
    // Starts filled to show that reading a missing field clears the old value as well as
    // succeeding.
    std::optional<QString> text = QStringLiteral("stale");
    EXPECT_TRUE(json::optionalString(object, QStringLiteral("missing"), text));
    EXPECT_FALSE(text);
    EXPECT_TRUE(json::optionalString(object, QStringLiteral("present"), text));
    EXPECT_FALSE(json::optionalString(object, QStringLiteral("number"), text));
    std::optional<QSet<QUuid>> ids;
    // One element that is no UUID fails the whole set; it is not dropped in silence.
    EXPECT_FALSE(json::optionalField(object, QStringLiteral("ids"), ids, json::uuidSetValue));
    EXPECT_FALSE(json::requiredString(object, QStringLiteral("present")));
    EXPECT_FALSE(json::dateValue(QJsonValue(QStringLiteral("2001-01-02"))));
    EXPECT_FALSE(json::urlValue(QJsonValue(QString())));
}

// A file cut short or spoilt in places gives every element that still stands
// whole; brackets and commas inside strings are no ends.
TEST(JsonCoding, ArrayElementsAreReadOneByOne) {
    struct Case {
        const char* bytes;
        QJsonArray elements;
        qsizetype unreadable;
    };
    const QJsonObject a{{"k", "a],{"}};
    // An element counts once something shows where it ends. In "[1,\n 2" the 2 could be the start
    // of a longer number, so it is unreadable, while "2," is complete and the bare end after that
    // comma loses nothing. The bad "ne" costs one element and reading resumes at [3]. Input that
    // is no array, even empty, gives no elements and one unreadable.
    const Case cases[] = {
        {R"([{"k":"a],{"}, 2])", {a, 2}, 0},
        {R"([{"k":"a],{"}, 2, {"k":)", {a, 2}, 1},
        {R"([{"k":"a],{"}, 2,)", {a, 2}, 0},
        {R"([{"k":"a],{"}, ne, [3]])", {a, QJsonArray{3}}, 1},
        {R"([1, "cut \" here)", {1}, 1},
        {"\xEF\xBB\xBF [1,\n 2", {1}, 1},
        {R"({"not": "an array"})", {}, 1},
        {"", {}, 1},
        {"garbage", {}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        const json::ArrayElements read = json::readArrayElements(QByteArray(c.bytes));
        // Gathered into a QJsonArray so that a single comparison covers number, order and values.
        QJsonArray got;
        for (const QJsonValue& value : read.elements)
            got.append(value);
        EXPECT_EQ(got, c.elements);
        EXPECT_EQ(read.unreadable, c.unreadable);
    }
}
