/*
 * Checks how the last chosen source and the set of extra sources are kept as JSON in the settings.
 * The fixture writes raw JSON to exercise loading, including damaged and outdated values, and a
 * second test saves through GhostPreferences and reads back. That test also puts game view models
 * on the same settings, to see which choices reach the store and which a new model starts from.
 * The last test covers the equality, hashing and keys of GhostSource, on which the sets of extras
 * depend.
 */
#include "core/session/GhostPreferences.h"
#include "core/session/GameViewModel.h"
#include "core/settings/Settings.h"

#include "support/TestSupport.h"

#include <QFile>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace corvane {
namespace {

// A fixed id, so that its upper-case text can be written out in an expectation.
const QUuid folderID = QUuid::fromString(QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF"));

class GhostPrefs : public ::testing::Test {
  protected:
    // Declared first, so it is in place before the Settings object is created and until after that
    // is destroyed.
    test::ScopedSettings scoped;
    Settings settings;
    GhostPreferences prefs{&settings};
    test::TempDir dir;
    QString kept = dir.filePath(QStringLiteral("Kept.pgn"));
    QString gone = dir.filePath(QStringLiteral("Gone.pgn"));

    void SetUp() override {
        // Only the file's existence matters, so it is left empty; Gone.pgn is never created.
        QFile file(kept);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // Stores UTF-8 bytes, the same type the tests read back with toByteArray().
    void store(const char* key, const QString& json) { settings.setValue(QLatin1String(key), json.toUtf8()); }
};

TEST_F(GhostPrefs, StoredValuesLoadOrFallBack) {
    const QString keptStudy = QStringLiteral(R"({"kind":"study","studyPath":"%1"})").arg(kept);
    const QString goneStudy = QStringLiteral(R"({"kind":"study","studyPath":"%1"})").arg(gone);
    const QString folder = QStringLiteral(R"({"kind":"folder","collectionID":"%1"})")
                               .arg(folderID.toString(QUuid::WithoutBraces));
    struct Case {
        const char* name;
        QString last;   // stored JSON, empty for none
        QString extras; // idem
        GhostSource expectedLast;
        QSet<GhostSource> expectedExtras;
    };
    // The two values load independently. A bad last source falls back to the engine. Among the
    // extras, a well-formed entry that does not apply, such as a deleted study or the engine, is
    // dropped alone, while a malformed one discards the whole array: in "one element without kind"
    // the valid book goes too. A field of the wrong type is malformed even where its kind has no
    // use for it, as with the book whose collectionID is 7.
    const std::vector<Case> cases = {
        {"nothing stored", {}, {}, GhostSource::engine(), {}},
        {"study file deleted",
         goneStudy,
         "[" + goneStudy + "," + keptStudy + "]",
         GhostSource::engine(),
         {GhostSource::study(QUrl::fromLocalFile(kept))}},
        {"study file present", keptStudy, {}, GhostSource::study(QUrl::fromLocalFile(kept)), {}},
        {"engine among extras",
         R"({"kind":"book"})",
         R"([{"kind":"engine"},{"kind":"book"}])",
         GhostSource::book(),
         {GhostSource::book()}},
        {"one element without kind",
         {},
         R"([{"kind":"book"},{"studyPath":"/x"}])",
         GhostSource::engine(),
         {}},
        {"folder keeps its kind",
         folder,
         "[" + folder + "]",
         GhostSource::folder(folderID),
         {GhostSource::folder(folderID)}},
        {"object for array, array for object", "[" + folder + "]", folder, GhostSource::engine(), {}},
        {"bad UUID, unknown kind, review",
         R"({"kind":"collection","collectionID":"nope"})",
         R"([{"kind":"collection","collectionID":"nope"},{"kind":"review"},{"kind":"tree"}])",
         GhostSource::engine(),
         {}},
        {"mistyped field",
         R"({"kind":"study","studyPath":3})",
         R"([{"kind":"book","collectionID":7}])",
         GhostSource::engine(),
         {}},
        {"not JSON", "{", "[", GhostSource::engine(), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows share one store, so what the previous row wrote must go first.
        settings.remove(QLatin1String(GhostPreferences::lastSourceKey));
        settings.remove(QLatin1String(GhostPreferences::extraSourcesKey));
        // An empty string leaves the key absent, which is a different case from storing empty
        // text.
        if (!c.last.isEmpty())
            store(GhostPreferences::lastSourceKey, c.last);
        if (!c.extras.isEmpty())
            store(GhostPreferences::extraSourcesKey, c.extras);
        EXPECT_EQ(prefs.loadLastSource(), c.expectedLast);
        EXPECT_EQ(prefs.loadExtraSources(), c.expectedExtras);
    }
}

TEST_F(GhostPrefs, SavedSourcesComeBackAndReviewOrTreeAreNeverStored) {
    const GhostSource study = GhostSource::study(QUrl::fromLocalFile(kept));
    const QSet<GhostSource> extras = {study, GhostSource::folder(folderID), GhostSource::collection(folderID),
                                      GhostSource::book(), GhostSource::tree()};
    prefs.saveExtraSources(extras);
    QSet<GhostSource> expected = extras;
    // The tree is filtered out on saving, without disturbing the other extras.
    expected.remove(GhostSource::tree());
    EXPECT_EQ(prefs.loadExtraSources(), expected); // folder and collection of one id are two sources
    const QByteArray stored = settings.value(QLatin1String(GhostPreferences::extraSourcesKey)).toByteArray();
    // QUuid::toString() gives lower case, hence the toUpper(): ids are stored in capitals.
    EXPECT_TRUE(stored.contains(folderID.toString(QUuid::WithoutBraces).toUpper().toUtf8()));
    EXPECT_FALSE(stored.contains(' ')); // compact

    prefs.saveLastSource(study);
    // Comparing the raw value shows that saving review or tree leaves the store alone, rather than
    // clearing it or writing the engine.
    const QVariant before = settings.value(QLatin1String(GhostPreferences::lastSourceKey));
    prefs.saveLastSource(GhostSource::review());
    prefs.saveLastSource(GhostSource::tree());
    EXPECT_EQ(settings.value(QLatin1String(GhostPreferences::lastSourceKey)), before);
    EXPECT_EQ(prefs.loadLastSource(), study);

    // A model chooses review or tree: the stored last source stays.
    GameDocument doc{chess::Position::standard(), GameTags()};
    GameViewModel vm{doc, &settings};
    EXPECT_EQ(vm.ghostSource(), study); // starts on the saved primary source
    EXPECT_EQ(vm.ghostExtraSources(), expected);
    // The model accepts both as its current source; they just do not reach the settings.
    vm.setGhostSource(GhostSource::review());
    vm.setGhostSource(GhostSource::tree());
    EXPECT_EQ(settings.value(QLatin1String(GhostPreferences::lastSourceKey)), before);
    vm.setGhostSource(GhostSource::book());
    // A second model on the same settings sees the book, so setGhostSource() had already written
    // it.
    const GameViewModel next(doc, &settings);
    EXPECT_EQ(next.ghostSource(), GhostSource::book());
}

TEST(GhostSourceValue, EqualityHashAndNames) {
    const QUrl url = QUrl::fromLocalFile(QStringLiteral("/tmp/Étude 1.pgn"));
    // Four entries, three values: the study rebuilt from its own path equals the first, while
    // folder and collection differ by kind although they share an id.
    const QSet<GhostSource> set = {GhostSource::study(url),
                                   GhostSource::study(QUrl::fromLocalFile(url.path())),
                                   GhostSource::folder(folderID), GhostSource::collection(folderID)};
    EXPECT_EQ(set.size(), 3);
    // The key uses the decoded path, with the accent and the space as they are and not
    // percent-encoded.
    EXPECT_EQ(GhostSource::study(url).zoneKey(), QStringLiteral("study:/tmp/Étude 1.pgn"));
    EXPECT_EQ(GhostSource::collection(folderID).zoneKey(),
              QStringLiteral("collection:6F9619FF-8B86-D011-B42D-00C04FC964FF"));
    EXPECT_EQ(GhostSource::collection(folderID).symbolName(), QStringLiteral("books.vertical"));
    EXPECT_EQ(GhostSource::review().symbolName(), QStringLiteral("magnifyingglass.circle.fill"));
}

} // namespace
} // namespace corvane
