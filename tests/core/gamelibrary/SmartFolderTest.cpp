/*
 * Checks smart folders, which are saved searches over the library, and the payload used to drag
 * games about. The fixture tests cover the JSON record, the handling of a damaged file, the
 * editing calls with their revision counts, and the matching of games against criteria. Matching
 * depends on the user's own names, which come from a process-wide source that tests install and
 * the fixture resets. The remaining tests need no library: they merge, encode and decode drag
 * payloads, including what is accepted from plain JSON MIME data.
 */
#include "core/gamelibrary/GameLibrary.h"
#include "core/gamelibrary/LibraryGameDragPayload.h"

#include "LibraryTestSupport.h"
#include "core/util/JsonCoding.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QMimeData>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace corvane;
using namespace corvane::test;

namespace {

class SmartFolderTest : public ::testing::Test {
  protected:
    // The source is static and outlives each test. One test installs a lambda that captures a
    // local by reference, so leaving it in place would let a later test call into a variable that
    // no longer exists.
    void TearDown() override { GameLibrary::accountNamesSource().reset(); }

    TempDir dir;
    GameLibrary library{dir.filePath(QStringLiteral("Library"))};
};

// Leaves every criterion but the text at its default, so two results compare equal exactly when
// their texts do.
SmartFolderCriteria searchFor(const QString& text) {
    SmartFolderCriteria criteria;
    criteria.searchText = text;
    return criteria;
}

// ---- The record ----------------------------------------------------------------------

TEST_F(SmartFolderTest, RecordsRoundTripAndEveryKeyIsRequired) {
    SmartFolder folder{QUuid::createUuid(), QStringLiteral("Sicilienne"),
                       searchFor(QStringLiteral("najdorf")), utc(2025, 3, 1, 10, 30)};
    const QJsonObject json = folder.toJson();
    // Ids are written in upper case without braces, whereas QUuid::toString gives lower case.
    EXPECT_EQ(json.value(QStringLiteral("id")).toString(),
              folder.id.toString(QUuid::WithoutBraces).toUpper());
    EXPECT_DOUBLE_EQ(json.value(QStringLiteral("createdAt")).toDouble(),
                     json::secondsSinceReferenceDate(folder.createdAt));
    const QByteArray text = QJsonDocument(json).toJson(QJsonDocument::Compact);
    // Goes through real JSON text rather than the object in memory, so the date has to survive
    // being printed as a number and parsed back.
    EXPECT_EQ(SmartFolder::fromJson(QJsonDocument::fromJson(text).object()), folder);

    // Each bad record is the valid one with a single alteration, so the refusal can only come from
    // that alteration. A missing date is not replaced by a default.
    QJsonObject noDate = json;
    noDate.remove(QStringLiteral("createdAt"));
    EXPECT_FALSE(SmartFolder::fromJson(noDate));
    QJsonObject badID = json;
    badID.insert(QStringLiteral("id"), QStringLiteral("dossier-1"));
    EXPECT_FALSE(SmartFolder::fromJson(badID));
}

TEST_F(SmartFolderTest, AnUndecodableFileIsCopiedAsideBeforeASaveWritesOverIt) {
    // The library has not written anything yet, so its directory has to be made by hand.
    QDir().mkpath(dir.filePath(QStringLiteral("Library")));
    // Well-formed JSON whose record cannot be decoded: the id is no UUID, and there is no date.
    const QByteArray damaged = R"([{"id":"nope","name":"Vue"}])";
    {
        // The enclosing block closes the file, and so writes out its buffer, before the library
        // loads it.
        QFile file(dir.filePath(QStringLiteral("Library/smartFolders.json")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(damaged);
    }
    library.load();
    EXPECT_TRUE(library.smartFolders().isEmpty());
    // Loading only yields an empty list; it is this creation and the flush after it that write
    // over the damaged file. By then the old bytes must be in a copy.
    library.createSmartFolder(QStringLiteral("Nouvelle"), {});
    library.flush();
    const QStringList copies = QDir(dir.filePath(QStringLiteral("Library")))
                                   .entryList({QStringLiteral("smartFolders.json.corrupt-*")}, QDir::Files);
    // The suffix after "corrupt-" varies, hence the wildcard. Exactly one copy is expected,
    // holding the original bytes unchanged.
    ASSERT_EQ(copies.size(), 1);
    QFile copy(dir.filePath(QStringLiteral("Library/") + copies[0]));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), damaged);
}

// ---- Operations --------------------------------------------------------------------

TEST_F(SmartFolderTest, CreateRenameUpdateAndDelete) {
    QSignalSpy changed(&library, &GameLibrary::smartFoldersChanged);
    // Taken before the creation, to give a lower bound for createdAt without depending on the
    // exact time.
    const QDateTime before = QDateTime::currentDateTimeUtc();
    // A name made only of white space counts as no name and gets the default title, whereas a
    // blank new name in a rename is ignored and the old name stays.
    const SmartFolder untitled =
        library.createSmartFolder(QStringLiteral("   "), searchFor(QStringLiteral("x")));
    EXPECT_EQ(untitled.name, "Sans titre");
    EXPECT_EQ(untitled.criteria, searchFor(QStringLiteral("x")));
    EXPECT_GE(untitled.createdAt, before);
    const SmartFolder named = library.createSmartFolder(QStringLiteral(" Blitz\n"), {});
    EXPECT_EQ(named.name, "Blitz");
    EXPECT_EQ(library.smartFolders().size(), 2);
    EXPECT_EQ(changed.count(), 2);
    // One revision for each of the two creations, counted from a fresh library at 0.
    EXPECT_EQ(library.revision(), 2);

    // Nothing to do: no change, no save.
    library.renameSmartFolder(named.id, QStringLiteral(" \n "));
    library.renameSmartFolder(QUuid::createUuid(), QStringLiteral("Autre"));
    library.updateSmartFolderCriteria(QUuid::createUuid(), searchFor(QStringLiteral("y")));
    EXPECT_EQ(library.revision(), 2);
    EXPECT_EQ(library.smartFolderWithID(named.id)->name, "Blitz");

    library.renameSmartFolder(named.id, QStringLiteral(" Rapides "));
    EXPECT_EQ(library.smartFolderWithID(named.id)->name, "Rapides");
    library.updateSmartFolderCriteria(untitled.id, untitled.criteria); // equal criteria still save
    // From 2, the rename makes 3 and the update with equal criteria makes 4. Updates are not
    // compared with what is stored.
    EXPECT_EQ(library.revision(), 4);
    library.updateSmartFolderCriteria(untitled.id, searchFor(QStringLiteral("y")));
    // A copy taken after the update, to show that only the criteria were replaced while name and
    // creation date stayed.
    const SmartFolder updated = *library.smartFolderWithID(untitled.id);
    EXPECT_EQ(updated.criteria, searchFor(QStringLiteral("y")));
    EXPECT_EQ(updated.name, untitled.name);
    EXPECT_EQ(updated.createdAt, untitled.createdAt);

    library.deleteSmartFolder(QUuid::createUuid()); // unknown id: still saves
    EXPECT_EQ(library.smartFolders().size(), 2);
    // The update to "y" made 5 and the deletion of an unknown id makes 6, although the list itself
    // is unchanged. Renaming or updating an unknown id, by contrast, adds nothing.
    EXPECT_EQ(library.revision(), 6);
    library.deleteSmartFolder(untitled.id);
    EXPECT_FALSE(library.smartFolderWithID(untitled.id));
    EXPECT_EQ(library.smartFolders().size(), 1);
}

// ---- Games matching and own names -------------------------------------------------------

TEST_F(SmartFolderTest, GamesMatchingKeepsLibraryOrderAndUsesOwnNames) {
    // Alix plays White in the first game, Black in the second and is absent from the third, so
    // each game tests a different side of the own-name rule.
    QList<LibraryGame> games{libraryGame(QStringLiteral("Alix"), QStringLiteral("Bruno")),
                             libraryGame(QStringLiteral("Chloé"), QStringLiteral("Alix")),
                             libraryGame(QStringLiteral("Chloé"), QStringLiteral("Bruno"))};
    games[0].result = QStringLiteral("1-0");
    games[1].result = QStringLiteral("1-0");
    games[2].result = QStringLiteral("0-1");
    library.setGames(games);
    // Default criteria let every game through. The second argument is the set of analysed ids,
    // which matters only when analyzedOnly is set.
    EXPECT_EQ(library.gamesMatching({}, {games[1].id()}), games);

    SmartFolderCriteria analysed;
    analysed.analyzedOnly = true;
    // The ids are given in reverse, yet the result follows the library: first game, then third.
    EXPECT_EQ(library.gamesMatching(analysed, {games[2].id(), games[0].id()}),
              QList<LibraryGame>({games[0], games[2]}));

    // Wins are judged from the user's side once an own account names a player.
    SmartFolderCriteria wins;
    wins.results = {QStringLiteral("win")};
    // With no own name known, a win is a win for White: the two 1-0 games match and the 0-1 game
    // does not.
    EXPECT_EQ(library.gamesMatching(wins, {}), QList<LibraryGame>({games[0], games[1]}));
    GameLibrary::accountNamesSource().install([] { return QStringList{QStringLiteral(" ALIX ")}; });
    // Alix won the first game as White but lost the second as Black, so that one drops out. The
    // third has no own player and is still judged from White's side, which lost. The padded
    // capitals also show that names are trimmed and case-folded before comparison.
    EXPECT_EQ(library.gamesMatching(wins, {}), QList<LibraryGame>({games[0]}));
}

TEST_F(SmartFolderTest, OwnNamesAreTrimmedFoldedAndRebuiltWhenTheAccountsChange) {
    QStringList accounts;
    // Captures by reference, so changing the list below changes what the source returns without
    // installing it again.
    GameLibrary::accountNamesSource().install([&] { return accounts; });
    EXPECT_TRUE(library.myNames().isEmpty());
    accounts = {QStringLiteral(" Alix"), QStringLiteral("alix"), QStringLiteral(" \n")};
    // Three entries become one name: the first two are equal once trimmed and folded, and the
    // blank one is dropped.
    EXPECT_EQ(library.myNames(), QSet<QString>({QStringLiteral("alix")}));
    accounts.push_back(QStringLiteral("Bruno\n"));
    EXPECT_EQ(library.myNames(), QSet<QString>({QStringLiteral("alix"), QStringLiteral("bruno")}));
}

// ---- Drag payload --------------------------------------------------------------------------

TEST(LibraryGameDragPayloadTest, MergeKeepsFirstPlacesAndOnlineIdsApart) {
    const QUuid a = QUuid::createUuid(), b = QUuid::createUuid(), c = QUuid::createUuid();
    const LibraryGameDragPayload first{{a, b}, {QStringLiteral("abc"), QStringLiteral("x")}};
    const LibraryGameDragPayload second{{b, c, a}, {QStringLiteral("ABC"), QStringLiteral("abc")}};
    const auto merged = LibraryGameDragPayload::merged({first, second});
    // The ids arrive as a, b, b, c, a; each keeps its first place and later repeats are dropped.
    EXPECT_EQ(merged.gameIDs, QList<QUuid>({a, b, c}));
    // Online ids are compared with their case, so "abc" and "ABC" both stay while the second "abc"
    // goes.
    EXPECT_EQ(merged.onlineIDs, QStringList({"abc", "x", "ABC"}));
    EXPECT_EQ(LibraryGameDragPayload::merged({}), LibraryGameDragPayload());
    EXPECT_EQ(LibraryGameDragPayload::merged({{}, {}}), LibraryGameDragPayload());
}

TEST(LibraryGameDragPayloadTest, DecodingCases) {
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    // For unreadable cases the two counts are not looked at.
    struct Case {
        QByteArray json;
        bool readable;
        qsizetype games;
        qsizetype online;
    };
    // A missing key and a null both read as an empty list, and unknown keys are ignored. A value
    // of the wrong type, or a single bad element, refuses the whole payload instead of being
    // skipped.
    const Case cases[] = {
        {"{}", true, 0, 0},
        {R"({"onlineIDs":null,"gameIDs":null})", true, 0, 0},
        {QStringLiteral(R"({"gameIDs":["%1"],"onlineIDs":["q1"],"other":1})").arg(id).toUtf8(), true, 1, 1},
        {R"({"gameIDs":["not-a-uuid"]})", false, 0, 0},
        {R"({"gameIDs":[42]})", false, 0, 0},
        {R"({"onlineIDs":[1]})", false, 0, 0},
        {R"({"gameIDs":"x"})", false, 0, 0},
        {"[]", false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json.toStdString());
        const auto payload = LibraryGameDragPayload::fromJson(c.json);
        // Has to hold before the payload is opened; the trace above names the JSON that failed.
        ASSERT_EQ(payload.has_value(), c.readable);
        if (payload) {
            EXPECT_EQ(payload->gameIDs.size(), c.games);
            EXPECT_EQ(payload->onlineIDs.size(), c.online);
        }
    }
}

TEST(LibraryGameDragPayloadTest, PasteboardItemRoundTripsInOrder) {
    const auto empty = LibraryGameDragPayload::pasteboardItem({}, {});
    ASSERT_TRUE(empty->hasFormat(QStringLiteral("application/json")));
    // Compared byte for byte: both keys are written even when their lists are empty, without
    // spaces.
    EXPECT_EQ(empty->data(QStringLiteral("application/json")),
              QByteArray(R"({"gameIDs":[],"onlineIDs":[]})"));

    const QList<QUuid> ids{QUuid::createUuid(), QUuid::createUuid(), QUuid::createUuid()};
    const QStringList online{QStringLiteral("z9"), QStringLiteral("a1")};
    const auto item = LibraryGameDragPayload::pasteboardItem(ids, online);
    EXPECT_TRUE(item->data(QStringLiteral("application/json"))
                    .contains(ids[0].toString(QUuid::WithoutBraces).toUpper().toUtf8()));
    const auto back = LibraryGameDragPayload::fromMimeData(item.get());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->gameIDs, ids);
    EXPECT_EQ(back->onlineIDs, online);
    QMimeData text;
    // The text would decode as an empty payload, but it is stored as plain text. Only data under
    // the JSON type is read.
    text.setText(QStringLiteral("{}"));
    EXPECT_FALSE(LibraryGameDragPayload::fromMimeData(&text));
}

TEST(LibraryGameDragPayloadTest, SeveralItemsStayApartInProcessAndMergeForOthers) {
    const QUuid a = QUuid::createUuid(), b = QUuid::createUuid();
    const QList<LibraryGameDragPayload> items{{{a, b}, {}}, {{b}, {QStringLiteral("x")}}};
    const auto data = LibraryGameDragPayload::pasteboardItems(items);
    // b appears in both items and is kept in both, since nothing is merged on this path.
    EXPECT_EQ(LibraryGameDragPayload::itemsFromMimeData(data.get()), items);
    // Another program sees one payload under the JSON type.
    EXPECT_EQ(LibraryGameDragPayload::fromMimeData(data.get()), LibraryGameDragPayload::merged(items));

    // Carries only the JSON type, as data from elsewhere would, and comes back as a list with one
    // item.
    QMimeData foreign;
    foreign.setData(LibraryGameDragPayload::mimeType, LibraryGameDragPayload{{a}, {}}.toJson());
    EXPECT_EQ(LibraryGameDragPayload::itemsFromMimeData(&foreign),
              (QList<LibraryGameDragPayload>{{{a}, {}}}));
    // setData replaces the earlier bytes for the same type. Undecodable data gives no list at all,
    // which differs from an empty one, and a null pointer gives the same answer.
    foreign.setData(LibraryGameDragPayload::mimeType, R"({"gameIDs":[1]})");
    EXPECT_FALSE(LibraryGameDragPayload::itemsFromMimeData(&foreign));
    EXPECT_FALSE(LibraryGameDragPayload::itemsFromMimeData(nullptr));
}

} // namespace
