/*
 * Checks how the online accounts and the Lichess token are kept: accounts as a JSON list in the
 * settings, the token in the keychain. A test builds a store with makeStore(), changes it, then
 * compares three views: the accounts in memory, the bytes in the settings and the signals sent.
 * Building another store over the same settings, keychain and clock plays the part of the next
 * launch, which is how reading, migration and damaged data are reached. The fake keychain can
 * refuse or hold back its answers, and the fake clock makes dates and the names of set-aside
 * copies predictable.
 */
#include "app/state/OnlineAccountsStore.h"
#include "core/diagnostics/DiagnosticJournal.h"
#include "core/settings/Settings.h"
#include "core/util/JsonCoding.h"
#include "support/FakeClock.h"
#include "support/FakeKeychain.h"
#include "support/TestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace corvane {
namespace {

using Key = OnlineAccountsStore;

QByteArray json(const char* text) {
    return QByteArray(text);
}

class OnlineAccountsStoreTest : public ::testing::Test {
  protected:
    // The journal is optional, and only the test that reads its events passes one. The store
    // receives plain pointers to the fakes, so it must not outlive the fixture.
    std::unique_ptr<OnlineAccountsStore> makeStore(DiagnosticJournal* journal = nullptr) {
        return std::make_unique<OnlineAccountsStore>(
            settings,
            OnlineAccountsStore::Services{.keychain = &keychain, .journal = journal, .clock = &clock});
    }
    QByteArray stored(const QString& key = Key::storageKey) const {
        return settings.value(key).toByteArray();
    }
    // A missing or malformed value also gives an empty array, because Qt returns a null document
    // for it. A size of zero therefore does not prove that "[]" was written.
    QJsonArray storedArray() const { return QJsonDocument::fromJson(stored()).array(); }
    // Keys of the settings that hold a copy of damaged accounts.
    QStringList corruptKeys() const {
        // The names of the copies end in a time, and sometimes in a further number, so they are
        // found by their prefix.
        QStringList keys;
        for (const QString& key : QSettings().allKeys()) {
            if (key.startsWith(Key::storageKey + ".corrupt-"))
                keys << key;
        }
        return keys;
    }
    std::optional<QString> keychainToken() const { return keychain.secret(Key::tokenItem); }

    // Comes first so that the settings are isolated before the members below are set up. A test
    // may open a second scope inside this one to start again from empty settings, and the shared
    // reference below then sees those.
    test::ScopedSettings scope;
    Settings& settings = Settings::shared();
    test::FakeKeychain keychain;
    test::FakeClock clock;
};

TEST_F(OnlineAccountsStoreTest, WritesTheSavedAccountsInTheStoredFormAndReadsThemBack) {
    auto store = makeStore();
    const OnlineAccount alice = store->addAccount(OnlinePlatform::lichess, "  alice\n");
    // Placed between the two saved accounts, so that skipping it must leave their order intact.
    store->addEphemeralAccount(OnlinePlatform::lichess, "visitor");
    const OnlineAccount bob = store->addAccount(OnlinePlatform::chesscom, "Bob \"B\"");
    store->setMine(bob.id, false);
    store->setPrimary(alice.id);

    const double added = json::secondsSinceReferenceDate(clock.wallNow());
    // Pins the number written literally in the expected text. If the fake clock's time changes,
    // the test stops here instead of failing on a long comparison of bytes.
    ASSERT_EQ(added, 770472000);
    // Compared byte for byte, so the order of the keys, the absence of spaces, the dates written
    // as whole numbers and the escaped quotes are all part of the format.
    const QByteArray expected =
        "[{\"id\":\"" + json::uuidText(alice.id).toLatin1() +
        "\",\"platform\":\"lichess\",\"username\":\"alice\",\"isActive\":true,"
        "\"addedAt\":770472000,\"isPrimary\":true,\"isMine\":true},"
        "{\"id\":\"" +
        json::uuidText(bob.id).toLatin1() +
        "\",\"platform\":\"chesscom\",\"username\":\"Bob \\\"B\\\"\",\"isActive\":true,"
        "\"addedAt\":770472000,\"isPrimary\":false,\"isMine\":false}]";
    EXPECT_EQ(stored(), expected);

    // The next launch finds the saved accounts as they were, without the ephemeral one.
    QList<OnlineAccount> saved = store->accounts();
    // Works on a copy of the list; the store keeps its ephemeral account.
    saved.removeIf([](const OnlineAccount& account) { return account.isEphemeral; });
    ASSERT_EQ(saved.size(), 2);
    EXPECT_EQ(makeStore()->accounts(), saved);
}

TEST_F(OnlineAccountsStoreTest, AddingAKnownNameReactivatesItAndOtherPlatformsAndEphemeralsAddNew) {
    auto store = makeStore();
    const OnlineAccount alice = store->addAccount(OnlinePlatform::lichess, "alice");
    // The account is switched off first, so that adding its name again has something to change.
    store->setActive(alice.id, false);
    ASSERT_FALSE(storedArray()[0].toObject()["isActive"].toBool());

    // The spy starts after the setup, so its count covers only what follows.
    QSignalSpy changed(store.get(), &OnlineAccountsStore::accountsChanged);
    const OnlineAccount again = store->addAccount(OnlinePlatform::lichess, " Alice ");
    EXPECT_EQ(again.id, alice.id);
    // Names are compared trimmed and without regard to case, but the first spelling is the one
    // that stays.
    EXPECT_EQ(again.username, "alice");
    EXPECT_TRUE(again.isActive);
    EXPECT_EQ(store->accounts().size(), 1);
    EXPECT_TRUE(storedArray()[0].toObject()["isActive"].toBool());
    EXPECT_EQ(changed.count(), 1);

    // Already active: nothing changes, nothing is written.
    settings.setValue(Key::storageKey, json("sentinel"));
    store->addAccount(OnlinePlatform::lichess, "ALICE");
    EXPECT_EQ(stored(), "sentinel");
    EXPECT_EQ(changed.count(), 1);

    const OnlineAccount onChesscom = store->addAccount(OnlinePlatform::chesscom, "Alice");
    EXPECT_NE(onChesscom.id, alice.id);
    // An ephemeral account does not merge with a saved one of the same name; it becomes a second
    // entry with its own identity.
    const OnlineAccount visitor = store->addEphemeralAccount(OnlinePlatform::lichess, " alice ");
    EXPECT_NE(visitor.id, alice.id);
    EXPECT_EQ(visitor.username, "alice");
    EXPECT_TRUE(visitor.isEphemeral);
    ASSERT_EQ(store->accounts().size(), 3);
    // Three accounts in memory, two in the settings: the ephemeral one is the difference.
    EXPECT_EQ(storedArray().size(), 2);

    // Removing a saved account writes the others, never the ephemeral one.
    store->removeAccount(onChesscom.id);
    EXPECT_EQ(store->accounts().size(), 2);
    ASSERT_EQ(storedArray().size(), 1);
    EXPECT_EQ(storedArray()[0].toObject()["id"].toString(), json::uuidText(alice.id));
}

TEST_F(OnlineAccountsStoreTest, AskingToKeepAnEphemeralNameKeepsIt) {
    auto store = makeStore();
    const OnlineAccount visitor = store->addEphemeralAccount(OnlinePlatform::chesscom, "hikaru");
    // Adding an ephemeral account puts no element in the stored list.
    ASSERT_EQ(storedArray().size(), 0);
    const OnlineAccount kept = store->addAccount(OnlinePlatform::chesscom, "Hikaru");
    // The ephemeral entry is turned into a saved one in place: it keeps its identity and first
    // spelling, and no second entry appears.
    EXPECT_EQ(kept.id, visitor.id);
    EXPECT_FALSE(kept.isEphemeral);
    EXPECT_EQ(store->accounts().size(), 1);
    ASSERT_EQ(storedArray().size(), 1);
    EXPECT_EQ(storedArray()[0].toObject()["username"].toString(), "hikaru");
}

// Each change that changes nothing neither notifies nor writes; removal always writes.
TEST_F(OnlineAccountsStoreTest, ChangesThatChangeNothingStaySilent) {
    auto store = makeStore();
    const OnlineAccount first = store->addAccount(OnlinePlatform::lichess, "first");
    const OnlineAccount second = store->addAccount(OnlinePlatform::lichess, "second");
    const OnlineAccount other = store->addAccount(OnlinePlatform::chesscom, "other");
    // Both platforms get their primary account here, so that choosing the first one again in the
    // table below changes nothing.
    store->setPrimary(first.id);
    store->setPrimary(other.id);
    const QUuid unknown = QUuid::createUuid();

    struct Case {
        const char* name;
        std::function<void()> change;
    };
    const Case cases[] = {
        {"rename to blanks", [&] { store->renameAccount(first.id, " \n\t "); }},
        {"rename an unknown id", [&] { store->renameAccount(unknown, "someone"); }},
        {"activate the active", [&] { store->setActive(first.id, true); }},
        {"mine stays mine", [&] { store->setMine(first.id, true); }},
        {"unknown id active", [&] { store->setActive(unknown, false); }},
        {"unknown id mine", [&] { store->setMine(unknown, false); }},
        {"primary again", [&] { store->setPrimary(first.id); }},
        {"primary of an unknown id", [&] { store->setPrimary(unknown); }},
    };
    const QList<OnlineAccount> before = store->accounts();
    QSignalSpy changed(store.get(), &OnlineAccountsStore::accountsChanged);
    for (const Case& c : cases) {
        // The marker is laid down again for each case, so a write is blamed on the case that made
        // it.
        settings.setValue(Key::storageKey, json("sentinel"));
        c.change();
        EXPECT_EQ(stored(), "sentinel") << c.name;
        EXPECT_EQ(store->accounts(), before) << c.name;
    }
    EXPECT_EQ(changed.count(), 0);

    store->removeAccount(unknown);
    EXPECT_EQ(changed.count(), 0);
    // The marker would read as an empty array, so three elements prove that the list was written
    // again.
    EXPECT_EQ(storedArray().size(), 3) << "an unknown id still rewrites the stored list";

    // Renaming to the same name writes, but tells nobody.
    settings.setValue(Key::storageKey, json("sentinel"));
    // Once trimmed, the new name equals the current one. Unlike a blank name, which is ignored, it
    // still goes through to the write.
    store->renameAccount(second.id, " second ");
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(storedArray().size(), 3);
}

TEST_F(OnlineAccountsStoreTest, PrimaryIsPerPlatform) {
    auto store = makeStore();
    const OnlineAccount a = store->addAccount(OnlinePlatform::lichess, "a");
    const OnlineAccount b = store->addAccount(OnlinePlatform::lichess, "b");
    const OnlineAccount c = store->addAccount(OnlinePlatform::chesscom, "c");
    // The Chess.com primary is chosen first, so the later choices on Lichess have a flag they must
    // not clear.
    store->setPrimary(c.id);
    store->setActive(b.id, false);
    store->setPrimary(a.id);
    // Takes over from the account chosen just before, which must lose the flag. This one is
    // inactive, and becoming primary must not switch it on again.
    store->setPrimary(b.id);

    const auto primaries = [&] {
        QList<bool> flags;
        for (const OnlineAccount& account : store->accounts())
            flags << account.isPrimary;
        return flags;
    };
    // In the order of addition: the first Lichess account gave way to the second, and the
    // Chess.com one kept its flag.
    EXPECT_EQ(primaries(), (QList<bool>{false, true, true}));
    // The other flags are left alone.
    EXPECT_FALSE(store->accounts()[1].isActive);
    EXPECT_EQ(storedArray()[0].toObject()["isPrimary"].toBool(), false);
    EXPECT_EQ(storedArray()[1].toObject()["isPrimary"].toBool(), true);
}

TEST_F(OnlineAccountsStoreTest, ReadsEachStoredElementWithItsDefaults) {
    const QString id = "0F6B1C52-5A38-4F43-9E0B-7C1B2F3A4D5E";
    struct Case {
        const char* name;
        QByteArray element;
        bool decodes;
    };
    // Identity, platform and username are required; the rest may be missing. A null flag counts as
    // missing, but a flag or date of the wrong type makes the element unreadable. Platform names
    // must match in case, whereas identities may be in either case, as "date zero" shows with its
    // lower-case one.
    const Case cases[] = {
        {"only the required keys",
         R"({"id":"0F6B1C52-5A38-4F43-9E0B-7C1B2F3A4D5E","platform":"lichess","username":"alice"})", true},
        {"date zero", R"({"id":"0f6b1c52-5a38-4f43-9e0b-7c1b2f3a4d5e","platform":"chesscom","username":"bob",
          "addedAt":0,"isActive":false,"isPrimary":true,"isMine":false})",
         true},
        {"null flags read as absent",
         R"({"id":"0F6B1C52-5A38-4F43-9E0B-7C1B2F3A4D5E","platform":"lichess","username":"a","isMine":null})",
         true},
        {"unknown platform",
         R"({"id":"0F6B1C52-5A38-4F43-9E0B-7C1B2F3A4D5E","platform":"fide","username":"a"})", false},
        {"platform in capitals",
         R"({"id":"0F6B1C52-5A38-4F43-9E0B-7C1B2F3A4D5E","platform":"Lichess","username":"a"})", false},
        {"no username", R"({"id":"0F6B1C52-5A38-4F43-9E0B-7C1B2F3A4D5E","platform":"lichess"})", false},
        {"bad id", R"({"id":"alice","platform":"lichess","username":"a"})", false},
        {"flag as text",
         R"({"id":"0F6B1C52-5A38-4F43-9E0B-7C1B2F3A4D5E","platform":"lichess","username":"a","isMine":"yes"})",
         false},
        {"date as text",
         R"({"id":"0F6B1C52-5A38-4F43-9E0B-7C1B2F3A4D5E","platform":"lichess","username":"a","addedAt":"today"})",
         false},
        {"not an object", R"("alice")", false},
    };
    for (const Case& c : cases) {
        // Gives each case empty settings, so nothing written for the previous one can be read.
        test::ScopedSettings clean;
        // The good element beside shows that one bad element fails the whole list.
        const QByteArray good =
            R"({"id":"11111111-2222-3333-4444-555555555555","platform":"lichess","username":"good"})";
        settings.setValue(Key::storageKey, "[" + good + "," + c.element + "]");
        auto store = makeStore();
        if (!c.decodes) {
            EXPECT_TRUE(store->accounts().isEmpty()) << c.name;
            continue;
        }
        // The good element comes first, so the one under test is at index 1.
        ASSERT_EQ(store->accounts().size(), 2) << c.name;
        const OnlineAccount& read = store->accounts()[1];
        EXPECT_EQ(read.id, QUuid::fromString(id)) << c.name;
        EXPECT_FALSE(read.isEphemeral) << c.name;
        // This case is recognised by its name. Renaming it in the table alone would send it to the
        // other branch, which expects the defaults.
        if (QByteArray(c.name) == "date zero") {
            EXPECT_EQ(read.platform, OnlinePlatform::chesscom);
            // Zero is a real date, the origin from which stored seconds are counted, and must not
            // be taken for a missing one.
            EXPECT_EQ(read.addedAt, QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC));
            EXPECT_FALSE(read.isActive);
            EXPECT_TRUE(read.isPrimary);
            EXPECT_FALSE(read.isMine);
        } else {
            // Without a stored date the account counts as added now. The fake clock still shows
            // the time it gave the store, so the two can be compared exactly.
            EXPECT_EQ(read.addedAt, clock.wallNow()) << c.name;
            EXPECT_TRUE(read.isActive) << c.name;
            EXPECT_FALSE(read.isPrimary) << c.name;
            EXPECT_TRUE(read.isMine) << c.name;
        }
    }
}

TEST_F(OnlineAccountsStoreTest, AnEmptyListIsReadAsNoAccountWithoutTheLegacyKey) {
    // An empty list is a valid stored answer, different from no list at all. Falling back to the
    // legacy names here would bring back accounts that had been removed.
    settings.setValue(Key::storageKey, json("[]"));
    settings.setValue(Key::storageKeyLegacy, json(R"({"lichess":"alice"})"));
    auto store = makeStore();
    EXPECT_TRUE(store->accounts().isEmpty());
    EXPECT_EQ(stored(), "[]");
}

TEST_F(OnlineAccountsStoreTest, MigratesTheLegacyNamesOnce) {
    // Of the three entries one survives: the name is trimmed, the unknown platform is passed over
    // and the empty name is dropped.
    settings.setValue(Key::storageKeyLegacy,
                      json(R"({"lichess": " alice ", "other": "bob", "chesscom": ""})"));
    auto store = makeStore();
    ASSERT_EQ(store->accounts().size(), 1);
    const OnlineAccount& alice = store->accounts()[0];
    EXPECT_EQ(alice.platform, OnlinePlatform::lichess);
    EXPECT_EQ(alice.username, "alice");
    EXPECT_TRUE(alice.isActive);
    EXPECT_TRUE(alice.isMine);
    EXPECT_FALSE(alice.isPrimary);
    EXPECT_EQ(alice.addedAt, clock.wallNow());
    ASSERT_EQ(storedArray().size(), 1);
    EXPECT_TRUE(settings.contains(Key::storageKeyLegacy)) << "the legacy key is only ever read";
    EXPECT_TRUE(corruptKeys().isEmpty());

    // From then on the stored list wins.
    EXPECT_EQ(makeStore()->accounts(), store->accounts());

    // A legacy value that is not text to text yields nothing and writes nothing.
    test::ScopedSettings clean;
    // The number beside it spoils the good name too: the legacy value is read whole or not at all.
    settings.setValue(Key::storageKeyLegacy, json(R"({"lichess": "alice", "chesscom": 3})"));
    EXPECT_TRUE(makeStore()->accounts().isEmpty());
    EXPECT_FALSE(settings.contains(Key::storageKey));
}

TEST_F(OnlineAccountsStoreTest, DamagedAccountsAreSetAsideBeforeTheLegacyNamesReplaceThem) {
    test::TempDir dir;
    DiagnosticJournal journal(65536, 2);
    journal.configure(dir.path(), DiagnosticJournal::Role::macApp, 1);
    // Well-formed JSON, yet damaged to the store because of its unknown platform. The name in it
    // shows what is at stake if the list were overwritten without a copy.
    const QByteArray damaged =
        R"([{"id":"0F6B1C52-5A38-4F43-9E0B-7C1B2F3A4D5E","platform":"fide","username":"kept"}])";
    settings.setValue(Key::storageKey, damaged);
    settings.setValue(Key::storageKeyLegacy, json(R"({"chesscom":"bob"})"));

    auto store = makeStore(&journal);
    ASSERT_EQ(store->accounts().size(), 1);
    EXPECT_EQ(store->accounts()[0].username, "bob");
    EXPECT_EQ(storedArray().size(), 1);
    // The copy's name is the storage key, ".corrupt-" and the clock's time in seconds. The fake
    // clock lets the test work it out in advance.
    const QString aside = Key::storageKey + ".corrupt-" + QString::number(clock.wallNow().toSecsSinceEpoch());
    EXPECT_EQ(corruptKeys(), QStringList{aside});
    // The copy holds the very bytes that could not be read, not a repaired form of them.
    EXPECT_EQ(stored(aside), damaged);
    const auto events = journal.snapshot().events;
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, DiagnosticJournal::Kind::damagedDataSetAside);
    // The event reports the size of the damaged value in bytes.
    EXPECT_EQ(events[0].metrics.total, damaged.size());
}

TEST_F(OnlineAccountsStoreTest, DamagedAccountsWithoutLegacyNamesStayUntilTheFirstWrite) {
    // JSON cut off in the middle, unlike the well-formed list with an unknown platform in the
    // previous test.
    const QByteArray damaged = "[{\"id\":";
    settings.setValue(Key::storageKey, damaged);
    // Builds a store and drops it at once, as a launch without changes would, so the next line is
    // already the second reading of the damaged value.
    makeStore();
    auto store = makeStore();
    EXPECT_TRUE(store->accounts().isEmpty());
    EXPECT_EQ(stored(), damaged);
    EXPECT_TRUE(corruptKeys().isEmpty()) << "nothing is copied while nothing is written";

    // Two writes in the same second keep two copies apart.
    store->addAccount(OnlinePlatform::lichess, "alice");
    // Damages the list again and leaves the work to a new store, because damage is noticed on
    // loading. The clock has not moved, so the second copy would get the same name and receives
    // "-2" to avoid replacing the first.
    settings.setValue(Key::storageKey, damaged);
    makeStore()->addAccount(OnlinePlatform::lichess, "bob");
    const QString aside = Key::storageKey + ".corrupt-" + QString::number(clock.wallNow().toSecsSinceEpoch());
    EXPECT_EQ(corruptKeys(), (QStringList{aside, aside + "-2"}));
    EXPECT_EQ(stored(aside), damaged);
    EXPECT_EQ(stored(aside + "-2"), damaged);
}

TEST_F(OnlineAccountsStoreTest, ListsNamesByActivityAndOwnership) {
    auto store = makeStore();
    // A name made of blanks is accepted and kept as an empty one, which the lists below treat in
    // different ways.
    const OnlineAccount blank = store->addAccount(OnlinePlatform::lichess, "  ");
    const OnlineAccount idle = store->addAccount(OnlinePlatform::lichess, "Idle");
    const OnlineAccount followed = store->addAccount(OnlinePlatform::lichess, "Magnus");
    store->addAccount(OnlinePlatform::lichess, " Me ");
    store->addAccount(OnlinePlatform::chesscom, "MeToo");
    store->setActive(idle.id, false);
    store->setMine(followed.id, false);
    store->addEphemeralAccount(OnlinePlatform::lichess, "Guest");

    // The first two Lichess accounts are passed over, one for its empty name and one for being
    // inactive. Being marked as not the user's own does not exclude the third.
    EXPECT_EQ(store->firstActiveUsername(OnlinePlatform::lichess), "Magnus");
    EXPECT_EQ(store->firstActiveUsername(OnlinePlatform::chesscom), "MeToo");
    // With true, only the user's own accounts are listed, so the followed one is missing here and
    // appears with false just below. The empty name stays in, and an ephemeral account counts as
    // the user's own.
    EXPECT_EQ(store->activeUsernames(OnlinePlatform::lichess, true), (QStringList{"", "Me", "Guest"}));
    EXPECT_EQ(store->activeUsernames(OnlinePlatform::lichess, false),
              (QStringList{"", "Magnus", "Me", "Guest"}));
    // An inactive account of the user's still names the user's side.
    EXPECT_EQ(store->normalizedUsernames(), (QSet<QString>{"idle", "me", "metoo", "guest"}));
    // Of the six accounts, this leaves out the followed one and the next line leaves out the idle
    // one, hence five in both cases.
    EXPECT_EQ(store->myAccounts().size(), 5);
    EXPECT_EQ(store->activeAccounts().size(), 5);
    EXPECT_FALSE(store->activeAccounts().contains(store->accounts()[1]));

    store->removeAccount(blank.id);
    store->setActive(followed.id, false);
    // Removing the blank account moved the others up by one: index 2 is now "Me" and index 4 the
    // guest. With these two and the followed one switched off, no active Lichess account remains,
    // while the Chess.com one is still active.
    store->setActive(store->accounts()[2].id, false);
    store->setActive(store->accounts()[4].id, false);
    EXPECT_EQ(store->firstActiveUsername(OnlinePlatform::lichess), std::nullopt);
}

TEST_F(OnlineAccountsStoreTest, KeepsTheTokenInTheKeychainOnly) {
    auto store = makeStore();
    QSignalSpy changed(store.get(), &OnlineAccountsStore::lichessTokenChanged);
    QSignalSpy notKept(store.get(), &OnlineAccountsStore::lichessTokenNotKept);
    store->saveLichessToken("  lip_abc\n");
    EXPECT_EQ(store->lichessToken(), "lip_abc");
    EXPECT_EQ(keychainToken(), "lip_abc");
    // A static call, so the token can be had without holding the store. It must agree with the
    // store's own answer.
    EXPECT_EQ(OnlineAccountsStore::loadLichessToken(), "lip_abc");
    EXPECT_FALSE(settings.contains(Key::legacyTokenKey));
    EXPECT_TRUE(store->lichessTokenWarning().isEmpty());
    store->saveLichessToken("lip_abc");
    EXPECT_EQ(changed.count(), 1) << "an equal token tells nobody";
    EXPECT_EQ(notKept.count(), 0);

    // The next launch reads it back from the keychain.
    store.reset();
    store = makeStore();
    EXPECT_EQ(store->lichessToken(), "lip_abc");
    EXPECT_FALSE(settings.contains(Key::legacyTokenKey));

    // Blanks remove it everywhere, a copy in the clear included.
    settings.setValue(Key::legacyTokenKey, "lip_old");
    store->saveLichessToken(" \n ");
    // The absence of a token is an empty text from the store, but nullopt from the static call
    // below.
    EXPECT_EQ(store->lichessToken(), "");
    EXPECT_EQ(keychainToken(), std::nullopt);
    EXPECT_FALSE(settings.contains(Key::legacyTokenKey));
    EXPECT_EQ(OnlineAccountsStore::loadLichessToken(), std::nullopt);
}

TEST_F(OnlineAccountsStoreTest, ARefusedTokenLivesUntilQuitAndTheUserIsTold) {
    // Refuses before the store is built, so the first reading is refused as well as the later
    // write.
    keychain.refusing = true;
    auto store = makeStore();
    QSignalSpy notKept(store.get(), &OnlineAccountsStore::lichessTokenNotKept);
    store->saveLichessToken("lip_abc");
    ASSERT_EQ(notKept.count(), 1);
    EXPECT_EQ(notKept[0][0].toString(),
              "Le trousseau du système est indisponible : le token Lichess ne sera pas "
              "conservé après la fermeture de Corvane.");
    EXPECT_EQ(store->lichessTokenWarning(), notKept[0][0].toString());
    EXPECT_EQ(store->lichessToken(), "lip_abc");
    EXPECT_EQ(OnlineAccountsStore::loadLichessToken(), "lip_abc");
    EXPECT_FALSE(settings.contains(Key::legacyTokenKey)) << "never written in the clear";
    // Searches the values under all keys and not only the legacy one, since a token in the clear
    // would be as exposed under another name.
    for (const QString& key : QSettings().allKeys())
        EXPECT_FALSE(settings.value(key).toString().contains("lip_abc")) << key.toStdString();

    // Once the keychain takes it, the warning goes.
    keychain.refusing = false;
    // The same token is handed to the keychain again although its value has not changed, which is
    // what allows a failed save to be retried.
    store->saveLichessToken("lip_abc");
    EXPECT_TRUE(store->lichessTokenWarning().isEmpty());
    keychain.refusing = true;

    // A rebuilt store knows no token when its keychain refuses.
    keychain.secrets.clear();
    store = makeStore();
    EXPECT_EQ(store->lichessToken(), "");
    EXPECT_EQ(OnlineAccountsStore::loadLichessToken(), std::nullopt);
}

TEST_F(OnlineAccountsStoreTest, MovesALegacyTokenIntoTheKeychain) {
    settings.setValue(Key::legacyTokenKey, " lip_old ");
    keychain.refusing = true;
    {
        // Lives only in this block, so the store built after it is a second launch. The token can
        // be used in the first one already, trimmed, even though the keychain would not take it.
        auto store = makeStore();
        EXPECT_EQ(store->lichessToken(), "lip_old");
        EXPECT_EQ(OnlineAccountsStore::loadLichessToken(), "lip_old");
        EXPECT_TRUE(settings.contains(Key::legacyTokenKey)) << "left until the keychain takes it";
    }
    keychain.refusing = false;
    auto store = makeStore();
    EXPECT_EQ(store->lichessToken(), "lip_old");
    EXPECT_EQ(keychainToken(), "lip_old");
    EXPECT_FALSE(settings.contains(Key::legacyTokenKey));

    // A copy in the clear beside a token in the keychain is stale: it goes, the keychain's wins.
    settings.setValue(Key::legacyTokenKey, "lip_stale");
    // The keychain already holds a token, so the copy in the clear is deleted instead of moved:
    // the older text must not replace the newer secret.
    store = makeStore();
    EXPECT_EQ(store->lichessToken(), "lip_old");
    EXPECT_FALSE(settings.contains(Key::legacyTokenKey));
}

TEST_F(OnlineAccountsStoreTest, ALateKeychainAnswerDoesNotUndoANewerToken) {
    // Put straight into the fake keychain, as an earlier launch would have left it, before a store
    // exists to read it.
    keychain.secrets.insert(test::FakeKeychain::keyOf(Key::tokenItem), "lip_old");
    keychain.holding = true;
    auto store = makeStore();
    EXPECT_EQ(store->lichessToken(), "") << "nothing until the keychain answers";
    store->saveLichessToken("lip_new");
    // Two requests are waiting: the reading begun when the store was built and the writing of the
    // new token.
    ASSERT_EQ(keychain.heldCount(), 2);
    // The reading now answers with the old token, after the user has given a new one. Accepting it
    // would undo that choice in memory while the keychain received the new token.
    keychain.release();
    EXPECT_EQ(store->lichessToken(), "lip_new");
    EXPECT_EQ(keychainToken(), "lip_new");
    EXPECT_EQ(OnlineAccountsStore::loadLichessToken(), "lip_new");

    // An answer for a store already gone is dropped.
    auto gone = makeStore();
    // Destroyed while its reading is still held back, so the answer released next finds no store
    // to go to.
    gone.reset();
    keychain.release();
    // The keychain still holds the new token, so nullopt shows that the answer meant for the
    // destroyed store was not made available to others.
    EXPECT_EQ(OnlineAccountsStore::loadLichessToken(), std::nullopt);
}

} // namespace
} // namespace corvane
