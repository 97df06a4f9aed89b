/*
 * Checks the index that maps a position key to the places in games where it occurs. Batches of
 * entries are appended and games removed, and each key's list must keep the order in which its
 * games were added. Keys may also be plain text, and the JSON form must read back to an equal
 * index whatever its layout. The last test goes below the index to its hash table and compares it
 * with a std::map through rounds of random additions and removals.
 */
#include "core/gamelibrary/LibraryPositionIndex.h"
#include "core/gamelibrary/PositionIndexFile.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

#include <map>
#include <random>

using namespace corvane;

namespace {

// Fixed instead of created at run time, because the JSON written out by hand further down spells
// this id and must name the same game.
const QUuid gameA = QUuid::fromString(QStringLiteral("6F1E2D3C-4B5A-4978-8695-A4B3C2D1E0F9"));
const QUuid gameB = QUuid::fromString(QStringLiteral("00112233-4455-4677-8899-AABBCCDDEEFF"));
const QUuid gameC = QUuid::fromString(QStringLiteral("A0B1C2D3-E4F5-4677-8899-102132435465"));

PositionOccurrence at(const QUuid& game, qint64 ply, const char* san, std::optional<QString> path = {}) {
    return PositionOccurrence{game, ply, QString::fromUtf8(san), std::move(path)};
}

// Leaves the first member of each Entry empty, so that the number alone names the key.
std::vector<PositionIndexBuilder::Entry>
entries(std::initializer_list<std::pair<std::uint64_t, PositionOccurrence>> list) {
    std::vector<PositionIndexBuilder::Entry> result;
    for (const auto& [hash, occurrence] : list)
        result.push_back(PositionIndexBuilder::Entry{{}, hash, occurrence});
    return result;
}

// Copies the occurrences into a QList so that they can be compared with a plain list in one
// expectation.
QList<PositionOccurrence> listOf(const LibraryPositionIndex& index, std::uint64_t key) {
    return index.occurrences(key).toList();
}

} // namespace

TEST(LibraryPositionIndex, RemovingGamesKeepsTheOthersInOrderAndLeavesCopiesAlone) {
    LibraryPositionIndex index;
    // Three batches, one per game, with key 1 reached by all three. Removing the middle game then
    // has to join the first and last entries of that key's list.
    index.append(entries({{1, at(gameA, 1, "e4")}, {2, at(gameA, 2, "e5")}}));
    index.append(entries({{1, at(gameB, 1, "d4")}, {3, at(gameB, 2, "d5", QStringLiteral("2:1"))}}));
    index.append(entries({{1, at(gameC, 1, "e4")}, {2, at(gameC, 2, "c5")}}));
    ASSERT_EQ(index.size(), 3);
    // The extra parentheses keep the macro from splitting its arguments at the commas between the
    // braces.
    EXPECT_EQ(listOf(index, 1), (QList{at(gameA, 1, "e4"), at(gameB, 1, "d4"), at(gameC, 1, "e4")}));

    // Taken before the removal: from here on, a change to index must not show through in saved.
    const LibraryPositionIndex saved = index;
    index.removeGames({gameB});
    // A key only game B reached goes; the others keep their order.
    EXPECT_FALSE(index.contains(std::uint64_t(3)));
    EXPECT_EQ(listOf(index, 1), (QList{at(gameA, 1, "e4"), at(gameC, 1, "e4")}));
    // Six occurrences went in and game B had two of them.
    EXPECT_EQ(index.occurrenceCount(), 4);
    // The copy a save holds is what the index was.
    EXPECT_EQ(listOf(saved, 3), QList{at(gameB, 2, "d5", QStringLiteral("2:1"))});
    EXPECT_EQ(saved.occurrenceCount(), 6);

    // Enough removed to compact, then the same game added again.
    index.removeGames({gameA, QUuid::createUuid()});
    // Game A comes back after game C, so under key 2 its new move follows C's. Its old e4 and e5
    // must not return with it.
    index.append(entries({{2, at(gameA, 2, "e6")}, {4, at(gameA, 3, "Nf3")}}));
    EXPECT_EQ(listOf(index, 1), QList{at(gameC, 1, "e4")});
    EXPECT_EQ(listOf(index, 2), (QList{at(gameC, 2, "c5"), at(gameA, 2, "e6")}));
    EXPECT_EQ(listOf(index, 4), QList{at(gameA, 3, "Nf3")});
    // Two were left of game C and two came in with game A. The random id removed along with A
    // matched no game and took nothing away.
    EXPECT_EQ(index.occurrenceCount(), 4);

    index.removeGames({gameA, gameC});
    EXPECT_TRUE(index.isEmpty());
    EXPECT_FALSE(saved == index);
}

TEST(LibraryPositionIndex, KeysThatAreNoHashStayText) {
    struct Case {
        const char* key;
        std::optional<std::uint64_t> hash;
    };
    // Just 16 lower-case hex digits make a hash. Sixteen zeros give the hash 0, which must not be
    // mistaken for no hash.
    const Case cases[] = {
        {"463b96181691fc9c", 0x463b96181691fc9cULL},
        {"0000000000000000", 0},
        {"463B96181691FC9C", std::nullopt}, // written in lower case only: kept as it came
        {"463b96181691fc9", std::nullopt},
        {"463b96181691fc9cc", std::nullopt},
        {"k1", std::nullopt},
    };
    LibraryPositionIndex index;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        const QString key = QString::fromLatin1(c.key);
        EXPECT_EQ(LibraryPositionIndex::hashOfKey(key), c.hash);
        // Each occurrence carries its own key as its move text, so the walk below can tell whether
        // a key and its list belong together without relying on the order of the walk.
        index.insert(key, {at(gameA, 1, c.key)});
    }
    // The upper-case spelling counts as a key of its own and is not folded into the lower-case
    // one.
    ASSERT_EQ(index.size(), qsizetype(std::size(cases)));
    for (auto it = index.begin(); it != index.end(); ++it)
        EXPECT_EQ((*it).toList(), QList{at(gameA, 1, it.key().toLatin1().constData())});
    // The same list is reached through the key's text and through its number.
    EXPECT_EQ(index.value(QStringLiteral("463b96181691fc9c")), listOf(index, 0x463b96181691fc9cULL));

    // Insert replaces a key's list, as it did when the index was a hash of lists.
    index.insert(QStringLiteral("k1"), {at(gameB, 4, "Qh5")});
    EXPECT_EQ(index.value(QStringLiteral("k1")), QList{at(gameB, 4, "Qh5")});
}

TEST(LibraryPositionIndex, TheWritersLayoutAndAnyOtherReadAlike) {
    LibraryPositionIndex index;
    index.append(entries({{0x463b96181691fc9cULL, at(gameA, 1, "e4")},
                          {0x823c9b50fd114196ULL, at(gameA, 2, "e5", QStringLiteral("2:1 ♞"))}}));
    // The quote and the backslash in the move have to be escaped on the way out and restored on
    // the way in.
    index.append(entries(
        {{0x463b96181691fc9cULL, at(gameB, 1, "d4")}, {0x823c9b50fd114196ULL, at(gameB, 12, "N\"f3\\")}}));
    index.insert(QStringLiteral("hand-written"), {at(gameC, 3, "c4")});
    const QByteArray written = PositionIndexFile::encode(index, 3);
    // Indented with its members in another order: nothing takes the writer's layout.
    const QByteArray reformatted = QJsonDocument::fromJson(written).toJson(QJsonDocument::Indented);
    // Were the two forms equal, the loop would test the writer's layout twice and the other one
    // not at all.
    ASSERT_NE(reformatted, written);
    for (const QByteArray& bytes : {written, reformatted}) {
        const auto read = PositionIndexFile::decodeCurrent(bytes, 3);
        ASSERT_TRUE(read);
        EXPECT_TRUE(*read == index);
        // Compares the length and not the bytes, which leaves open the order in which the read
        // index gives its keys.
        EXPECT_EQ(PositionIndexFile::encode(*read, 3).size(), written.size());
    }

    // A key given twice keeps its last list; a ply past 32 bits refuses the file.
    const QByteArray twice = R"({"keyVersion":4,"gamesCount":1,"occurrences":{
        "463b96181691fc9c":[{"gameID":"6F1E2D3C-4B5A-4978-8695-A4B3C2D1E0F9","ply":1,"san":"e4"}],
        "463b96181691fc9c":[{"gameID":"6F1E2D3C-4B5A-4978-8695-A4B3C2D1E0F9","ply":1,"san":"c4"}]}})";
    const auto last = PositionIndexFile::decodeCurrent(twice, 1);
    ASSERT_TRUE(last);
    EXPECT_EQ(listOf(*last, 0x463b96181691fc9cULL), QList{at(gameA, 1, "c4")});
    // 4294967296 is 2 to the power 32, one more than 32 unsigned bits hold. The replacement works
    // on a copy and changes both lists.
    EXPECT_FALSE(
        PositionIndexFile::decodeCurrent(QByteArray(twice).replace("\"ply\":1,", "\"ply\":4294967296,"), 1));
}

// Keys of one game's moves and of neighbouring numbers share places: each
// removal moves the keys after it back, and a key left out of reach would
// vanish from the index.
TEST(LibraryPositionIndex, KeysAddedAndRemovedInAnyOrderStayFound) {
    using Chain = LibraryPositionIndex::Chain;
    HashedChains<Chain> table;
    // The model the table is held to: the same additions and removals go to both, and after each
    // round they must agree.
    std::map<std::uint64_t, quint32> expected;
    std::mt19937_64 random(11);
    for (quint32 round = 0; round < 6; ++round) {
        for (int i = 0; i < 3000; ++i) {
            // Three keys in four come from 0 to 4999, which makes neighbours and repeats common.
            // The rest are spread over 64 bits.
            const std::uint64_t key = random() % 4 == 0 ? random() : random() % 5000;
            // Writing an existing key replaces its value, so the round number shows whether a
            // lookup finds the latest one.
            table[key] = Chain{round, round};
            expected[key] = round;
        }
        for (int i = 0; i < 2000; ++i) {
            // The key is often absent, so removing what is not there must change nothing. The
            // large keys are hardly ever drawn here, so they pile up from round to round and the
            // table keeps growing.
            const std::uint64_t key = random() % 5000;
            table.remove(key);
            expected.erase(key);
        }
        ASSERT_EQ(table.size(), qsizetype(expected.size()));
        for (const auto& [key, value] : expected) {
            const Chain* chain = table.find(key);
            ASSERT_TRUE(chain);
            EXPECT_EQ(chain->first, value);
        }
        qsizetype walked = 0;
        // nextUsed gives the first used place at or after its argument, and a result at capacity
        // or beyond ends the walk. Equal counts and known keys together show that no removed key
        // is left behind.
        for (qsizetype at = table.nextUsed(0); at < table.capacity(); at = table.nextUsed(at + 1)) {
            ++walked;
            EXPECT_TRUE(expected.count(table.keyAt(at)));
        }
        EXPECT_EQ(walked, table.size());
    }
    // A removal in the original must leave the copy's own places as they were.
    const HashedChains<Chain> copy = table;
    table.remove(expected.begin()->first);
    EXPECT_TRUE(copy.contains(expected.begin()->first));
    EXPECT_FALSE(table.contains(expected.begin()->first));
}
