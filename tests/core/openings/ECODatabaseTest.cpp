/*
 * Checks the opening table: tab-separated rows of code, name and moves are parsed into entries,
 * which are then queried with the moves of a game. lookup gives the longest row that the game has
 * followed to its end, while isBookLine asks the reverse, whether the game is still the beginning
 * of some row. Small tables written in the tests fix the parsing rules and the tie breaks, and the
 * shipped table is compared with a plain scan of its rows. Last comes the lazy table, queried from
 * several threads.
 */
#include "core/openings/ECODatabase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

namespace corvane {
namespace {

// SkipEmptyParts turns an empty text into an empty list rather than a list of one empty move.
QStringList sans(const char* moves) {
    return QString::fromUtf8(moves).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

const char* const twoRows =
    "eco\tname\tpgn\n"
    "B20\tSicilian Defense\t1. e4 c5\n"
    "B90\tSicilian Defense: Najdorf Variation\t1. e4 c5 2. Nf3 d6 3. d4 cxd4 4. Nxd4 Nf6 "
    "5. Nc3 a6\n";

// A refused text is recorded as a failure and replaced by an empty table, so the calling test goes
// on without touching an empty optional.
ECODatabase table(const QByteArray& text) {
    auto parsed = ECODatabase::parse(text);
    EXPECT_TRUE(parsed);
    return parsed.value_or(ECODatabase{});
}

TEST(ECODatabase, LookupFindsTheLongestLineFollowed) {
    const auto eco = table(twoRows);
    EXPECT_EQ(eco.lookup(sans("e4 c5 Nf3 d6 d4 cxd4 Nxd4 Nf6 Nc3 a6 Be3"))->code, "B90");
    EXPECT_EQ(eco.lookup(sans("e4 c5 Nf3 d6 d4 cxd4 Nxd4 Nf6 Nc3 a6"))->code, "B90");
    // c3 leaves the B90 row, so the answer drops back to the two moves of B20. A row counts once
    // all its moves are played, which is why e4 alone finds nothing below.
    EXPECT_EQ(eco.lookup(sans("e4 c5 c3"))->code, "B20");
    EXPECT_FALSE(eco.lookup(sans("e4")));
    EXPECT_FALSE(eco.lookup(sans("d4 c5")));
    EXPECT_FALSE(eco.lookup({}));
}

TEST(ECODatabase, EqualLengthsKeepFileOrder) {
    const auto eco = table("h\n"
                           "C20\tKing's Pawn Game\t1. e4 e5\n"
                           "C20\tLater Duplicate\t1. e4 e5\n"
                           "C40\tKing's Knight Opening\t1. e4 e5 2. Nf3\n");
    // Bc4 leaves the C40 row, and of the two C20 rows with the same moves the earlier one wins.
    EXPECT_EQ(eco.lookup(sans("e4 e5 Bc4"))->name, "King's Pawn Game");
    EXPECT_EQ(eco.lookup(sans("e4 e5 Nf3 Nc6"))->code, "C40");
}

TEST(ECODatabase, IsBookLine) {
    const auto eco = table(twoRows);
    EXPECT_TRUE(eco.isBookLine(sans("e4 c5 Nf3")));
    EXPECT_TRUE(eco.isBookLine(sans("e4 c5")));
    EXPECT_TRUE(eco.isBookLine(sans("e4 c5 Nf3 d6 d4 cxd4 Nxd4 Nf6 Nc3 a6")));
    // One move past the ten of the B90 row is out of book, though lookup still names that game.
    EXPECT_FALSE(eco.isBookLine(sans("e4 c5 Nf3 d6 d4 cxd4 Nxd4 Nf6 Nc3 a6 Be3")));
    EXPECT_FALSE(eco.isBookLine(sans("e4 c5 c3")));
    EXPECT_FALSE(eco.isBookLine({}));
}

TEST(ECODatabase, NameForCodeIsExact) {
    const auto eco =
        table("eco\tname\tpgn\n"
              "B90\tNajdorf, English Attack\t1. e4 c5 2. Nf3 d6 3. d4 cxd4 4. Nxd4 Nf6 5. Nc3 a6 6. Be3\n"
              "B90\tSicilian Defense: Najdorf Variation\t1. e4 c5 2. Nf3 d6 3. d4 cxd4 4. Nxd4 Nf6 "
              "5. Nc3 a6\n"
              "B90\tSame Length Later\t1. e4 c5 2. Nf3 d6 3. d4 cxd4 4. Nxd4 Nf6 5. Nc3 h6\n");
    // The code is compared whole and without regard to case. Of several rows that share it the
    // shortest gives the name, here ten moves against the eleven of the English Attack, and the
    // earlier of two equal lengths wins.
    EXPECT_EQ(eco.nameForCode(QStringLiteral("b90")), "Sicilian Defense: Najdorf Variation");
    EXPECT_EQ(eco.nameForCode(QStringLiteral("B90")), "Sicilian Defense: Najdorf Variation");
    EXPECT_FALSE(eco.nameForCode(QStringLiteral("B9")));
    EXPECT_FALSE(eco.nameForCode(QStringLiteral("B900")));
    EXPECT_FALSE(eco.nameForCode(QStringLiteral("B91")));
}

TEST(ECODatabase, MovesFieldReading) {
    struct Case {
        const char* field;
        const char* moves; // nullptr: the row is skipped
    };
    // The field is split on white space and judged token by token: 1.e4 is dropped together with
    // its number, and {comment is dropped while here} stays, as comments are not parsed. A field
    // left without a move loses its row.
    const Case cases[] = {
        {"1.e4 e5", "e5"},
        {"1. e4 {comment here} e5", "e4 here} e5"},
        {"  1. e4   e5 2... Nf3\t", "e4 e5 Nf3"},
        {"1. 2.", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases) {
        const auto eco = table(QByteArray("h\nA00\tName\t") + c.field + "\n");
        if (!c.moves) {
            EXPECT_TRUE(eco.entries().empty()) << c.field;
            continue;
        }
        ASSERT_EQ(eco.entries().size(), 1u) << c.field;
        EXPECT_EQ(eco.entries()[0].moves, sans(c.moves)) << c.field;
    }
}

// The literal is broken after \xa0 because the A of Amar is a hex digit and would be read into the
// escape.
TEST(ECODatabase, FieldsAreTrimmedAndShortLinesSkipped) {
    // A no-break space (a space separator) trims like a space; extra fields are ignored.
    const auto eco = table("eco\tname\tpgn\n"
                           " A00\t\xc2\xa0"
                           "Amar Opening \t1. Nh3\textra\n"
                           "A01\tOnly two fields\n"
                           "\n");
    ASSERT_EQ(eco.entries().size(), 1u);
    EXPECT_EQ(eco.entries()[0].entry, (ECOEntry{"A00", "Amar Opening"}));
}

// A table without rows is a valid result, unlike text that cannot be decoded.
TEST(ECODatabase, HeaderOnlyOrEmptyTextGivesAnEmptyTable) {
    for (const char* text : {"eco\tname\tpgn\n", "eco\tname\tpgn", ""}) {
        const auto eco = ECODatabase::parse(text);
        ASSERT_TRUE(eco) << text;
        EXPECT_TRUE(eco->entries().empty());
        EXPECT_FALSE(eco->lookup(sans("e4")));
    }
}

// A carriage return left in place would make the last move c5\r, which equals no played c5, and
// the B20 row would not be found.
TEST(ECODatabase, CarriageReturnsAreNotPartOfTheLastMove) {
    const auto eco = table("eco\tname\tpgn\r\n"
                           "B20\tSicilian Defense\t1. e4 c5\r\n"
                           "C20\tKing's Pawn Game\t1. e4 e5\r\n");
    EXPECT_EQ(eco.lookup(sans("e4 c5 Nf3"))->code, "B20");
    EXPECT_EQ(eco.lookup(sans("e4 e5"))->name, "King's Pawn Game");
    EXPECT_TRUE(eco.isBookLine(sans("e4 e5")));
}

// 0xe1 opens a three-byte UTF-8 sequence and the d after it cannot continue one. The literal is
// split there since d is also a hex digit.
TEST(ECODatabase, TextThatIsNotUtf8IsRefused) {
    EXPECT_FALSE(ECODatabase::parse("eco\tname\tpgn\nA00\tK\xe1"
                                    "das\t1. h4\n"));
}

TEST(ECODatabase, ShippedTable) {
    const auto loaded = ECODatabase::load();
    ASSERT_TRUE(loaded) << "eco.tsv is missing from the resources";
    EXPECT_GT(loaded->entries().size(), 3000u);
    const auto alapin = ECODatabase::shared().lookup(sans("e4 c5 c3"));
    ASSERT_TRUE(alapin);
    EXPECT_EQ(*alapin, (ECOEntry{"B22", "Sicilian Defense: Alapin Variation"}));
    EXPECT_EQ(ECODatabase::shared().lookup(sans("e4 c5 Nf3 d6 d4 cxd4 Nxd4 Nf6 Nc3 a6 Be3 e5"))->code, "B90");
    EXPECT_TRUE(ECODatabase::shared().isBookLine(sans("e4 e5 Nf3 Nc6 Bb5")));
    EXPECT_EQ(ECODatabase::shared().nameForCode(QStringLiteral("c42")), "Petrov's Defense");
}

// The lookup finds by the game's own prefixes; it must name what reading the
// rows in order names, for every line of the shipped table, followed or left
// a move early, and for a game that goes on past the longest line.
TEST(ECODatabase, EveryShippedLineIsFoundAsTheRowsInOrderFindIt) {
    const auto loaded = ECODatabase::load();
    ASSERT_TRUE(loaded) << "eco.tsv is missing from the resources";
    // Stopping at the first match gives the longest line provided that longer rows stand before
    // their own beginnings in entries().
    const auto scan = [&](const QStringList& moves) -> std::optional<ECOEntry> {
        // The lengths are compared first because std::equal reads as many moves as the row has and
        // would run past the end of a shorter game.
        for (const ECODatabase::Row& row : loaded->entries())
            if (row.moves.size() <= moves.size() &&
                std::equal(row.moves.begin(), row.moves.end(), moves.begin()))
                return row.entry;
        return std::nullopt;
    };
    qsizetype longest = 0;
    for (const ECODatabase::Row& row : loaded->entries()) {
        longest = std::max(longest, row.moves.size());
        QStringList followed = row.moves;
        followed << QStringLiteral("Kh1") << QStringLiteral("Kh8");
        // Rows without moves are dropped while parsing, so size() - 1 cannot go below zero.
        for (const QStringList& moves : {row.moves, followed, row.moves.first(row.moves.size() - 1)})
            ASSERT_EQ(loaded->lookup(moves), scan(moves))
                << moves.join(u' ').toStdString() << " gives "
                << loaded->lookup(moves).value_or(ECOEntry{}).name.toStdString();
    }
    EXPECT_EQ(loaded->longestLine(), longest);
    QStringList past = loaded->entries().front().moves;
    // Forty rounds add 160 knight moves after the first row; lookup receives them as text, so they
    // need not be legal.
    for (int i = 0; i < 40; ++i)
        past << QStringLiteral("Nf3") << QStringLiteral("Nf6") << QStringLiteral("Ng1")
             << QStringLiteral("Ng8");
    EXPECT_EQ(loaded->lookup(past), loaded->entries().front().entry);
}

TEST(ECODatabase, ALazyTableReadsOnceForEveryThreadAndItsCopies) {
    const ECODatabase lazy = ECODatabase::lazy();
    const ECODatabase copy = lazy;
    std::vector<std::optional<ECOEntry>> found(4);
    std::vector<std::thread> threads;
    // Even threads ask the original and odd ones the copy, which was made before the first query.
    // Each writes its own slot of a vector sized beforehand, so the results need no lock, and they
    // are read after the joins.
    for (std::size_t i = 0; i < found.size(); ++i)
        threads.emplace_back([&, i] { found[i] = (i % 2 ? copy : lazy).lookup(sans("e4 c5 c3 d5")); });
    for (std::thread& thread : threads)
        thread.join();
    for (const auto& entry : found)
        EXPECT_EQ(entry, (ECOEntry{"B22", "Sicilian Defense: Alapin Variation"}));
    EXPECT_EQ(&lazy.entries(), &copy.entries()) << "read once, shared by the copy";
    EXPECT_EQ(lazy.entries().size(), ECODatabase::load()->entries().size());
}

} // namespace
} // namespace corvane
