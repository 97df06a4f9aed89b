/*
 * Exercises the model behind the studies list: sorting, filtering, selection, metadata, the main
 * line preview, drill totals and the folder dialogs. The fixture puts the model over a real store
 * in a temporary folder. Tests about lists hand entries straight to the store, while those about
 * content write PGN files and wait for the model's answer through the event loop. Dialogs are
 * replaced by scripted answers, which also record what was asked. A counter on file syncs shows
 * how often the store writes.
 */
#include "app/studies/MyStudiesBrowserModel.h"

#include "core/model/GameDocument.h"
#include "core/pgn/PGNDocumentImporter.h"
#include "core/settings/Settings.h"
#include "core/studies/RepertoirePerformance.h"
#include "core/studies/StudiesStore.h"
#include "core/util/AtomicFile.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <unistd.h>

namespace corvane {
namespace {

using Model = MyStudiesBrowserModel;
using Folder = Model::SelectedFolder;

QStringList titles(const QList<StudyEntry>& studies) {
    QStringList out;
    for (const StudyEntry& study : studies)
        out << study.title;
    return out;
}

// A store on a folder of its own, with the screen model over it; French collation.
class MyStudiesBrowserModelTest : public testing::Test {
  protected:
    // Both settings are global to the process: the default locale, which decides how titles sort,
    // and the sync hook. The hook counts and then still does the real fdatasync, so files are
    // written as usual. The members are already built when this runs.
    void SetUp() override {
        QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
        fileDataSync().install([this](int fd) {
            ++writes;
            return ::fdatasync(fd);
        });
    }
    // The hook captures this fixture, so it has to be removed before the fixture goes. The store
    // and the model are destroyed after this, with the hook already gone.
    void TearDown() override {
        fileDataSync().reset();
        QLocale::setDefault(QLocale::c());
    }

    // An entry in memory only: it names a path but writes no file. A higher minutes value means a
    // more recent study. Each call makes a new id, so two calls with the same title are two
    // studies.
    StudyEntry entry(const QString& title, qint64 minutes = 0, std::optional<chess::Color> color = {},
                     std::optional<QUuid> folder = {}) {
        return StudyEntry(QUuid::createUuid(), title, store.folder() + "/" + title + ".pgn",
                          QDateTime::fromSecsSinceEpoch(1700000000 + minutes * 60, Qt::UTC), folder, {},
                          color);
    }
    // Writes a real PGN file and returns the entry the store makes from it. Headers have to end
    // with a line break, because the blank line that separates them from the moves is added right
    // after.
    StudyEntry writeStudy(const QString& name, const QString& movetext, const QString& headers = {}) {
        const QString path = QDir(store.folder()).filePath(name + ".pgn");
        EXPECT_TRUE(writeFileAtomically(
            path, ("[Event \"" + name + "\"]\n" + headers + "\n" + movetext + " *\n").toUtf8()));
        // Older than any record computed now, whatever the precision of the record's date.
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadWrite));
        file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-3600), QFileDevice::FileModificationTime);
        file.close();
        // Reloaded after the date is set back, so the entry carries the old date and not the
        // moment of writing.
        store.reload();
        return store.entryForFile(path);
    }
    // Asks for the metadata and runs the event loop until the cached copy matches the study's
    // current state. A timeout fails the test but still returns what the cache holds.
    Model::StudyMetadata computed(Model& model, const StudyEntry& study) {
        model.ensureMetadata(study);
        EXPECT_TRUE(test::waitUntil([&] { return model.cachedMetadata(study).isFreshFor(study); }));
        return model.cachedMetadata(study);
    }
    void loadLine(Model& model, const StudyEntry& study) {
        // The spy is connected before the load, and wait() is satisfied only by a signal that
        // arrives while it waits, so the line has to come through the event loop. The ASSERT
        // leaves this helper, not the test that called it.
        QSignalSpy loaded(&model, &Model::mainLineChanged);
        model.loadMainLine(study);
        ASSERT_TRUE(loaded.wait());
    }

    // Declaration order matters: the folder comes before the store inside it, and the model comes
    // last because it is built from the three before it. Destruction runs the other way, so the
    // model goes first.
    test::ScopedSettings scopedSettings;
    test::TempDir dir;
    StudiesStore store{dir.filePath("Studies"), false};
    Settings settings;
    RepertoirePerformance performance{dir.filePath("drill")};
    Model model{store, settings, performance};
    // Syncs seen by the hook since the start of the test, or since a test last set it back to 0.
    int writes = 0;
};

// Forty plies of knights going out and back.
QString knightShuffle(int plies) {
    // After four plies all the knights are home again, so the cycle can repeat to any length and
    // stay legal. Numbers go before White's moves only: five plies give "1. Nf3 Nf6 2. Ng1 Ng8 3.
    // Nf3".
    const char* cycle[] = {"Nf3", "Nf6", "Ng1", "Ng8"};
    QString text;
    for (int ply = 0; ply < plies; ++ply)
        text += (ply % 2 == 0 ? QString::number(ply / 2 + 1) + ". " : QString()) + cycle[ply % 4] + " ";
    return text.trimmed();
}

TEST_F(MyStudiesBrowserModelTest, SortKeysOrderTheList) {
    // The three titles differ in case and in their third letter, so an order that ignores case
    // gives c, d, e.
    const StudyEntry abe = entry("ABE", 1), abc = entry("abc", 3), abd = entry("Abd", 2);
    // By colour, White comes first, then Black, then studies without one. Within a colour the
    // titles go by character code, not by French collation, which is why "B" stands before "a".
    const StudyEntry wb = entry("b", 0, chess::Color::white), wB = entry("B", 0, chess::Color::white),
                     wa = entry("a", 0, chess::Color::white), black = entry("Noir", 0, chess::Color::black),
                     none = entry("Aucune", 0);
    // Same date on purpose: the tie has to keep the store's order, "Second" before "Premier",
    // where sorting by title would swap them.
    const StudyEntry same1 = entry("Premier", 5), same2 = entry("Second", 5);
    struct Case {
        QString sortKey;
        QList<StudyEntry> entries;
        QStringList expected;
    };
    const Case cases[] = {
        {"title", {abe, abc, abd}, {"abc", "Abd", "ABE"}},
        {"color", {none, black, wb, wB, wa}, {"B", "a", "b", "Noir", "Aucune"}},
        {"recent", {abe, abc, abd}, {"abc", "Abd", "ABE"}},
        {"recent", {same2, same1}, {"Second", "Premier"}},
        {"bogus", {abe, abd, abc}, {"abc", "Abd", "ABE"}},
        {"", {abd, abe, abc}, {"abc", "Abd", "ABE"}},
    };
    for (const Case& c : cases) {
        store.setEntries(c.entries);
        model.setSortKey(c.sortKey);
        EXPECT_EQ(titles(model.filteredStudies()), c.expected) << c.sortKey.toStdString();
    }
    // The parser refuses an unknown key, while setSortKey accepts it and the list still comes out
    // in order.
    EXPECT_EQ(Model::sortKeyFromRaw("bogus"), std::nullopt);
    EXPECT_EQ(Model::sortKeyFromRaw("color"), Model::SortKey::color);
}

TEST_F(MyStudiesBrowserModelTest, FolderChoiceAndSearchFilterTheList) {
    // B lies inside A; the two numbered folders are there for the order of the choices.
    StudyFolder a{QUuid::createUuid(), "A", std::nullopt, std::nullopt};
    StudyFolder b{QUuid::createUuid(), "B", a.id, std::nullopt};
    StudyFolder d10{QUuid::createUuid(), "Dossier 10", std::nullopt, std::nullopt};
    StudyFolder d2{QUuid::createUuid(), "dossier 2", std::nullopt, std::nullopt};
    store.setStudyFolders({a, b, d10, d2});
    // An id the store has no folder for, as on a study whose folder has disappeared.
    const QUuid gone = QUuid::createUuid();
    store.setEntries({entry("Variante Najdorf", 6), entry("NAJDORF", 5, {}, a.id),
                      entry("Étude", 4, {}, b.id), entry("Sicilienne", 3, {}, gone),
                      entry("Caro-Kann", 2, {}, d2.id)});
    model.setSortKey("recent");

    struct Case {
        Folder folder;
        QString search;
        QStringList expected;
    };
    // The search drops blanks around the text and ignores case but not accents: "etude" finds
    // nothing, "ÉTU" finds "Étude". Choosing A also shows what lies in B. "Sicilienne", with its
    // unknown folder, appears under all studies but not among those without a folder.
    const Case cases[] = {
        {Folder::all(), "", {"Variante Najdorf", "NAJDORF", "Étude", "Sicilienne", "Caro-Kann"}},
        {Folder::all(), " najd \n", {"Variante Najdorf", "NAJDORF"}},
        {Folder::all(), "etude", {}},
        {Folder::all(), "ÉTU", {"Étude"}},
        {Folder::orphan(), "", {"Variante Najdorf"}},
        {Folder::folder(a.id), "", {"NAJDORF", "Étude"}},
        {Folder::folder(b.id), "", {"Étude"}},
        {Folder::folder(d2.id), "kann", {"Caro-Kann"}},
    };
    for (const Case& c : cases) {
        model.setSelectedFolder(c.folder);
        model.setSearchText(c.search);
        EXPECT_EQ(titles(model.filteredStudies()), c.expected) << c.search.toStdString();
    }
    EXPECT_EQ(model.orphanCount(), 1);

    // An id that names no folder falls back to the general word "Dossier".
    const std::pair<Folder, QString> folderTitles[] = {{Folder::all(), "Toutes les études"},
                                                       {Folder::orphan(), "Sans dossier"},
                                                       {Folder::folder(b.id), "A / B"},
                                                       {Folder::folder(gone), "Dossier"}};
    for (const auto& [folder, title] : folderTitles) {
        model.setSelectedFolder(folder);
        EXPECT_EQ(model.folderTitle(), title);
    }
    // A child follows its parent, and numbers compare by value, so "dossier 2" comes before
    // "Dossier 10" whatever the case.
    QStringList paths;
    for (const auto& [id, path] : model.folderChoices())
        paths << path;
    EXPECT_EQ(paths, (QStringList{"A", "A / B", "dossier 2", "Dossier 10"}));
    EXPECT_EQ(model.studyFolderPath(entry("x", 0, {}, b.id)), QString("A / B"));
    // An unknown folder gives no path, the same as no folder at all.
    EXPECT_EQ(model.studyFolderPath(entry("x", 0, {}, gone)), std::nullopt);
    EXPECT_EQ(model.studyFolderPath(entry("x")), std::nullopt);
}

TEST_F(MyStudiesBrowserModelTest, TheFolderChoiceEmptiesTheSelectionAndBothCopiesStayEqual) {
    const StudyEntry one = entry("Un"), two = entry("Deux");
    store.setEntries({one, two});
    QSignalSpy changed(&model, &Model::selectionChanged);
    // The selection is held twice, and a change through either setter has to reach the other copy.
    // Two changes give two signals: the copying must not signal again.
    model.setListSelection({one.id});
    EXPECT_EQ(model.selectedStudyIDs(), QSet<QUuid>{one.id});
    model.setSelectedStudyIDs({one.id, two.id});
    EXPECT_EQ(model.listSelection(), (QSet<QUuid>{one.id, two.id}));
    EXPECT_EQ(changed.count(), 2);
    // The detail needs exactly one selected study; with two there is none.
    EXPECT_EQ(model.detailStudy(), std::nullopt);

    model.setSelectedStudyIDs({one.id});
    model.setSearchText("zzz");
    EXPECT_EQ(model.detailStudy()->id, one.id) << "hidden by the search, still shown";
    model.setSelectedFolder(Folder::all());
    EXPECT_EQ(model.selectedStudyIDs().size(), 1) << "the same choice is no change";
    // A real change of folder empties both copies, unlike choosing the same folder again.
    model.setSelectedFolder(Folder::orphan());
    EXPECT_TRUE(model.selectedStudyIDs().isEmpty());
    EXPECT_TRUE(model.listSelection().isEmpty());
    model.setSelectedStudyIDs({QUuid::createUuid()});
    EXPECT_EQ(model.detailStudy(), std::nullopt) << "an id naming no study";
}

TEST_F(MyStudiesBrowserModelTest, MetadataFromTheFileThenFromTheRecord) {
    struct Case {
        // One PGN and what should be read from it. An empty previewAfter means the line is long
        // and the preview is taken at index 9 of the main line.
        const char* name;
        QString moves;
        QString headers;
        int mainLine;
        int variations;
        QString firstMoves;
        QStringList previewAfter; // main line moves, or the path's
    };
    // Plies are counted, not full moves, and the text of first moves stops after five. "Chemin"
    // has a header path that leaves the main line for 2. Nf3, so its board differs from the main
    // line's. The path in "Numéros" holds numbers but no move, so the preview falls back to the
    // end of the main line.
    const Case cases[] = {
        {"Trois", "1. e4 e5 2. Nf3", {}, 3, 0, "1. e4 e5 2. Nf3", {"e4", "e5", "Nf3"}},
        {"Quarante", knightShuffle(40), {}, 40, 0, "1. Nf3 Nf6 2. Ng1 Ng8 3. Nf3", {}},
        {"Chemin",
         "1. e4 e5 2. Bc4 (2. Nf3 Nc6) (2. d4) 2... Nf6",
         "[PreviewPath \"1. e4 e5 2. Nf3\"]\n",
         4,
         2,
         "1. e4 e5 2. Bc4 Nf6",
         {"e4", "e5", "Nf3"}},
        {"Numéros", "1. e4 e5", "[PreviewPath \"1. 2.\"]\n", 2, 0, "1. e4 e5", {"e4", "e5"}},
    };
    for (const Case& c : cases) {
        const StudyEntry study = writeStudy(c.name, c.moves, c.headers);
        const Model::StudyMetadata metadata = computed(model, study);
        EXPECT_EQ(metadata.mainLineCount, c.mainLine) << c.name;
        EXPECT_EQ(metadata.variationCount, c.variations) << c.name;
        EXPECT_EQ(metadata.firstMovesPreview, c.firstMoves) << c.name;
        const auto document = store.parseStudyFile(study);
        chess::Position expected = document->root()->position();
        if (c.previewAfter.isEmpty()) {
            expected = document->mainLine()[9]->position();
        } else {
            // Follows the moves from the root by their notation. Variations are children too, so
            // the path can leave the main line. The break is needed because node has just changed
            // and the loop was walking the old node's children.
            MoveNode::Ptr node = document->root();
            for (const QString& san : c.previewAfter)
                for (const MoveNode::Ptr& child : node->children())
                    if (child->san() == san) {
                        node = child;
                        break;
                    }
            expected = node->position();
        }
        ASSERT_TRUE(metadata.previewPosition) << c.name;
        EXPECT_EQ(metadata.previewPosition->fen(), expected.fen()) << c.name;
    }

    // Black to move at move 12, from the file and then from the store's record on a later screen.
    const StudyEntry late =
        writeStudy("Tardive", "12... Nf6 13. Qd2",
                   "[SetUp \"1\"]\n[FEN \"rnbqkbnr/pppppppp/8/8/3P4/8/PPP1PPPP/RNBQKBNR b KQkq - 0 12\"]\n");
    EXPECT_EQ(computed(model, late).firstMovesPreview, "12... Nf6 13. Qd2");
    // Puts the record on disk at once, so a second store on the same folder can read it.
    store.flushMeta();
    StudiesStore later(store.folder(), false);
    later.reload();
    Model laterModel(later, settings, performance);
    const StudyEntry listed = later.entryForFile(late.fileURL);
    // Shows that the second store did read a record, which the next check relies on.
    ASSERT_TRUE(later.metaRecord(listed));
    EXPECT_EQ(computed(laterModel, listed).firstMovesPreview, "12... Nf6 13. Qd2");
    // A record from before the first move was kept reads from move 1, White.
    StudiesStore::StudyMetaRecord old = *later.metaRecord(listed);
    // Without a first move the numbering starts at 1 with White, so Black's 12... Nf6 is written
    // as White's first move and Qd2 as the reply.
    old.firstMove.reset();
    later.storeMetaRecord(old, listed.id);
    // A new model, because laterModel already has this study's metadata in its cache.
    Model oldModel(later, settings, performance);
    EXPECT_EQ(oldModel.computeMetadata(listed).firstMovesPreview, "1. Nf6 Qd2");
}

TEST_F(MyStudiesBrowserModelTest, UnreadableStudiesAreReadOnceAndRecordsAreWrittenOnce) {
    const StudyEntry one = writeStudy("Un", "1. e4"), two = writeStudy("Deux", "1. d4"),
                     three = writeStudy("Trois", "1. c4");
    // No file stands behind this entry, so reading it has to fail.
    StudyEntry missing = entry("Disparue");
    missing.modifiedAt = QDateTime::currentDateTimeUtc().addSecs(-60);
    // Forgets the syncs made while the three files were set up; from here on the count is about
    // metadata.
    writes = 0;
    QSignalSpy computedSpy(&model, &Model::metadataChanged);
    const Model::StudyMetadata none = computed(model, missing);
    EXPECT_EQ(none.mainLineCount, 0);
    EXPECT_EQ(none.firstMovesPreview, "");
    EXPECT_FALSE(none.previewPosition);
    // Asking again must not read the file again: the failure is remembered as a result, which the
    // signal count below confirms.
    model.ensureMetadata(missing);
    // A cancelled task computes nothing.
    *model.ensureMetadata(one) = true;
    // The first task for "Un" was cancelled through the flag that ensureMetadata returned, so it
    // is asked for afresh here and still signals once. With the missing file that makes four
    // signals.
    for (const StudyEntry& study : {one, two, three})
        computed(model, study);
    EXPECT_EQ(computedSpy.count(), 4) << "the missing file once, each study once";
    // A failed read leaves no record in the store, though the model caches its empty result.
    EXPECT_FALSE(store.metaRecord(missing));

    // The save is delayed to gather a burst, so the count is read only once nothing is scheduled.
    ASSERT_TRUE(test::waitUntil([&] { return !store.metaSaveScheduled(); }));
    EXPECT_EQ(writes, 1) << "one write of \"studies-meta.json\" for the burst";
}

TEST_F(MyStudiesBrowserModelTest, MainLinePreviewAndItsSteps) {
    const StudyEntry hundred = writeStudy("Cent", knightShuffle(100));
    loadLine(model, hundred);
    ASSERT_TRUE(model.mainLine());
    // The line is cut at 80 plies. There is one position more than there are labels, as the first
    // is the board before any move.
    EXPECT_EQ(model.mainLine()->positions.size(), 81u);
    EXPECT_EQ(model.mainLine()->labels.size(), 80);
    EXPECT_TRUE(model.mainLine()->isTruncated);
    // Labels use French piece letters, C for the knight, and an ellipsis after the number for
    // Black.
    EXPECT_EQ(model.mainLine()->labels.front(), "1.Cf3");
    EXPECT_EQ(model.mainLine()->labels[1], "1…Cf6");
    // Squares count from a1 as 0, eight to a rank: g1 is 6, and f3 is 2 × 8 + 5 = 21.
    EXPECT_EQ(model.mainLine()->moveSquares.front(), std::pair(6, 21)) << "g1 to f3";

    // Exactly 80 plies is a full line, not a cut one.
    const StudyEntry eighty = writeStudy("Quatre-vingts", knightShuffle(80));
    loadLine(model, eighty);
    EXPECT_FALSE(model.mainLine()->isTruncated);
    EXPECT_EQ(model.mainLine()->labels.size(), 80);

    const StudyEntry short25 = writeStudy("Courte", knightShuffle(25));
    loadLine(model, short25);
    struct Step {
        std::optional<int> from;
        int step;
        int expected;
    };
    // With no ply chosen, a step starts from ply 10, the preview's default: 11 forward, 9 back.
    // Results stay between 0 and the length of the line, so 3 - 10 gives 0 and 20 + 40 gives 25.
    const Step steps[] = {{{}, 1, 11}, {{}, -1, 9}, {0, -1, 0}, {25, 1, 25}, {3, -10, 0}, {20, 40, 25}};
    for (const Step& s : steps) {
        model.setPreviewPly(s.from);
        model.stepPreview(s.step);
        EXPECT_EQ(model.previewPly(), s.expected) << s.step;
    }
    Model::StudyMetadata metadata;
    // The start position here differs from the line's ply 2, where two knights are out, so the
    // checks below show which source was used: a chosen ply takes the line's position, no ply
    // takes the metadata's.
    metadata.previewPosition = chess::Position::standard();
    model.setPreviewPly(2);
    EXPECT_EQ(model.boardPosition(metadata)->fen(), model.mainLine()->positions[2].fen());
    model.setPreviewPly(std::nullopt);
    EXPECT_EQ(model.boardPosition(metadata)->fen(), chess::Position::standard().fen());

    // An unreadable study leaves no line, and the arrows nothing to step.
    StudyEntry missing = entry("Disparue");
    // A failed load still signals, and it replaces the previous study's line instead of leaving it
    // on screen.
    loadLine(model, missing);
    EXPECT_FALSE(model.mainLine());
    EXPECT_FALSE(model.canStepPreview());
}

TEST_F(MyStudiesBrowserModelTest, DrillSummaryAddsUpEveryPosition) {
    const QUuid drilled = QUuid::createUuid();
    StudyDrillState state;
    // Attempts are hits and misses together: 5 + 5 = 10, of which 7 are hits, a rate of 0.7.
    state.positions.insert("a", PositionStats{.hits = 4, .misses = 1});
    state.positions.insert("b", PositionStats{.hits = 3, .misses = 2});
    performance.update(drilled, [&](StudyDrillState& kept) { kept = state; });
    const Model::DrillSummary summary = model.drillSummary(drilled);
    EXPECT_EQ(summary.totalAttempts, 10);
    EXPECT_DOUBLE_EQ(summary.successRate, 0.7);
    // A study never drilled has a rate of 0, not the result of dividing by no attempts.
    const Model::DrillSummary never = model.drillSummary(QUuid::createUuid());
    EXPECT_EQ(never.totalAttempts, 0);
    EXPECT_EQ(never.successRate, 0);
}

// Answers each question with the next scripted answer, keeping the questions.
struct ScriptedAlerts {
    // Each answer is a button's index and the typed text: 0 is the first button, which accepts,
    // and 1 is "Annuler".
    QList<Model::AlertAnswer> answers;
    QList<Model::AlertRequest> asked;
    // The runner keeps a pointer to this object, so it has to stay in place for as long as the
    // model may ask. Once the script runs out, a default answer is given.
    Model::AlertRunner runner() {
        return [this](const Model::AlertRequest& request) {
            asked << request;
            return answers.isEmpty() ? Model::AlertAnswer{} : answers.takeFirst();
        };
    }
};

QStringList folderNames(const StudiesStore& store) {
    QStringList names;
    for (const StudyFolder& folder : store.studyFolders())
        names << folder.name;
    return names;
}

TEST_F(MyStudiesBrowserModelTest, FolderNameDialogsTrimAndExpandTheParent) {
    ScriptedAlerts alerts;
    model.setAlertRunner(alerts.runner());
    store.ensureFolder();

    alerts.answers = {{0, "   "}, {0, "  Ouvertures\t "}};
    model.promptNewFolder(std::nullopt);
    EXPECT_TRUE(store.studyFolders().isEmpty()) << "a blank name creates nothing";
    model.promptNewFolder(std::nullopt);
    ASSERT_EQ(folderNames(store), QStringList{"Ouvertures"});
    // Both prompts were recorded, the one with the blank name included.
    EXPECT_EQ(alerts.asked[0].message, "Nouveau dossier d'études");
    EXPECT_EQ(alerts.asked[0].field->placeholder, "Nom du dossier");
    EXPECT_EQ(alerts.asked[0].buttons, (QStringList{"Créer", "Annuler"}));
    EXPECT_EQ(Model::trimSpacesAndTabs(" \tLignes\n "), "Lignes\n") << "line breaks stay";

    const StudyFolder parent = store.studyFolders().front();
    const QUuid other = QUuid::createUuid();
    // Two collapsed ids, so the checks can tell expanding the parent from clearing the whole set.
    model.setCollapsedFolders({parent.id, other});
    alerts.answers = {{0, "Sicilienne"}, {0, "Racine"}};
    model.promptNewFolder(parent.id);
    EXPECT_EQ(alerts.asked.last().message, "Nouveau sous-dossier dans « Ouvertures »");
    EXPECT_EQ(model.collapsedFolders(), QSet<QUuid>{other}) << "the parent shows its new child";
    EXPECT_EQ(store.studyFolders().last().parentID, parent.id);
    // A folder at the root has no parent to expand, so the set stays as it was.
    model.promptNewFolder(std::nullopt);
    EXPECT_EQ(model.collapsedFolders(), QSet<QUuid>{other});

    // Here line breaks count as blank too: " \n " renames nothing, and " Finales\n" becomes
    // "Finales".
    alerts.answers = {{0, " \n "}, {0, " Finales\n"}};
    model.promptRenameFolder(parent);
    EXPECT_EQ(alerts.asked.last().field->text, "Ouvertures");
    EXPECT_EQ(alerts.asked.last().buttons, (QStringList{"OK", "Annuler"}));
    EXPECT_EQ(store.folderName(parent.id), "Ouvertures") << "a blank rename keeps the name";
    model.promptRenameFolder(parent);
    EXPECT_EQ(store.folderName(parent.id), "Finales");
}

TEST_F(MyStudiesBrowserModelTest, DeletingAFolderMovesItsContentsUpAndLeavesItsPlace) {
    ScriptedAlerts alerts;
    model.setAlertRunner(alerts.runner());
    store.ensureFolder();
    // A holds B, and C stands beside them. Deleting B has a parent to move things into; deleting A
    // has only the root, hence the two different warnings.
    const StudyFolder root = store.createFolder("A", std::nullopt);
    const StudyFolder nested = store.createFolder("B", root.id);
    const StudyFolder other = store.createFolder("C", std::nullopt);

    alerts.answers = {{0, {}}};
    model.setSelectedFolder(Folder::folder(root.id));
    model.confirmDeleteFolder(nested);
    EXPECT_EQ(alerts.asked.last().message, "Supprimer le dossier « B » ?");
    EXPECT_EQ(alerts.asked.last().informativeText,
              "Ses études et sous-dossiers remonteront dans le dossier parent.");
    EXPECT_TRUE(alerts.asked.last().warning);
    EXPECT_EQ(folderNames(store), (QStringList{"A", "C"}));
    EXPECT_EQ(model.selectedFolder(), Folder::folder(root.id)) << "another folder keeps the place";

    alerts.answers = {{0, {}}};
    model.confirmDeleteFolder(root);
    EXPECT_EQ(alerts.asked.last().informativeText,
              "Ses études et sous-dossiers seront déplacés vers la racine.");
    // The selected folder was the one deleted, so the choice returns to all studies instead of
    // naming a folder that is gone.
    EXPECT_EQ(model.selectedFolder(), Folder::all());
    EXPECT_EQ(folderNames(store), QStringList{"C"});

    // "Annuler" (or closing) in each dialog changes nothing.
    const StudyEntry study = entry("Étude");
    store.setEntries({study});
    model.setSelectedFolder(Folder::folder(other.id));
    model.setCollapsedFolders({other.id});
    const QList<StudyFolder> before = store.studyFolders();
    // Three of the answers carry a name along with button 1: typed text must not count once the
    // dialog is cancelled.
    alerts.answers = {{1, "Nouveau"}, {1, "Nouveau"}, {1, "Renommé"}, {1, {}}};
    model.promptNewFolder(std::nullopt);
    model.promptNewFolder(other.id);
    model.promptRenameFolder(other);
    model.confirmDeleteFolder(other);
    // Two confirmed deletions and four cancelled dialogs, so all four were really asked.
    EXPECT_EQ(alerts.asked.size(), 6);
    EXPECT_EQ(store.studyFolders(), before);
    EXPECT_EQ(model.selectedFolder(), Folder::folder(other.id));
    EXPECT_EQ(model.collapsedFolders(), QSet<QUuid>{other.id});
}

TEST_F(MyStudiesBrowserModelTest, SelectionActionsTakeTheirStudies) {
    store.ensureFolder();
    const StudyFolder folder = store.createFolder("Ouvertures", std::nullopt);
    const StudyEntry a = entry("Alpha", 3), b = entry("Bravo", 2), c = entry("Charlie", 1);
    // Stored out of title order, so the sorted result below cannot simply be the store's order.
    store.setEntries({c, a, b});
    model.setSortKey("title");
    model.setSelectedStudyIDs({c.id, a.id, b.id});
    model.setSearchText("l"); // hides "Bravo"
    std::vector<QUuid> exported;
    // Goes through the filtered and sorted list, so "Bravo", still selected but hidden by the
    // search, is left out.
    for (const StudyEntry& e : model.selectedStudiesInTableOrder())
        exported.push_back(e.id);
    EXPECT_EQ(exported, (std::vector<QUuid>{a.id, c.id})) << "table order, hidden ones left out";

    // Moving works from the selected ids and not from the visible rows, unlike the list above, so
    // hidden studies go along.
    model.moveSelectedStudies(folder.id);
    EXPECT_TRUE(model.selectedStudyIDs().isEmpty());
    EXPECT_TRUE(model.listSelection().isEmpty());
    for (const StudyEntry& e : store.entries())
        EXPECT_EQ(e.folderID, folder.id) << "a hidden study moves too: " << e.title.toStdString();

    // The study is already in this folder, so the move has nothing to do, yet the selection is
    // still cleared.
    model.setSelectedStudyIDs({a.id});
    model.moveSelectedStudies(folder.id);
    EXPECT_TRUE(model.selectedStudyIDs().isEmpty()) << "emptied even when nothing changed";
}

} // namespace
} // namespace corvane
