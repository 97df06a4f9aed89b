/*
 * These tests drive GhostWiring through a real GameSession and a StudiesStore that reads PGN files
 * from a temporary folder. A test sets up the tree, the engine lines and the ghost source through
 * the session, moves the ghost cursor, then asks the wiring what is active. The central rule is
 * that a cursor holds one index into the combined list of lines, and the wiring translates it into
 * a place among the engine lines or the tree alternatives. Studies load through the event loop, so
 * tests that need their lines wait for the load before reading them.
 */
#include "core/session/GhostWiring.h"

#include "core/model/GameDocument.h"
#include "core/openings/PolyglotBook.h"
#include "core/session/GameSession.h"
#include "core/settings/Settings.h"
#include "core/studies/StudiesStore.h"

#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace corvane {
namespace {

using Kind = GhostSource::Kind;
using Indices = GhostWiring::Indices;
// One name that converts to an empty index as well as an empty move, so the expectation tables
// below stay readable.
constexpr std::nullopt_t none = std::nullopt;

// Lines built here differ only in their moves; the other two fields are the same for each, as the
// tests tell lines apart by move and position.
EngineLine engineLine(QStringList moves) {
    return EngineLine{std::move(moves), 20, std::nullopt};
}

// Studies A (1.e4 e5, 1...c5), B (1.d4 d5, 1...Nf6) and C (1.c4), a casual
// game at its start and the wiring over them.
class Wiring : public ::testing::Test {
  protected:
    // The order of these members matters. They are destroyed in reverse, so the wiring goes first,
    // then the session it refers to, then the store it points to, while the settings outlive the
    // session that was given their address.
    test::ScopedSettings scoped;
    Settings settings;
    test::TempDir dir;
    QString folder = dir.filePath("Studies");
    std::unique_ptr<StudiesStore> store;
    std::unique_ptr<GameSession> session;
    std::unique_ptr<GhostWiring> wiring;

    // The files must be on disk before the store is created and reloaded, and the store must exist
    // before open() passes its pointer to the wiring.
    void SetUp() override {
        QDir().mkpath(folder);
        writeStudy("A.pgn", "A", "1. e4 e5 (1... c5) *");
        writeStudy("B.pgn", "B", "1. d4 d5 (1... Nf6) *");
        writeStudy("C.pgn", "C", "1. c4 *");
        store = std::make_unique<StudiesStore>(folder, false);
        store->reload();
        open(GameDocument::newCasualGame());
    }
    // Replaces the session and its wiring, and is called again by tests that need another document
    // or a book. The old wiring is dropped first because it refers to the old session, which the
    // next assignment destroys. Cursor, source and engine lines set on the earlier session are
    // gone afterwards, so a test sets them again.
    void open(std::unique_ptr<GameDocument> document, std::shared_ptr<const PolyglotBook> book = {}) {
        wiring.reset();
        session = std::make_unique<GameSession>(std::move(document), SessionServices{.settings = &settings});
        wiring = std::make_unique<GhostWiring>(
            *session, GhostWiring::Services{.studies = store.get(), .book = std::move(book)});
    }
    // Writes a minimal PGN: an Event tag, the blank line that ends the tags, then the moves. An
    // ASSERT needs a function returning void, and when it fails it leaves only this helper, not
    // the calling test.
    void writeStudy(const QString& name, const QString& title, const QByteArray& moves) const {
        QFile file(QDir(folder).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[Event \"" + title.toUtf8() + "\"]\n\n" + moves + "\n");
    }
    QUrl url(const QString& name) const { return QUrl::fromLocalFile(QDir(folder).filePath(name)); }
    QUuid studyID(const QString& name) const { return StudiesStore::studyID(name); }
    GameDocument& doc() const { return session->document(); }
    GameViewModel& vm() const { return session->gameVM(); }
    // Rebuilds the combined list on each call from the primary source and the extras, so it
    // reflects the current position and the studies loaded so far. No result is turned into an
    // empty list, which lets tests check the size directly.
    GhostLines lines() const {
        return wiring->ghostLineProvider()
            .combinedLines(vm().ghostSource(), vm().ghostExtraSources())
            .value_or(GhostLines{});
    }
    // Both values are zero-based, the line within the combined list and the step within that line;
    // -1 means nothing is chosen.
    void cursor(int line, int step) {
        vm().setGhostLineIndex(line);
        vm().setGhostStepIndex(step);
    }
    // Runs the event loop until loading ends, for at most five seconds. It returns true at once if
    // nothing is loading, so call it after the action that starts the load.
    bool waitForLoad() {
        return QTest::qWaitFor([this] { return !wiring->isLoading(); }, 5000);
    }
};

// After 1.e4, judged a blunder: the review line first, then three engine lines.
TEST_F(Wiring, TheActiveEngineLineCountsFromTheFirstEngineLine) {
    // The added move becomes the current node, and it has no child yet. The tree therefore adds no
    // line, and the list is the review line d4 at 0 followed by the engine lines at 1 to 3.
    doc().addMoves({"e4"}, doc().root());
    MoveAnnotation blunder;
    blunder.classification = MoveClassification::blunder;
    blunder.bestLines = {engineLine({"d4"})};
    session->analysisVM().setAnnotation(doc().currentNode()->id(), blunder);
    session->analysisVM().setEnrichmentLines(
        std::vector<EngineLine>{engineLine({"e5"}), engineLine({"c5"}), engineLine({"e6"})});
    vm().setGhostSource(GhostSource::engine());
    ASSERT_EQ(lines().size(), 4u);
    ASSERT_EQ(lines()[0].source.kind(), Kind::review);

    const struct {
        int line, step;
        Indices engine;
    } cases[] = {
        {3, -1, {2, none}},    {1, 0, {0, 0}},        {2, 4, {1, 4}},
        {0, -1, {none, none}}, {4, -1, {none, none}}, {-1, -1, {none, none}},
    };
    for (const auto& c : cases) {
        cursor(c.line, c.step);
        EXPECT_EQ(wiring->ghostIndices(), c.engine) << c.line << ' ' << c.step;
        EXPECT_EQ(wiring->ghostTreeIndices(), Indices(none, none)) << c.line;
    }
    cursor(3, 1);
    vm().exitGhostMode();
    EXPECT_EQ(wiring->ghostIndices(), Indices(none, none)) << "ghost mode off";
}

TEST_F(Wiring, ATreeLineIsItsChoiceAmongTheAlternatives) {
    // Two first moves make two alternatives at the start, e4 at 0 and d4 at 1, so the engine's c4
    // lands at 2. The document must return to the start, since the alternatives are those of the
    // current position.
    doc().addMoves({"e4"}, doc().root());
    doc().addMoves({"d4"}, doc().root());
    doc().goToStart();
    session->analysisVM().setEnrichmentLines(std::vector<EngineLine>{engineLine({"c4"})});
    vm().setGhostSource(GhostSource::engine());
    ASSERT_EQ(lines().size(), 3u);

    cursor(1, -1);
    EXPECT_EQ(wiring->ghostTreeIndices(), Indices(1, none));
    EXPECT_EQ(wiring->ghostIndices(), Indices(none, none));
    cursor(0, 2);
    EXPECT_EQ(wiring->ghostTreeIndices(), Indices(0, 2));
    cursor(2, -1);
    EXPECT_EQ(wiring->ghostTreeIndices(), Indices(none, none));
    EXPECT_EQ(wiring->ghostIndices(), Indices(0, none));
}

TEST_F(Wiring, ABookLineHasNoPlaceInEitherListAndReviewShowsNoSection) {
    // The book comes from the application's resources, so the test stops here when they were built
    // without it.
    const auto book = PolyglotBook::init(QStringLiteral("Book"), QStringLiteral("bin"));
    ASSERT_TRUE(book) << "Book.bin is missing from the resources (package gnuchess-book)";
    // The wiring receives its book when it is constructed, hence a new session instead of the one
    // made by SetUp.
    open(GameDocument::newCasualGame(), book);
    session->analysisVM().setEnrichmentLines(std::vector<EngineLine>{engineLine({"e4"})});
    vm().setGhostSource(GhostSource::book());
    const GhostLines all = lines();
    // The number of book lines depends on the book's content, so only a minimum is required: one
    // from the book and the engine's e4.
    ASSERT_GE(all.size(), 2u);
    ASSERT_EQ(all.front().source.kind(), Kind::book) << "the book reaches the provider";
    cursor(0, 1);
    EXPECT_EQ(wiring->ghostIndices(), Indices(none, none));
    EXPECT_EQ(wiring->ghostTreeIndices(), Indices(none, none));
    const auto info = wiring->ghostInfoProvider();
    ASSERT_TRUE(info);
    EXPECT_EQ(info->sourceLabel, QStringLiteral("LIVRE THÉORIQUE"));
    EXPECT_EQ(info->activeLineIndex, 0);

    vm().setGhostSource(GhostSource::review());
    // Confirms that the review source was really taken; otherwise the missing info below could
    // come from some other source.
    ASSERT_EQ(vm().ghostSource().kind(), Kind::review);
    EXPECT_FALSE(wiring->ghostInfoProvider());
}

TEST_F(Wiring, FolderSourcesAreNamedByTheirPathWithTheStudiesOfTheirTree) {
    // Sicilienne is nested in Ouvertures. C goes into the outer folder and A into the inner one,
    // so finding both under Ouvertures shows that the whole subtree is searched. B stays outside
    // and is followed as a single study.
    const StudyFolder openings = store->createFolder(QStringLiteral("Ouvertures"), std::nullopt);
    const StudyFolder sicilian = store->createFolder(QStringLiteral("Sicilienne"), openings.id);
    store->moveStudy(openings.id, studyID("C.pgn"));
    store->moveStudy(sicilian.id, studyID("A.pgn"));
    const QUuid unknown = QUuid::createUuid();
    vm().setGhostSource(GhostSource::folder(openings.id));
    vm().toggleExtraGhostSource(GhostSource::folder(unknown));
    vm().toggleExtraGhostSource(GhostSource::study(url("B.pgn")));

    const auto infos = wiring->ghostFolderInfos();
    // Two of the three sources are folders; the single study gets no entry here.
    ASSERT_EQ(infos.size(), 2);
    const auto& named = infos.value(openings.id);
    EXPECT_EQ(named.name, QStringLiteral("Ouvertures"));
    std::vector<QUrl> members;
    for (const auto& member : named.members)
        members.push_back(member.url);
    // The expected list comes from the store, so the comparison covers the order too. The size
    // check after it guards against both lists being short in the same way.
    std::vector<QUrl> expected;
    for (const StudyEntry& entry : store->studiesInFolderTree(openings.id))
        expected.push_back(QUrl::fromLocalFile(entry.fileURL));
    EXPECT_EQ(members, expected);
    EXPECT_EQ(members.size(), 2u);
    // A folder the store doesn't know still gets an entry, with a generic name and no members,
    // instead of being left out.
    EXPECT_EQ(infos.value(unknown).name, QStringLiteral("Dossier"));
    EXPECT_TRUE(infos.value(unknown).members.empty());

    // The folder's studies and the single study, by path.
    EXPECT_EQ(wiring->ghostStudyURLs(), (QList<QUrl>{url("A.pgn"), url("B.pgn"), url("C.pgn")}));
    // Live mode asks for no study at all, although the sources are still selected.
    vm().setMode(GameMode::live);
    EXPECT_TRUE(wiring->ghostStudyURLs().isEmpty());
}

TEST_F(Wiring, ActiveGhostMoveKeepsTheLineInItsZoneExceptInAStudyWithoutZone) {
    doc().addMoves({"e4"}, doc().root());
    doc().goToStart();
    session->analysisVM().setEnrichmentLines(
        std::vector<EngineLine>{engineLine({"d4", "d5"}), engineLine({"c4"})});
    vm().setGhostSource(GhostSource::engine());
    ASSERT_EQ(lines().size(), 3u); // tree e4, engine d4, engine c4

    // A game: the engine zone is chosen and the line is kept in it.
    cursor(-1, -1);
    // With nothing chosen, asking for the move also changes the view model: the line goes to 1,
    // the first in the engine zone, passing over the tree's e4 at 0.
    EXPECT_EQ(wiring->activeGhostMove(), QStringLiteral("d4"));
    EXPECT_EQ(vm().ghostLineIndex(), 1);
    cursor(2, -1);
    EXPECT_EQ(wiring->activeGhostMove(), QStringLiteral("c4"));
    vm().exitGhostMode();
    cursor(2, -1);
    EXPECT_EQ(wiring->activeGhostMove(), QStringLiteral("c4")) << "ghost mode is the caller's to check";

    // A study with no zone chosen: the line stays where it is.
    auto study = GameDocument::newStudy(QStringLiteral("Étude"));
    study->addMoves({"e4"}, study->root());
    study->goToStart();
    open(std::move(study));
    session->analysisVM().setEnrichmentLines(std::vector<EngineLine>{engineLine({"d4"})});
    vm().setGhostSource(GhostSource::engine());
    vm().setGhostZone(std::nullopt);
    const struct {
        int line;
        std::optional<QString> move;
    } cases[] = {{0, none}, {-1, none}, {2, none}, {7, none}, {1, QStringLiteral("d4")}};
    for (const auto& c : cases) {
        cursor(c.line, -1);
        EXPECT_EQ(wiring->activeGhostMove(), c.move) << c.line;
        EXPECT_EQ(vm().ghostLineIndex(), c.line) << "no synchronisation";
    }
}

TEST_F(Wiring, RefreshGhostZoneMovesTheLineIntoTheZoneUnlessOffOrAStudyWithoutZone) {
    doc().addMoves({"e4"}, doc().root());
    doc().goToStart();
    session->analysisVM().setEnrichmentLines(std::vector<EngineLine>{engineLine({"d4"})});
    vm().setGhostSource(GhostSource::engine());
    // Starts on the tree's e4 at index 0, outside the engine zone, so that a move to 1 can only
    // come from the refresh.
    cursor(0, -1);
    wiring->refreshGhostZone();
    EXPECT_EQ(vm().ghostLineIndex(), 1) << "the engine zone of a game";

    vm().exitGhostMode();
    // The previous refresh left the line at 1, so it is put back on 0 to make an unwanted move
    // visible.
    cursor(0, -1);
    wiring->refreshGhostZone();
    EXPECT_EQ(vm().ghostLineIndex(), 0) << "ghost mode off";

    auto study = GameDocument::newStudy(QStringLiteral("Étude"));
    study->addMoves({"e4"}, study->root());
    study->goToStart();
    open(std::move(study));
    session->analysisVM().setEnrichmentLines(std::vector<EngineLine>{engineLine({"d4"})});
    vm().setGhostSource(GhostSource::engine());
    vm().setGhostZone(std::nullopt);
    cursor(0, -1);
    wiring->refreshGhostZone();
    EXPECT_EQ(vm().ghostLineIndex(), 0) << "a study with no zone";
}

TEST_F(Wiring, StudiesLoadOnePerTurnSkippingUnknownFilesThenTheZoneIsRefreshed) {
    session->analysisVM().setEnrichmentLines(std::vector<EngineLine>{engineLine({"g3"})});
    vm().setGhostSource(GhostSource::study(url("B.pgn")));
    // Not among the store's entries: skipped, and the loop goes on.
    vm().toggleExtraGhostSource(GhostSource::study(url("Absente.pgn")));
    vm().toggleExtraGhostSource(GhostSource::study(url("A.pgn")));
    vm().setGhostZone(QStringLiteral("engine"));
    cursor(0, -1);
    // At the start of an empty game there is no tree line, and no study is loaded yet, so the
    // engine's g3 is the only line and has index 0.
    ASSERT_EQ(lines().size(), 1u);
    QSignalSpy changed(wiring.get(), &GhostWiring::ghostRepertoireDocsChanged);

    // The first document is loaded within this call and the rest wait for the event loop, which is
    // why one is present and loading is still on straight afterwards.
    wiring->start();
    EXPECT_EQ(wiring->ghostRepertoireDocs().size(), 1) << "one document, then a turn of the event loop";
    EXPECT_TRUE(wiring->isLoading());
    ASSERT_TRUE(waitForLoad());
    EXPECT_EQ(wiring->ghostRepertoireDocs().keys().size(), 2);
    EXPECT_TRUE(wiring->ghostRepertoireDocs().contains(url("A.pgn")));
    EXPECT_TRUE(wiring->ghostRepertoireDocs().contains(url("B.pgn")));
    // One signal for each document loaded, and none for the file that was skipped.
    EXPECT_EQ(changed.count(), 2);

    // The study lines came first: the refresh put the line back in the engine's zone.
    const GhostLines all = lines();
    // B and A bring two lines each, in the order of the sources and not by path, and the engine
    // adds one: 2 + 2 + 1 = 5. The engine's line has thus moved from index 0 to 4, and the cursor
    // has to follow it.
    ASSERT_EQ(all.size(), 5u);
    EXPECT_EQ(all[0].source, GhostSource::study(url("B.pgn")));
    EXPECT_EQ(all[2].source, GhostSource::study(url("A.pgn")));
    EXPECT_EQ(vm().ghostLineIndex(), 4);
    EXPECT_EQ(all[4].source.kind(), Kind::engine);

    // Live mode wants no study: every loaded document goes; back in analysis they return.
    vm().setMode(GameMode::live);
    // The documents are dropped during the mode change itself, without a turn of the event loop,
    // whereas their return has to be waited for.
    EXPECT_TRUE(wiring->ghostRepertoireDocs().isEmpty());
    vm().setMode(GameMode::analysis);
    ASSERT_TRUE(waitForLoad());
    EXPECT_EQ(wiring->ghostRepertoireDocs().size(), 2);

    // Another source drops the documents it no longer needs.
    vm().setGhostSource(GhostSource::study(url("C.pgn")));
    vm().clearExtraGhostSources();
    ASSERT_TRUE(waitForLoad());
    EXPECT_EQ(wiring->ghostRepertoireDocs().keys(), QList<QUrl>{url("C.pgn")});
}

// A folder of two studies, 1...e5 and 1...c5, followed from a study of its
// own: its lines are the folder's zone, so one of them is the active line,
// whose first move the board draws; the inspector lists both under the folder.
TEST_F(Wiring, AFolderSourceShowsItsStudiesLinesAsOneZone) {
    const StudyFolder repertoire = store->createFolder(QStringLiteral("Repertoire"), std::nullopt);
    writeStudy("D.pgn", "D", "1. e4 c5 2. Nf3 *");
    // The store must read D before it can be moved into the folder, and both moves come before the
    // session that uses the folder.
    store->reload();
    store->moveStudy(repertoire.id, studyID("A.pgn"));
    store->moveStudy(repertoire.id, studyID("D.pgn"));
    auto study = GameDocument::newStudy(QStringLiteral("Najdorf"));
    study->addMoves({"e4", "c5", "Nf3", "d6"}, study->root());
    study->goToStart();
    open(std::move(study));
    session->analysisVM().setEnrichmentLines(std::vector<EngineLine>{engineLine({"d4"})});
    // Here the wiring is started before a source is chosen, so the later change of source is what
    // triggers the load.
    wiring->start();
    vm().setGhostSource(GhostSource::folder(repertoire.id));
    ASSERT_TRUE(waitForLoad());

    for (const int ply : {0, 1}) {
        doc().goTo(ply == 0 ? doc().root() : doc().mainLine()[0]);
        // Each position begins with nothing chosen, so the active line is the one the refresh
        // picks and not a leftover from the previous ply.
        vm().resetGhostCursor();
        wiring->refreshGhostZone();
        const std::optional<QString> first = wiring->activeGhostMove();
        ASSERT_TRUE(first) << "ply " << ply;
        const GhostLines all = lines();
        // Checked before the cast below, which would turn -1 into a huge index.
        ASSERT_GE(vm().ghostLineIndex(), 0);
        const GhostLine& active = all[std::size_t(vm().ghostLineIndex())];
        // The line carries two identities: its zone is the folder's, which keeps both studies
        // together, while its source remains the study it came from.
        EXPECT_EQ(active.zoneKey(), GhostSource::folder(repertoire.id).zoneKey());
        EXPECT_EQ(active.source.kind(), Kind::study) << "named after its study";

        const std::optional<GhostInspectorInfo> info = wiring->ghostInfoProvider();
        ASSERT_TRUE(info) << "ply " << ply;
        EXPECT_EQ(info->sourceLabel, QStringLiteral("DOSSIER · Repertoire"));
        QStringList firsts;
        for (const TaggedGhostLine& row : info->lines)
            firsts << row.line.moves.first();
        firsts.sort();
        // The files hold e4 e5, e4 c5 and e4 c5 Nf3, but the two that begin with e4 c5 count as
        // one row. Sorting leaves the order of rows out of the check, and the engine's d4 is not
        // listed.
        EXPECT_EQ(firsts, ply == 0 ? (QStringList{"e4", "e4"}) : (QStringList{"c5", "e5"}));
        EXPECT_GE(info->activeLineIndex, 0);
    }
}

// A new exercise: a study of one position and no move. With no move of its
// own to show, its window takes the engine's line as a game does, so the
// board draws its arrow; where the study has a move, nothing is chosen for it.
TEST_F(Wiring, AStudyWithNoMoveHereShowsTheEnginesLineAsAGameDoes) {
    auto exercise = GameDocument::newStudy(QStringLiteral("Nouvel exercice"));
    exercise->addMoves({"e4"}, exercise->root());
    open(std::move(exercise));
    // The behaviour depends on these two starting values, ghost mode on and no zone chosen, so
    // they are checked rather than set.
    ASSERT_TRUE(vm().ghostMode());
    ASSERT_FALSE(vm().ghostZone());
    session->analysisVM().setEnrichmentLines(std::vector<EngineLine>{engineLine({"c5", "Nf3"})});
    wiring->refreshGhostZone();
    EXPECT_EQ(vm().ghostLineIndex(), 0);
    EXPECT_EQ(wiring->activeGhostMove(), QStringLiteral("c5"));
    EXPECT_EQ(lines()[0].source.kind(), Kind::engine);

    doc().goToStart();
    vm().resetGhostCursor();
    wiring->refreshGhostZone();
    EXPECT_EQ(vm().ghostLineIndex(), -1) << "the study's own move: the line stays unchosen";
    EXPECT_EQ(wiring->activeGhostMove(), std::nullopt);
}

TEST_F(Wiring, GhostModeOnWithTheEngineTurnsLiveAnalysisOn) {
    AnalysisViewModel& analysis = session->analysisVM();
    // Ghost mode is left before each choice of source, so that the choice is made from the off
    // state both times.
    vm().exitGhostMode();
    vm().setGhostSource(GhostSource::book());
    EXPECT_FALSE(analysis.liveAnalysisEnabled()) << "the book as primary source";
    vm().exitGhostMode();
    vm().setGhostSource(GhostSource::engine());
    EXPECT_TRUE(analysis.liveAnalysisEnabled());
    // Live analysis is on at this point, so the session is closed while the wiring and the store
    // still exist.
    session->close();
}

} // namespace
} // namespace corvane
