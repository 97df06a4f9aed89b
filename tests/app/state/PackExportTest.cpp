/*
 * Follows a pack export from chosen studies, exercises and library games to the file on disk.
 * requestPackExport reads the items on the background executor and leaves a request in the UI
 * flags; a draft made from that request goes to createPackFile, which asks the save panel for a
 * path and builds the file in the background. The build flag goes up and down once for each phase,
 * and the helpers gather and create wait on those two changes. A request must be pending before a
 * draft can be prefilled, so tests call gather first, or set a request themselves.
 */
#include "StateFixture.h"
#include "app/state/AppState.h"
#include "app/state/PackFlow.h"
#include "core/packs/PackError.h"
#include "core/packs/PackPGNMarks.h"
#include "core/pgn/PGNDocumentImporter.h"
#include "core/pgn/PGNExporter.h"
#include "core/studies/TagsStore.h"
#include "support/PackSamples.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <future>

namespace corvane {
namespace {

using test::samplePGN;
using K = PackItemKind;

// The library keeps a game as its exporter writes it.
QString exportedPGN(const QString& event) {
    return PGNExporter::exportGame(*PGNDocumentImporter::parse(samplePGN(event)));
}

const test::RecordedToast nothingToPack{"Rien à mettre dans un paquet", ToastLevel::error,
                                        "xmark.octagon.fill", 5};

test::RecordedToast leftOut(const QString& titles) {
    return {"Éléments illisibles, laissés de côté : " + titles, ToastLevel::warning,
            "exclamationmark.triangle", 3};
}

class PackExportTest : public test::WithBackground<test::StateFixture> {
  protected:
    AppServices services() override {
        // Starts from the services of the base class, so that what WithBackground sets up is kept,
        // and adds the tag store that the tests fill.
        AppServices services = WithBackground::services();
        services.tags = &tags;
        return services;
    }

    // Writes the file straight into the store's folder and reloads so that the store lists it. The
    // bytes are taken raw, which lets a test write text that is not valid UTF-8. The returned
    // entry is a copy: later changes made through the store do not show in it.
    StudyEntry writeStudy(StudiesStore& store, const QString& title, const QByteArray& bytes) {
        const QString path = QDir(store.folder()).filePath(title + ".pgn");
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        store.reload();
        for (const StudyEntry& entry : store.entries())
            if (entry.fileURL == path)
                return entry;
        // ASSERT macros return without a value and so cannot be used in a function that returns
        // one; the failure is recorded and an empty entry is returned.
        ADD_FAILURE() << "not listed: " << title.toStdString();
        return {};
    }
    StudyEntry study(StudiesStore& store, const QString& title) {
        return writeStudy(store, title, samplePGN(title).toUtf8());
    }
    // Imports the PGN in its exported form and clears the toasts, so that later checks see only
    // those of the export. The game is found by searching its text for the event, so event names
    // must not contain one another: "Partie 1" would also match "Partie 10".
    LibraryGame libraryGame(const QString& event) {
        state.importToLibrary({PGNDocumentImporter::parse(exportedPGN(event))});
        toasts.clear();
        for (const LibraryGame& game : state.gameLibrary().games())
            if (game.pgn.contains(event))
                return game;
        ADD_FAILURE() << "not imported: " << event.toStdString();
        return state.gameLibrary().games().front();
    }
    // The request once the loading phase is over; none when it made none.
    std::optional<PackExportRequest> gather(const std::vector<StudyEntry>& studies,
                                            const std::vector<StudyEntry>& exercises,
                                            const QList<LibraryGame>& games, const QString& name = {}) {
        // Clears the request of an earlier gathering, so that whatever is returned was made by
        // this call.
        state.ui().setPackExportRequest(std::nullopt);
        QSignalSpy building(&state.ui(), &UIFlagsStore::packBuildInProgressChanged);
        requestPackExport(state, studies, exercises, games, name);
        // Two changes make one whole phase: the flag going up, then down. The spy is created
        // before the request so that the first change is not missed.
        EXPECT_TRUE(test::waitUntil([&] { return building.count() == 2; }));
        EXPECT_FALSE(state.ui().packBuildInProgress());
        return state.ui().packExportRequest();
    }
    static QStringList titles(const QList<PackDraftItem>& drafts) {
        QStringList out;
        for (const PackDraftItem& d : drafts)
            out << d.title;
        return out;
    }
    // Saves where the panel says and waits for the outcome: the busy flag
    // going down.
    void create(const PackExportDraft& draft) {
        QSignalSpy building(&state.ui(), &UIFlagsStore::packBuildInProgressChanged);
        createPackFile(state, draft);
        // The flag never moved, so the action stopped before any build, as with a cancelled panel
        // or no pending request. Waiting for two changes would then only run into the time limit.
        if (building.isEmpty())
            return;
        EXPECT_TRUE(test::waitUntil([&] { return building.count() == 2; }));
    }
    // Dereferences the pending request, so a gathering must have succeeded, or a request must have
    // been set, before this is called.
    PackExportDraft draftNamed(const QString& name, const QString& author = QStringLiteral("Anna")) {
        PackExportDraft draft = PackExportDraft::prefilled(*state.ui().packExportRequest(), author,
                                                           QStringLiteral("https://corvane.fr/"));
        draft.name = name;
        return draft;
    }
    void saveTo(const QString& path) {
        // Stands in for the save panel: it records the title, suggested name and extension, then
        // answers with the fixed path whatever name was suggested. The path is captured by value
        // because the panel is called after this function has returned.
        state.panels().save = [this, path](const QString& title, const QString& name,
                                           const QString& extension) {
            asked.push_back({title, name, extension});
            return std::optional<QString>(path);
        };
    }
    static CorvanePack decodeFile(const QString& path) {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        return CorvanePack::decode(file.readAll());
    }

    TagsStore tags{dir.filePath("tags")};
    std::vector<QStringList> asked;
};

TEST_F(PackExportTest, TheRequestHoldsGamesThenReadableStudiesAndNamesWhatWasLeftOut) {
    const StudyEntry a = study(state.studiesStore(), "Alpha");
    const StudyEntry gone = study(state.studiesStore(), "Disparue");
    const StudyEntry b = study(state.studiesStore(), "Bravo");
    const StudyEntry lost = study(state.studiesStore(), "Fichier perdu");
    const StudyEntry c = study(state.studiesStore(), "Charlie");
    // Two ways for a study to be missing: this one is deleted through the store, while the next
    // loses its file without the store being told. Both must end up in the same warning, in the
    // order they were chosen.
    state.studiesStore().deleteStudy(gone);
    ASSERT_TRUE(QFile::remove(lost.fileURL));
    const LibraryGame first = libraryGame("Première");
    const LibraryGame second = libraryGame("Seconde");

    const auto request = gather({a, gone, b, lost, c}, {}, {first, second}, "Mes études");
    ASSERT_TRUE(request);
    // Games come first although they are the last argument, and their titles are made from the
    // players, not from the event. The studies keep their order around the two gaps.
    EXPECT_EQ(titles(request->drafts),
              (QStringList{"Anna — Boris", "Anna — Boris", "Alpha", "Bravo", "Charlie"}));
    EXPECT_EQ(request->drafts[0].pgn, first.pgn);
    EXPECT_EQ(request->drafts[2].pgn, samplePGN("Alpha")) << "the file's whole text";
    // The counts are studies, exercises and games, in that order, and include only what could be
    // read: 3 of the 5 studies.
    EXPECT_EQ(request->summary, (PackExportSummary{3, 0, 2}));
    EXPECT_EQ(request->suggestedName, "Mes études");
    EXPECT_EQ(toasts, (std::vector{leftOut("Disparue, Fichier perdu")}));

    // Another gathering is another request.
    const QUuid firstID = request->id;
    const auto again = gather({a, a}, {}, {});
    ASSERT_TRUE(again);
    EXPECT_NE(again->id, firstID);
    EXPECT_EQ(titles(again->drafts), (QStringList{"Alpha", "Alpha"})) << "listed twice, packed twice";
}

TEST_F(PackExportTest, OnlyUnreadableItemsMakeNoRequest) {
    const StudyEntry gone = study(state.studiesStore(), "Disparue");
    state.studiesStore().deleteStudy(gone);
    // Accented letters in a single-byte encoding are no UTF-8.
    const StudyEntry latin =
        writeStudy(state.exercisesStore(), "Latin", samplePGN(QStringLiteral("Anné")).toLatin1());
    EXPECT_EQ(gather({gone}, {latin}, {}), std::nullopt);
    // When nothing at all is left, this toast stands alone: the warning that names the left-out
    // items does not come with it.
    EXPECT_EQ(toasts, (std::vector{nothingToPack}));

    toasts.clear();
    EXPECT_EQ(gather({}, {}, {}), std::nullopt);
    EXPECT_EQ(toasts, (std::vector{nothingToPack}));
}

TEST_F(PackExportTest, DraftsCarryFoldersTagsColoursAndMarks) {
    StudiesStore& studies = state.studiesStore();
    const StudyFolder blancs = studies.createFolder("Blancs", std::nullopt);
    const StudyFolder ouvertures = studies.createFolder("Ouvertures", blancs.id);
    // Red and blue share one name on purpose. A pack's colours are keyed by tag name, so the two
    // colours compete for a single entry.
    const Tag red{QUuid::createUuid(), "Tactique", "red", {}};
    const Tag blue{QUuid::createUuid(), "Tactique", "blue", {}};
    const Tag plain{QUuid::createUuid(), "Annexe", std::nullopt, {}};
    const Tag later{QUuid::createUuid(), "Zèbre", "green", {}};
    tags.setAllTags({red, blue, plain, later});

    const PackPGNMarks::Marks marks{QUuid::createUuid(), QUuid::createUuid(), 2, 1, "hash"};
    const QString marked = PackPGNMarks::write(marks, samplePGN("Installée"));
    StudyEntry installed = writeStudy(studies, "Installée", marked.toUtf8());
    studies.moveStudy(ouvertures.id, installed.id);
    studies.addTag(later.id, installed.id);
    // This id belongs to no tag in the store, so the draft must drop it without a trace.
    studies.addTag(QUuid::createUuid(), installed.id);
    studies.addTag(plain.id, installed.id);
    studies.addTag(red.id, installed.id);
    studies.setStudyColor(chess::Color::white, installed);
    // The local entry is still the copy made before the move, the tags and the colour, so it is
    // fetched again from the store. The search relies on the entry's == still matching after those
    // changes, since the result is dereferenced without a check.
    installed = *std::find(studies.entries().begin(), studies.entries().end(), installed);

    StudyEntry exercise = study(state.exercisesStore(), "Mat en deux");
    state.exercisesStore().setStudyColor(chess::Color::black, exercise);
    state.exercisesStore().addTag(blue.id, exercise.id);
    exercise = *std::find(state.exercisesStore().entries().begin(), state.exercisesStore().entries().end(),
                          exercise);

    GameFolder outer = state.gameLibrary().createFolder("Club");
    GameFolder inner(QUuid::createUuid(), "Tournoi", outer.id(), QDateTime::currentDateTimeUtc());
    state.gameLibrary().setFolders({outer, inner});
    LibraryGame game = libraryGame("Partie");
    // These edits touch only the local copy and not the library's game. The draft expected below
    // therefore shows that the export works from the games it is handed.
    game.folderID = inner.id();
    game.tagIDs = {red.id};
    game.pgn = PackPGNMarks::write(marks, game.pgn);
    LibraryGame loose = libraryGame("Libre");
    loose.folderID = QUuid::createUuid();

    const auto request = gather({installed}, {exercise}, {game, loose});
    ASSERT_TRUE(request);
    ASSERT_EQ(request->drafts.size(), 4);
    const PackDraftItem& g = request->drafts[0];
    EXPECT_EQ(g.kind, K::game);
    EXPECT_EQ(g.title, "Anna — Boris");
    EXPECT_EQ(g.folderPath, "Tournoi") << "a game carries its own folder's name only";
    EXPECT_EQ(g.tagNames, QStringList{"Tactique"});
    EXPECT_EQ(g.existingItemID, marks.itemID);
    EXPECT_EQ(g.studyColor, std::nullopt);
    EXPECT_EQ(g.sortIndex, std::nullopt);
    EXPECT_EQ(request->drafts[1].folderPath, std::nullopt) << "a folder the library no longer has";

    const PackDraftItem& s = request->drafts[2];
    EXPECT_EQ(s.kind, K::study);
    // A study gets the whole path from the outermost folder down, joined with " / ", whereas the
    // game above, also two folders deep, gets only "Tournoi".
    EXPECT_EQ(s.folderPath, "Blancs / Ouvertures");
    EXPECT_EQ(s.tagNames, (QStringList{"Annexe", "Tactique", "Zèbre"})) << "sorted, unknown ids skipped";
    EXPECT_EQ(s.studyColor, "white");
    EXPECT_EQ(s.existingItemID, marks.itemID);
    EXPECT_TRUE(s.pgn.contains("[PackItemID")) << "the marks stay in the text";
    EXPECT_EQ(s.sortIndex, installed.sortIndex ? std::optional<qint64>(*installed.sortIndex) : std::nullopt);

    const PackDraftItem& e = request->drafts[3];
    EXPECT_EQ(e.kind, K::exercise);
    EXPECT_EQ(e.studyColor, "black");
    EXPECT_EQ(e.folderPath, std::nullopt);
    EXPECT_EQ(e.existingItemID, std::nullopt);

    // Studies, then exercises, then games: the game's red is met last.
    EXPECT_EQ(request->tagColors, (QHash<QString, QString>{{"Tactique", "red"}, {"Zèbre", "green"}}));
    EXPECT_EQ(request->summary, (PackExportSummary{1, 1, 2}));
}

TEST_F(PackExportTest, TheFilesAreReadOffTheUIThreadWhileTheBuildFlagHolds) {
    const StudyEntry a = study(state.studiesStore(), "Alpha");
    std::promise<void> release;
    // Keeps the executor busy until release is set, so the loading posted after it has to queue. A
    // shared_future can be copied, which keeps the lambda copyable; a plain future could only be
    // moved.
    background.post([wait = release.get_future().share()] { wait.wait(); });
    requestPackExport(state, {a}, {}, {}, {});
    EXPECT_TRUE(state.ui().packBuildInProgress());
    // Lets everything queued for the UI thread run. If the files were read there, the request
    // would already exist at the next check.
    QCoreApplication::processEvents();
    EXPECT_EQ(state.ui().packExportRequest(), std::nullopt) << "the loading waits for the executor";
    release.set_value();
    ASSERT_TRUE(test::waitUntil([&] { return state.ui().packExportRequest().has_value(); }));
    EXPECT_FALSE(state.ui().packBuildInProgress());
}

TEST_F(PackExportTest, CancellingDropsTheRequestAndClosesTheComposer) {
    gather({study(state.studiesStore(), "Alpha")}, {}, {});
    ASSERT_TRUE(state.ui().packExportRequest());
    QSignalSpy close(&state, &AppState::packComposerCloseRequested);
    cancelPackExport(state);
    EXPECT_EQ(state.ui().packExportRequest(), std::nullopt);
    EXPECT_EQ(close.count(), 1);
}

TEST_F(PackExportTest, TheWrittenPackDecodesAndPlansIdenticalAgainstItsLibrary) {
    // Fixes the default locale so that the "fr" expected in the pack does not depend on the
    // machine running the test.
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    StudiesStore& studies = state.studiesStore();
    const StudyFolder blancs = studies.createFolder("Blancs", std::nullopt);
    const Tag theme = tags.createTag("Finales", TagColor::teal);
    std::vector<StudyEntry> chosen;
    for (int i = 1; i <= 5; ++i) {
        StudyEntry entry = study(studies, QStringLiteral("Étude %1").arg(i));
        studies.moveStudy(blancs.id, entry.id);
        studies.addTag(theme.id, entry.id);
        chosen.push_back(entry);
    }
    std::vector<StudyEntry> exercises;
    for (int i = 1; i <= 3; ++i)
        exercises.push_back(study(state.exercisesStore(), QStringLiteral("Exercice %1").arg(i)));
    QList<LibraryGame> games;
    for (int i = 1; i <= 4; ++i)
        games << libraryGame(QStringLiteral("Partie %1").arg(i));
    // 5 studies, 3 exercises and 4 games: the 12 items that the pack and the success toast must
    // both count.
    ASSERT_TRUE(gather(chosen, exercises, games));

    const QString path = dir.filePath("Finales du club.corvane");
    saveTo(path);
    QSignalSpy close(&state, &AppState::packComposerCloseRequested);
    // The spaces around both values test the trimming: the suggested file name, the pack's name
    // and author, and the remembered author must all come out without them.
    PackExportDraft draft = draftNamed("  Finales du club  ", "  Anna Martin ");
    // An empty address must be left out of the pack, not written as empty text. The second pack
    // below keeps the prefilled address, which covers the other case.
    draft.authorURL = QString();
    create(draft);

    EXPECT_EQ(asked, (std::vector{QStringList{"Créer le paquet", "Finales du club.corvane", "corvane"}}));
    EXPECT_EQ(state.ui().packExportRequest(), std::nullopt);
    EXPECT_FALSE(state.ui().showError());
    const CorvanePack pack = decodeFile(path);
    EXPECT_EQ(pack.pack.name, "Finales du club");
    EXPECT_EQ(pack.pack.author, "Anna Martin");
    EXPECT_EQ(pack.pack.version, 1);
    EXPECT_EQ(pack.pack.authorURL, std::nullopt);
    EXPECT_EQ(pack.pack.language, "fr");
    EXPECT_EQ(pack.pack.coverEmoji, "♞");
    EXPECT_EQ(pack.items.size(), 12);
    EXPECT_EQ(pack.folders.size(), 1);
    ASSERT_EQ(pack.tags.size(), 1);
    EXPECT_EQ(pack.tags[0].colorID, "teal");
    for (const PackItem& item : pack.items)
        EXPECT_FALSE(item.pgn.contains(dir.path())) << "no path of this machine";

    // The pack is compared with the very library it came from. An item whose text changed on its
    // way through the file would show up here as something other than identical.
    const PackInstallPlan plan = PackInstallPlanner::plan(pack, state.collectPackLocalState());
    for (const PackItemPlan& entry : plan.entries)
        EXPECT_EQ(entry.verdict, PackItemVerdict::identical) << entry.item.title.toStdString();

    // The whole list is compared, so neither the gathering nor the build may add a toast of its
    // own.
    EXPECT_EQ(toasts, (std::vector<test::RecordedToast>{
                          {"Paquet créé — 12 éléments", ToastLevel::success, "shippingbox", 3}}));
    EXPECT_EQ(state.settings().string(packAuthorKey), "Anna Martin");
    EXPECT_EQ(close.count(), 1);

    // The same items again: another pack, at version 1 too, over the first file.
    ASSERT_TRUE(gather(chosen, exercises, games));
    create(draftNamed("Finales du club"));
    const CorvanePack again = decodeFile(path);
    EXPECT_NE(again.pack.id, pack.pack.id);
    EXPECT_EQ(again.pack.version, 1);
    EXPECT_EQ(again.pack.authorURL, "https://corvane.fr/");
}

TEST_F(PackExportTest, TheIncludeChoicesStripFoldersAndTags) {
    StudiesStore& studies = state.studiesStore();
    const StudyFolder folder = studies.createFolder("Blancs", std::nullopt);
    const Tag theme = tags.createTag("Finales", TagColor::teal);
    StudyEntry entry = study(studies, "Alpha");
    studies.moveStudy(folder.id, entry.id);
    studies.addTag(theme.id, entry.id);
    const QString path = dir.filePath("p.corvane");
    saveTo(path);

    const struct {
        bool folders;
        // Each choice is switched off alone: {false, true} must give no folder but one tag, and
        // {true, false} the reverse. This catches one choice affecting the other.
        bool tags;
    } cases[] = {{false, true}, {true, false}};
    for (const auto& c : cases) {
        ASSERT_TRUE(gather({entry}, {}, {}));
        PackExportDraft draft = draftNamed("P");
        draft.includeFolders = c.folders;
        draft.includeTags = c.tags;
        create(draft);
        // Both passes write to the same path, so the file read here is the one just created over
        // the previous pass's.
        const CorvanePack pack = decodeFile(path);
        EXPECT_EQ(pack.folders.size(), c.folders ? 1 : 0);
        EXPECT_EQ(pack.items[0].folderID.has_value(), c.folders);
        EXPECT_EQ(pack.tags.size(), c.tags ? 1 : 0);
        EXPECT_EQ(pack.items[0].tagIDs.size(), c.tags ? 1 : 0);
    }

    // An author of spaces alone is remembered as empty.
    ASSERT_TRUE(gather({entry}, {}, {}));
    create(draftNamed("P", "   "));
    EXPECT_EQ(decodeFile(path).pack.author, "");
    EXPECT_TRUE(state.settings().contains(packAuthorKey));
    // The fallback "?" tells a stored empty value from a missing key, which would return "?"
    // instead.
    EXPECT_EQ(state.settings().string(packAuthorKey, "?"), "");
}

TEST_F(PackExportTest, TheBuildRunsOffTheUIThread) {
    ASSERT_TRUE(gather({study(state.studiesStore(), "Alpha")}, {}, {}));
    const QString path = dir.filePath("p.corvane");
    saveTo(path);
    std::promise<void> release;
    // Posted after the gathering, which needs the executor itself, and before the build, which
    // must now wait behind it.
    background.post([wait = release.get_future().share()] { wait.wait(); });
    createPackFile(state, draftNamed("P"));
    EXPECT_TRUE(state.ui().packBuildInProgress());
    QCoreApplication::processEvents();
    EXPECT_FALSE(QFile::exists(path)) << "the build waits for the executor";
    release.set_value();
    // The file lands off the UI thread, before the UI hears of it.
    ASSERT_TRUE(test::waitUntil([&] { return !state.ui().packBuildInProgress(); }));
    EXPECT_TRUE(QFile::exists(path));
}

TEST_F(PackExportTest, ACancelledPanelConsumesTheRequestAndWritesNothing) {
    ASSERT_TRUE(gather({study(state.studiesStore(), "Alpha")}, {}, {}));
    state.panels().save = [this](const QString& title, const QString& name, const QString& extension) {
        asked.push_back({title, name, extension});
        // An empty optional is the panel's answer when the user cancels.
        return std::optional<QString>();
    };
    QSignalSpy close(&state, &AppState::packComposerCloseRequested);
    // A name made only of spaces counts as no name, so the panel is offered "Sans titre.corvane".
    create(draftNamed("   "));
    EXPECT_EQ(asked, (std::vector{QStringList{"Créer le paquet", "Sans titre.corvane", "corvane"}}));
    EXPECT_EQ(state.ui().packExportRequest(), std::nullopt);
    EXPECT_FALSE(state.ui().packBuildInProgress());
    // A cancelled panel drops the pending request but does not ask the composer to close, unlike a
    // successful build or cancelPackExport.
    EXPECT_EQ(close.count(), 0);
    EXPECT_TRUE(toasts.empty());
    EXPECT_FALSE(state.settings().contains(packAuthorKey));

    // Without a pending request the action does nothing at all.
    asked.clear();
    create(PackExportDraft());
    EXPECT_TRUE(asked.empty());
}

TEST_F(PackExportTest, AFailedWriteRaisesTheAlertAndKeepsEverythingElse) {
    // A different author from the drafts' "Anna". It is still there after the three failures
    // below, which shows that the author is remembered only once a pack has been written.
    state.settings().setValue(packAuthorKey, "Boris");
    const StudyEntry entry = study(state.studiesStore(), "Alpha");
    QSignalSpy close(&state, &AppState::packComposerCloseRequested);

    // A request without items fails the check: its own text, no file.
    state.ui().setPackExportRequest(PackExportRequest{QUuid::createUuid(), {}, {}, {}, {}});
    saveTo(dir.filePath("vide.corvane"));
    create(draftNamed("P"));
    EXPECT_TRUE(state.ui().showError());
    EXPECT_EQ(state.ui().errorMessage(), PackError::empty().description());
    EXPECT_FALSE(QFile::exists(dir.filePath("vide.corvane")));
    // The alert is lowered before each new attempt, so that the next check sees an alert raised by
    // that attempt and not a leftover.
    state.ui().setShowError(false);

    // A parent that is a regular file.
    QFile blocker(dir.filePath("fichier"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    ASSERT_TRUE(gather({entry}, {}, {}));
    // "fichier" was just created as an ordinary file, so no file can be created beneath it and the
    // system's reason appears in the message.
    saveTo(dir.filePath("fichier/p.corvane"));
    create(draftNamed("P"));
    EXPECT_TRUE(state.ui().showError());
    EXPECT_EQ(state.ui().errorMessage(), "Échec de la création : un élément du chemin n'est pas un dossier.");

    // A disk that fills up: the file already there stays whole.
    const QString existing = dir.filePath("ancien.corvane");
    QFile old(existing);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("ancien");
    old.close();
    state.ui().setShowError(false);
    ASSERT_TRUE(gather({entry}, {}, {}));
    saveTo(existing);
    {
        // A cap of 64 bytes is too small for the pack, so its write breaks off partway. The inner
        // block confines the limit to this one build.
        test::FileSizeLimit limit(64);
        create(draftNamed("P"));
    }
    EXPECT_TRUE(state.ui().showError());
    EXPECT_EQ(state.ui().errorMessage(), "Échec de la création : le fichier est trop gros.");
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), "ancien");
    // A write that fails must not leave its temporary file behind. The names start with a dot, so
    // the Hidden filter is needed for the listing to show them at all.
    EXPECT_EQ(QDir(dir.path()).entryList({".corvane-save-*"}, QDir::Files | QDir::Hidden), QStringList());

    // None of the three failures asks the composer to close, and none shows a toast: the alert is
    // the only sign of them.
    EXPECT_EQ(close.count(), 0);
    EXPECT_EQ(state.settings().string(packAuthorKey), "Boris");
    EXPECT_TRUE(toasts.empty());
}

} // namespace
} // namespace corvane
