/*
 * Exercises how a library list is sorted, judged and filtered. The sorting tests build rows that
 * carry one meaningful column, run them through sorted and compare the resulting ids, so an
 * unexpected order points at a single key or at the id tie-break. The matching tests start from
 * one finished Alice–Bob game and alter the criteria, the subject or both before calling matches.
 * Result judging is tested on its own and then through matches, because the outcome depends on
 * which side the player is taken to have: a colour, a name in the criteria or a known handle can
 * decide it.
 */
#include "core/library/LibraryQuery.h"

#include <gtest/gtest.h>

#include <vector>

using namespace corvane;
using LibraryQuery::MatchSubject;
using LibraryQuery::Sort;
using LibraryQuery::SortKey;

namespace {

// Smallest type that can be sorted: plain fields for the tests to set, and the accessors that
// sorted reads. The optional columns keep an absent value apart from an empty one, which the tie
// cases need.
struct Row {
    QString id;
    QString w;
    QString b;
    QString res = "*";
    std::optional<QString> tc;
    std::optional<QString> eco;
    std::optional<QDateTime> when;

    QString rowID() const { return id; }
    QString white() const { return w; }
    QString black() const { return b; }
    QString result() const { return res; }
    std::optional<QString> timeControl() const { return tc; }
    std::optional<QString> ecoCode() const { return eco; }
    std::optional<QDateTime> date() const { return when; }
};
// Stops the build here if Row and the concept drift apart, rather than with longer template errors
// at the calls to sorted.
static_assert(LibraryQuery::SortableRow<Row>);

// Reducing rows to their ids lets an expectation state the order alone, and a failure prints a
// short list.
QStringList ids(const std::vector<Row>& rows) {
    QStringList out;
    for (const auto& row : rows)
        out << row.id;
    return out;
}

// Counts from a constant UTC instant, so day(0) is 1 January 2020 and day(3) is 4 January,
// whatever the clock or time zone of the machine.
QDateTime day(int n) {
    return QDateTime::fromString("2020-01-01T00:00:00Z", Qt::ISODate).addDays(n);
}

// A row whose only set value is the one the key compares.
Row rowWith(const QString& id, SortKey key, std::optional<QString> text, std::optional<QDateTime> date = {}) {
    Row row;
    row.id = id;
    // There is no default branch, so a compiler that warns about unhandled enumerators can point
    // here when a SortKey is added.
    switch (key) {
    case SortKey::white:
        row.w = text.value_or(QString());
        break;
    case SortKey::black:
        row.b = text.value_or(QString());
        break;
    case SortKey::result:
        // A missing text replaces the default "*" with an empty string; white, black and result
        // have no absent state in Row.
        row.res = text.value_or(QString());
        break;
    case SortKey::time:
        // The optional is stored as it is, so nullopt and "" stay different here and the tie cases
        // can check that sorting treats them as equal.
        row.tc = text;
        break;
    case SortKey::eco:
        row.eco = text;
        break;
    case SortKey::date:
        // The date key takes its value from the last parameter; text is ignored.
        row.when = date;
        break;
    }
    return row;
}

// Sets the names and the result and nothing else. Cases such as "eco absent", "undated passes" and
// "no tag set" rely on the other members keeping their defaults.
MatchSubject aliceBob(const QString& result = "1-0") {
    MatchSubject subject;
    subject.white = "Alice";
    subject.black = "Bob";
    subject.result = result;
    return subject;
}

} // namespace

TEST(LibraryQuerySortKey, TextForms) {
    QStringList texts;
    for (const SortKey key : LibraryQuery::allSortKeys) {
        texts << LibraryQuery::sortKeyText(key);
        EXPECT_EQ(LibraryQuery::sortKeyFromText(texts.last()), key);
    }
    // Comparing the whole list also pins the order of allSortKeys, which the round trip in the
    // loop would not notice.
    EXPECT_EQ(texts, (QStringList{"white", "black", "result", "time", "eco", "date"}));
    // The lookup is case-sensitive: "white" is a key, "White" is not.
    EXPECT_FALSE(LibraryQuery::sortKeyFromText("White"));
}

TEST(LibraryQuerySort, TiesFallBackToAscendingRowIDInBothDirections) {
    // Rows "b" and "a" hold equal values for the column; "z" a larger one.
    struct Case {
        // The tie values go to rows "b" and "a", the other value to row "z". Text keys leave the
        // dates empty and the date key leaves the texts empty.
        SortKey key;
        std::optional<QString> tieB, tieA, other;
        std::optional<QDateTime> dateB, dateA, dateOther;
    };
    // The pairs show what counts as equal: player names that differ in case, an absent and an
    // empty time control or ECO code, and two absent dates.
    const Case cases[] = {
        {SortKey::white, "alice", "ALICE", "Zed", {}, {}, {}},
        {SortKey::black, "Bob", "bob", "Zoe", {}, {}, {}},
        {SortKey::result, "1-0", "1-0", "1/2-1/2", {}, {}, {}},
        {SortKey::time, "300+0", "300+0", "600+0", {}, {}, {}},
        {SortKey::time, std::nullopt, "", "600+0", {}, {}, {}},
        {SortKey::eco, "B90", "B90", "C20", {}, {}, {}},
        {SortKey::eco, std::nullopt, "", "C20", {}, {}, {}},
        {SortKey::date, {}, {}, {}, day(3), day(3), day(9)},
        {SortKey::date, {}, {}, {}, std::nullopt, std::nullopt, day(9)},
    };
    for (const auto& c : cases) {
        // The input order is z, b, a on purpose. A stable sort without the id tie-break would
        // leave "b" ahead of "a", so the expected a, b can only come from comparing ids.
        const std::vector<Row> rows{rowWith("z", c.key, c.other, c.dateOther),
                                    rowWith("b", c.key, c.tieB, c.dateB),
                                    rowWith("a", c.key, c.tieA, c.dateA)};
        const auto name = LibraryQuery::sortKeyText(c.key).toStdString();
        EXPECT_EQ(ids(LibraryQuery::sorted(rows, Sort{c.key, true})), (QStringList{"a", "b", "z"})) << name;
        // Descending reverses the column but not the tie-break: the result is z, a, b, not the
        // mirrored z, b, a.
        EXPECT_EQ(ids(LibraryQuery::sorted(rows, Sort{c.key, false})), (QStringList{"z", "a", "b"})) << name;
    }
}

TEST(LibraryQuerySort, AbsentDatesGoLastDescendingAndFirstAscending) {
    const std::vector<Row> rows{
        rowWith("r1", SortKey::date, {}, day(1)), rowWith("r2", SortKey::date, {}, {}),
        rowWith("r3", SortKey::date, {}, day(2)), rowWith("r0", SortKey::date, {}, {})};
    // An absent date acts as earlier than any real one. Descending gives day 2, day 1, then the
    // undated rows, where r0 precedes r2 by id although r2 came first in the input.
    EXPECT_EQ(ids(LibraryQuery::sorted(rows, Sort{SortKey::date, false})),
              (QStringList{"r3", "r1", "r0", "r2"}));
    EXPECT_EQ(ids(LibraryQuery::sorted(rows, Sort{SortKey::date, true})),
              (QStringList{"r0", "r2", "r1", "r3"}));
    EXPECT_EQ(ids(rows), (QStringList{"r1", "r2", "r3", "r0"})); // input untouched
}

TEST(LibraryQuerySort, TextOrderIsByUnicodeScalars) {
    // Time controls sort as text, whatever the durations.
    const QList<Row> times{rowWith("c", SortKey::time, "90+0"), rowWith("a", SortKey::time, "60+0"),
                           rowWith("b", SortKey::time, "600+0")};
    // The first two texts part at the third character, where "+" (U+002B) is below "0" (U+0030),
    // so 60+0 precedes 600+0, and 90+0 comes last. The rows sit in a QList here, so the ids are
    // gathered by a loop instead of the vector-only helper.
    QStringList order;
    for (const auto& row : LibraryQuery::sorted(times, Sort{SortKey::time, true}))
        order << row.id;
    EXPECT_EQ(order, (QStringList{"a", "b", "c"}));

    // ECO codes keep their case when compared: "Z" (U+005A) is below "a" (U+0061). Folding case
    // would put a00 first, as it makes alice and ALICE tie for player names.
    const std::vector<Row> ecos{rowWith("lower", SortKey::eco, "a00"), rowWith("upper", SortKey::eco, "Z99")};
    EXPECT_EQ(ids(LibraryQuery::sorted(ecos, Sort{SortKey::eco, true})), (QStringList{"upper", "lower"}));

    // A supplementary-plane character sorts after one near the top of the basic plane.
    const std::vector<Row> planes{rowWith("astral", SortKey::white, QString::fromUcs4(U"\U0001F600")),
                                  rowWith("bmp", SortKey::white, QString::fromUcs4(U"\uFF21"))};
    // In UTF-16, U+1F600 starts with the surrogate D83D, which is below FF21. Comparing code units
    // would therefore put "astral" first; comparing scalars puts it last.
    EXPECT_EQ(ids(LibraryQuery::sorted(planes, Sort{SortKey::white, true})), (QStringList{"bmp", "astral"}));

    // Composed and decomposed accents are the same name.
    const std::vector<Row> accents{rowWith("b", SortKey::white, QString::fromUtf8("Éric")),
                                   rowWith("a", SortKey::white, QString::fromUtf8("E\u0301ric")),
                                   rowWith("c", SortKey::white, "Eric")};
    // Compared raw, the composed É would outrank a plain E followed by a combining accent and put
    // "b" first. Treated as equal, the two fall back to their ids, and the unaccented Eric follows
    // in descending order.
    EXPECT_EQ(ids(LibraryQuery::sorted(accents, Sort{SortKey::white, false})), (QStringList{"a", "b", "c"}));
}

TEST(LibraryQueryResult, JudgedFromThePlayersSide) {
    // Empty criteria leave the side to the handles: 1-0 is a win for alice and a loss for bob.
    // With no handle either, the game is judged from White's side.
    const SmartFolderCriteria none;
    EXPECT_EQ(LibraryQuery::normalizedResult("1-0", "Alice", "Bob", none, {"alice"}), "win");
    EXPECT_EQ(LibraryQuery::normalizedResult("1-0", "Alice", "Bob", none, {"bob"}), "loss");
    EXPECT_EQ(LibraryQuery::normalizedResult("1-0", "Alice", "Bob", none, {}), "win");
    EXPECT_EQ(LibraryQuery::normalizedResult("0-1", "Alice", "Bob", none, {"bob"}), "win");
    EXPECT_EQ(LibraryQuery::normalizedResult("1/2-1/2", "Alice", "Bob", none, {}), "draw");
    // Anything but the three exact result strings counts as ongoing, including a trailing space or
    // a draw written with ½ signs.
    for (const char* open : {"*", "", "1-0 ", "½-½"})
        EXPECT_EQ(LibraryQuery::normalizedResult(QString::fromUtf8(open), "Alice", "Bob", none, {}),
                  "ongoing");

    // The name is trimmed and compared without case, and it outranks the handles: alice is a known
    // handle, yet 1-0 becomes a loss because the criteria name Bob.
    SmartFolderCriteria bob;
    bob.playerName = "  bob \t";
    EXPECT_EQ(LibraryQuery::normalizedResult("1-0", "Alice", "Bob", bob, {"alice"}), "loss");
    bob.playerColor = "white"; // the colour overrides the name
    EXPECT_EQ(LibraryQuery::normalizedResult("1-0", "Alice", "Bob", bob, {}), "win");
    // A name that fits neither player gives White and does not fall back to the handles; the
    // handle bob alone would have chosen Black.
    SmartFolderCriteria stranger;
    stranger.playerName = "carol";
    EXPECT_TRUE(LibraryQuery::playerIsWhite("Alice", "Bob", stranger, {"bob"}));
    // Handles are compared with the lower-cased, untrimmed names.
    EXPECT_TRUE(LibraryQuery::playerIsWhite("Alice", " Bob", none, {"bob"}));
}

TEST(LibraryQueryMatch, EachCriterion) {
    const QSet<QString> noHandles;
    struct Case {
        const char* name;
        SmartFolderCriteria criteria;
        MatchSubject subject;
        bool expected;
    };
    std::vector<Case> cases;
    // Each case starts from empty criteria and the default game, then applies its two setters, so
    // it states just what differs. The setters are auto parameters because every lambda has its
    // own type.
    const auto add = [&](const char* name, auto setCriteria, auto setSubject, bool expected) {
        Case c{name, {}, aliceBob(), expected};
        setCriteria(c.criteria);
        setSubject(c.subject);
        cases.push_back(c);
    };
    const auto same = [](MatchSubject&) {};
    const auto withEco = [](const char* code) { return [code](MatchSubject& s) { s.ecoCode = code; }; };
    const auto ecoB90 = [](SmartFolderCriteria& c) { c.ecoCodes = {"B90"}; };

    add(
        "empty criteria", [](SmartFolderCriteria&) {}, same, true);
    add("eco exact", ecoB90, withEco("B90"), true);
    // Codes must be equal as a whole: a game coded B9 does not meet the criterion B90.
    add("eco prefix", ecoB90, withEco("B9"), false);
    add("eco case", ecoB90, withEco("b90"), false);
    add("eco absent", ecoB90, same, false);

    // Bounds keep the time they were picked at; games are dated by local day.
    const auto local = [](const char* text) { return QDateTime::fromString(text, Qt::ISODate); };
    // The text carries no offset, so Qt reads it as local time. The bound is 14:32, yet a game
    // dated 00:00 that day passes and one at 23:59:59 the day before fails: the comparison is by
    // day.
    const auto from = [=](SmartFolderCriteria& c) { c.dateFrom = local("2024-05-15T14:32:00"); };
    const auto to = [=](SmartFolderCriteria& c) { c.dateTo = local("2024-05-15T09:00:00"); };
    const auto datedAt = [=](const char* text) { return [=](MatchSubject& s) { s.date = local(text); }; };
    add("from keeps the morning of its day", from, datedAt("2024-05-15T00:00:00"), true);
    add("from drops the day before", from, datedAt("2024-05-14T23:59:59"), false);
    // The upper bound stretches the same way: 18:00 passes a bound picked at 09:00, and midnight
    // of the next day fails.
    add("to keeps the evening of its day", to, datedAt("2024-05-15T18:00:00"), true);
    add("to drops the day after", to, datedAt("2024-05-16T00:00:00"), false);
    // A game without a date is not dropped by either bound, unlike a game without an ECO code,
    // which fails an ECO criterion.
    add(
        "undated passes",
        [&](SmartFolderCriteria& c) {
            from(c);
            to(c);
        },
        same, true);

    // No player and no handle are given, so 1-0 is read from White's side and counts as a win.
    add(
        "result win", [](SmartFolderCriteria& c) { c.results = {"win"}; }, same, true);
    add(
        "ongoing not draw", [](SmartFolderCriteria& c) { c.results = {"draw"}; },
        [](MatchSubject& s) { s.result = "*"; }, false);

    const auto blitz = [](SmartFolderCriteria& c) { c.timeClasses = {"blitz"}; };
    // With no class of its own, the subject gets one from its time control: 300+0 falls under
    // blitz.
    add(
        "derived class", blitz, [](MatchSubject& s) { s.timeControl = "300+0"; }, true);
    // A class already on the subject beats the one its time control would give, so 300+0 marked
    // daily fails the blitz filter.
    add(
        "own class wins", blitz,
        [](MatchSubject& s) {
            s.timeControl = "300+0";
            s.timeClass = "daily";
        },
        false);
    add(
        "daily", [](SmartFolderCriteria& c) { c.timeClasses = {"daily"}; },
        [](MatchSubject& s) { s.timeClass = "daily"; }, true);
    // A time control of "-" falls into none of the four listed classes, so even a filter naming
    // them all rejects it.
    add(
        "hyphen fails",
        [](SmartFolderCriteria& c) {
            c.timeClasses = {"bullet", "blitz", "rapid", "classical"};
        },
        [](MatchSubject& s) { s.timeControl = "-"; }, false);

    // The search runs over both names joined by a space, without case: "ce b" spans the end of
    // Alice and the start of Bob.
    add(
        "opponent across names", [](SmartFolderCriteria& c) { c.opponentContains = "CE B"; }, same, true);
    add(
        "opponent miss", [](SmartFolderCriteria& c) { c.opponentContains = "carol"; }, same, false);
    add(
        "opponent empty ignored", [](SmartFolderCriteria& c) { c.opponentContains = ""; }, same, true);

    const QUuid t1 = QUuid::createUuid();
    const QUuid t2 = QUuid::createUuid();
    // The subject must hold all the required tags. Extra tags do no harm, but one of two is not
    // enough, and a subject with its tags left unset fails as well.
    const auto twoTags = [=](SmartFolderCriteria& c) { c.requiredTagIDs = {t1, t2}; };
    add(
        "all tags", twoTags,
        [=](MatchSubject& s) {
            s.tagIDs = QSet<QUuid>{t1, t2, QUuid::createUuid()};
        },
        true);
    add(
        "one tag of two", twoTags, [=](MatchSubject& s) { s.tagIDs = QSet<QUuid>{t1}; }, false);
    add("no tag set", twoTags, same, false);

    add(
        "analysed only", [](SmartFolderCriteria& c) { c.analyzedOnly = true; }, same, false);
    add(
        "analysed", [](SmartFolderCriteria& c) { c.analyzedOnly = true; },
        [](MatchSubject& s) { s.isAnalyzed = true; }, true);

    // The search text is trimmed and compared without case, and it looks into the opening name as
    // well as the URL and player names.
    add(
        "search opening", [](SmartFolderCriteria& c) { c.searchText = "  NAJDORF "; },
        [](MatchSubject& s) { s.ecoName = "Sicilienne Najdorf"; }, true);
    add(
        "search url", [](SmartFolderCriteria& c) { c.searchText = "lichess.org/xyz"; },
        [](MatchSubject& s) { s.url = QUrl("https://lichess.org/xyz"); }, true);
    add(
        "search miss", [](SmartFolderCriteria& c) { c.searchText = "dragon"; }, same, false);
    // Text that is blank once trimmed counts as no search, so the game passes.
    add(
        "search blank ignored", [](SmartFolderCriteria& c) { c.searchText = " \t"; }, same, true);
    // Accents are not stripped, so "eric" does not find Éric. The next case shows that composed
    // and decomposed forms of the same letter do match, even across case.
    add(
        "search accents kept", [](SmartFolderCriteria& c) { c.searchText = "eric"; },
        [](MatchSubject& s) { s.white = QString::fromUtf8("Éric"); }, false);
    add(
        "search canonical", [](SmartFolderCriteria& c) { c.searchText = QString::fromUtf8("e\u0301ric"); },
        [](MatchSubject& s) { s.white = QString::fromUtf8("ÉRIC"); }, true);

    add(
        "player either side", [](SmartFolderCriteria& c) { c.playerName = " bob "; }, same, true);
    // Alice is in the game but as White, so asking for her as Black rejects it.
    add(
        "player black but white",
        [](SmartFolderCriteria& c) {
            c.playerName = "alice";
            c.playerColor = "black";
        },
        same, false);
    // A part of the name is enough: "ALI" is found in Alice regardless of case.
    add(
        "player white",
        [](SmartFolderCriteria& c) {
            c.playerName = "ALI";
            c.playerColor = "white";
        },
        same, true);
    // A colour that is neither white nor black places no limit on the side, so Bob is still found
    // as Black.
    add(
        "player other colour",
        [](SmartFolderCriteria& c) {
            c.playerName = "bob";
            c.playerColor = "red";
        },
        same, true);
    add(
        "player missing", [](SmartFolderCriteria& c) { c.playerName = "carol"; }, same, false);

    // All cases run without handles, so none of the outcomes above leans on a known player. The
    // case name is printed on failure.
    for (const auto& c : cases)
        EXPECT_EQ(LibraryQuery::matches(c.subject, c.criteria, noHandles), c.expected) << c.name;
}

TEST(LibraryQueryMatch, PlayerNameDecidesResultSide) {
    // The name picks the side from which results are read. For Bob, 1-0 is a loss even though
    // alice is a known handle, so the loss filter accepts the game and the win filter refuses it.
    SmartFolderCriteria criteria;
    criteria.playerName = " bob ";
    criteria.results = {"loss"};
    EXPECT_TRUE(LibraryQuery::matches(aliceBob("1-0"), criteria, {"alice"}));
    criteria.results = {"win"};
    EXPECT_FALSE(LibraryQuery::matches(aliceBob("1-0"), criteria, {"alice"}));
    // Without a name the handle decides again: the same game is a win for alice and a loss for
    // bob.
    criteria.playerName.reset();
    EXPECT_TRUE(LibraryQuery::matches(aliceBob("1-0"), criteria, {"alice"}));
    EXPECT_FALSE(LibraryQuery::matches(aliceBob("1-0"), criteria, {"bob"}));
}
