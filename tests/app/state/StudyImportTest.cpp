/*
 * Checks how PGN games become studies, from a chosen file, from a Lichess download or from the
 * game on the board, and how a line is added to a study already stored. Games are first turned
 * into a Preview with one chapter per game; importStudies then writes the chapters into the
 * StudiesStore and sums up the result in a toast. The fixture listens to toasts and to file syncs
 * through hooks set in SetUp and removed in TearDown. Most results are read back from the written
 * files rather than from memory.
 */
#include "app/state/AppState.h"
#include "app/state/LichessStudyDownload.h"
#include "app/state/LichessStudyImporter.h"
#include "core/gamelibrary/GameLibrary.h"
#include "core/onlineservices/NetworkThread.h"
#include "core/pgn/PGNDocumentImporter.h"
#include "core/settings/Settings.h"
#include "core/util/AtomicFile.h"
#include "core/util/ToastSink.h"
#include "support/LoopbackHttpServer.h"
#include "support/ScopedDataFolder.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <unistd.h>

namespace corvane {
namespace {

using LichessStudyImporter::Preview;

// The fields stand in the order in which the sink passes its arguments, which the braces in SetUp
// rely on.
struct Toast {
    QString message;
    ToastLevel level;
    QString icon;
    double seconds;
};

std::shared_ptr<GameDocument> game(const QString& pgn) {
    return PGNDocumentImporter::parse(pgn);
}

// ---- The preview of a set of games ------------------------------------------------------

TEST(StudyImportPreview, NamesComeFromTheTagsThenTheEventThenThePlayers) {
    // The event has a colon as well, yet neither "Ignoré" nor "Aussi" is used: the two dedicated
    // tags win over it.
    const auto named = game("[Event \"Ignoré: Aussi\"]\n[StudyName \"Ma Sicilienne\"]\n"
                            "[ChapterName \"Najdorf\"]\n\n1. e4 c5 *\n");
    // The text before the colon names the study and the text after it the chapter, each trimmed of
    // spaces and tabs.
    const auto event = game("[Event \" Ouvertures :\tSicilienne \"]\n\n1. e4 c5 *\n");
    // An event of "?" counts as missing. The study then takes the fallback name given by the
    // caller, and the chapter the two players.
    const auto players = game("[Event \"?\"]\n[White \"Carlsen\"]\n[Black \"Caruana\"]\n\n1. d4 *\n");
    // One unknown player is enough to give up the title made from the players.
    const auto unnamed = game("[White \"?\"]\n[Black \"Lee\"]\n\n1. d4 *\n");
    // Nothing stands before the colon, so the whole event names the study, while the part after
    // the colon still names the chapter.
    const auto colonFirst = game("[Event \": Seul\"]\n\n1. d4 *\n");

    const struct {
        const char* what;
        std::shared_ptr<GameDocument> doc;
        QString study;
        QString chapter;
    } cases[] = {
        {"tags", named, "Ma Sicilienne", "Najdorf"},
        {"event", event, "Ouvertures", "Sicilienne"},
        {"players", players, "Repli", QString::fromUtf8("Carlsen \u2013 Caruana")},
        {"nothing", unnamed, "Repli", "Chapitre sans titre"},
        {"colon first", colonFirst, ": Seul", "Seul"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LichessStudyImporter::studyName(*c.doc, "Repli"), c.study) << c.what;
        EXPECT_EQ(LichessStudyImporter::chapterTitle(*c.doc), c.chapter) << c.what;
    }

    // The study's name comes from the first game here, and a game without any name keeps its place
    // under the default title.
    const Preview preview = LichessStudyImporter::previewFromDocuments({named, event, unnamed}, "Repli");
    EXPECT_EQ(preview.studyName, "Ma Sicilienne");
    ASSERT_EQ(preview.chapters.size(), 3);
    EXPECT_EQ(preview.chapters[1].title, "Sicilienne");
    EXPECT_EQ(preview.chapters[2].title, "Chapitre sans titre");
    EXPECT_TRUE(preview.chapters[0].pgn.contains("1. e4 c5"));
    // Every preview is a new one, even of the same games.
    EXPECT_FALSE(preview == LichessStudyImporter::previewFromDocuments({named, event, unnamed}, "Repli"));
    // The ids must differ, because importStudies looks up the colour overrides by chapter id.
    EXPECT_NE(preview.chapters[0].id, preview.chapters[1].id);

    try {
        // An empty list throws, so the failure on the next line is reached only when no exception
        // came.
        LichessStudyImporter::previewFromDocuments({}, "Repli");
        ADD_FAILURE() << "no game must fail";
    } catch (const LichessStudyImporter::ImportError& error) {
        EXPECT_EQ(error.description(), "L'étude est vide ou inaccessible.");
    }
}

TEST(StudyImportPreview, FolderPathIsKeptAsWrittenAndEmptyIsNone) {
    const Preview preview = LichessStudyImporter::previewFromDocuments(
        {game("[StudyFolder \" A/B \"]\n\n1. e4 *\n"), game("[StudyFolder \"\"]\n\n1. e4 *\n"),
         game("1. e4 *\n")},
        "x");
    // The spaces stay in the preview; the path is split and trimmed later, when the folders are
    // made at import.
    EXPECT_EQ(preview.chapters[0].folderPath, " A/B ");
    EXPECT_FALSE(preview.chapters[1].folderPath);
    EXPECT_FALSE(preview.chapters[2].folderPath);
}

TEST(StudyImportPreview, ColourIsTheSideWithFewerBranchPointsOnTheMainLine) {
    // Branch points of White and Black in each case: 0 and 2 gives White, 2 and 0 gives Black, 2
    // and 2 gives none, and the last two cases count 0 and 0.
    const struct {
        const char* moves;
        std::optional<chess::Color> expected;
    } cases[] = {
        // Only Black's replies branch: a repertoire for White.
        {"1. e4 e5 (1... c5) 2. Nf3 Nc6 (2... d6) *", chess::Color::white},
        {"1. e4 e5 2. Nf3 (2. Bc4) Nc6 3. Bb5 (3. d4) *", chess::Color::black},
        {"1. e4 e5 (1... c5) 2. Nf3 (2. Bc4) Nc6 (2... d6) 3. Bb5 (3. Bc4) *", std::nullopt},
        // The root's own choices and branchings inside variations do not count.
        {"1. e4 (1. d4 d5 (1... Nf6) 2. c4 (2. Nf3)) e5 *", std::nullopt},
        {"1. e4 e5 2. Nf3 *", std::nullopt},
    };
    // RepertoireMatcher::detectStudyColor reads branchings the other way round and returns the
    // side that has more of them, so the two functions cannot stand in for each other.
    for (const auto& c : cases)
        EXPECT_EQ(LichessStudyImporter::detectedColor(*game(c.moves)), c.expected) << c.moves;
}

// ---- Operations of the application state ------------------------------------------------

class StudyImportTest : public ::testing::Test {
  protected:
    void SetUp() override {
        state.setServices({.settings = &Settings::shared()});
        toastSink().install(
            [this](const QString& message, ToastLevel level, const QString& icon, double seconds) {
                // The hook captures the fixture, so it must be gone before the fixture is
                // destroyed.
                toasts.push_back({message, level, icon, seconds});
            });
        // Counts the writes that land on a file of the studies folder.
        fileDataSync().install([this](int fd) {
            // The path is looked up while the descriptor is still open; a descriptor without a
            // path is left out of the record.
            if (const QString path = test::pathOfDescriptor(fd); !path.isEmpty())
                syncedPaths << path;
            // The real sync still runs, so the hook records writes without changing their outcome.
            return ::fdatasync(fd);
        });
    }
    // The hooks go first, so that closing the sessions and saving the library add nothing to the
    // records. Resetting the sync hook also ends the forced failure that one test installs, which
    // would otherwise hit the library's save.
    void TearDown() override {
        toastSink().reset();
        fileDataSync().reset();
        state.closeAllSessions();
        state.gameLibrary().flush();
        GameLibrary::waitForDeferredSaves();
        QApplication::processEvents();
    }

    StudiesStore& studies() { return state.studiesStore(); }
    // The file lies in the test's folder but outside the data folder, like a file the user picks
    // from elsewhere. An empty text is allowed and gives an empty file.
    QString writeFile(const QString& name, const QString& text) {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
        return path;
    }
    // Puts a study straight into the store's folder, without an import. The name serves as file
    // name and as event, and the event is what entryTitled finds it by after the reload.
    StudyEntry writeStudy(const QString& name, const QString& moves) {
        QFile file(QDir(studies().folder()).filePath(name + ".pgn"));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(("[Event \"" + name + "\"]\n[Type \"Study\"]\n\n" + moves + "\n").toUtf8());
        // Closing flushes the buffered text; without it the reload could read an empty or partial
        // file.
        file.close();
        studies().reload();
        return entryTitled(name);
    }
    // Returns a copy, so the entry stays usable after the store reloads its list. With equal
    // titles the first one wins; with none the test is marked as failed and goes on with an empty
    // entry.
    StudyEntry entryTitled(const QString& title) {
        for (const StudyEntry& e : studies().entries())
            if (e.title == title)
                return e;
        ADD_FAILURE() << "no study titled " << title.toStdString();
        return {};
    }
    // Parses the file anew on each call, so it shows what was saved and not what an open session
    // holds.
    std::shared_ptr<GameDocument> read(const StudyEntry& entry) { return studies().parseStudyFile(entry); }
    // A preview of the file's games, as the File menu's item makes it.
    Preview chooseFile(const QString& path) {
        // The path is captured by value because the panel function stays installed after this
        // helper has returned.
        state.panels().openPGN = [path] { return std::optional<QString>(path); };
        state.chooseStudyFileToImport();
        EXPECT_TRUE(state.ui().studyFileImportPreview());
        return state.ui().studyFileImportPreview().value_or(Preview{});
    }
    // The atomic write syncs its temporary copy beside the file.
    int writesInto(const QString& folder) const {
        int n = 0;
        // Each match adds 1. The prefix follows the folder directly, so temporary files in its
        // subfolders are not counted.
        for (const QString& p : syncedPaths)
            n += p.startsWith(folder + "/" + AtomicFileWriter::temporaryPrefix);
        return n;
    }

    test::ScopedSettings settings;
    test::TempDir dir;
    test::ScopedDataFolder dataFolder{dir.filePath("Corvane")};
    // The state is declared before the two records below and so outlives them on destruction; this
    // is why TearDown has to remove the hooks that write to them.
    AppState state;
    std::vector<Toast> toasts;
    QStringList syncedPaths;
};

TEST_F(StudyImportTest, SeveralGamesGoIntoOneNewFolderNamedAfterTheStudy) {
    const QString path =
        writeFile("Mes lignes.pgn", "[Event \"Une\"]\n\n1. e4 *\n\n[Event \"Deux\"]\n\n1. d4 *\n\n"
                                    "[Event \"Trois\"]\n\n1. c4 *\n");
    const Preview preview = chooseFile(path);
    // The fallback would have been the file's name, "Mes lignes"; the first game's event comes
    // before it.
    EXPECT_EQ(preview.studyName, "Une");

    EXPECT_EQ(state.importStudies(preview, {}), 3);
    ASSERT_EQ(studies().studyFolders().size(), 1);
    const StudyFolder folder = studies().studyFolders().front();
    EXPECT_EQ(folder.name, "Une");
    // Several chapters without a folder path of their own share the one folder named after the
    // study.
    EXPECT_EQ(studies().studiesInFolderTree(folder.id).size(), 3u);
    const std::shared_ptr<GameDocument> second = read(entryTitled("Deux"));
    // The file had no "Type" tag; the import is what makes the game a study.
    EXPECT_TRUE(second->isStudy());
    ASSERT_FALSE(toasts.empty());
    EXPECT_EQ(toasts.back().message, "3 études importées");
    EXPECT_EQ(toasts.back().level, ToastLevel::success);
    EXPECT_EQ(toasts.back().icon, "books.vertical.fill");
    EXPECT_EQ(toasts.back().seconds, 3);

    // The same import again: a second folder and a second set of files.
    EXPECT_EQ(state.importStudies(preview, {}), 3);
    // Nothing is merged by name, so the same preview gives 2 folders and 2 times 3 entries.
    EXPECT_EQ(studies().studyFolders().size(), 2);
    EXPECT_EQ(studies().entries().size(), 6);
}

TEST_F(StudyImportTest, OneGameWithoutAPathStaysOutsideAnyFolderNamedAfterTheFile) {
    const Preview preview = chooseFile(writeFile("Gambit.du.roi.pgn", "1. e4 e5 2. f4 *\n"));
    // Only the last suffix is dropped, so the dots inside the name survive.
    EXPECT_EQ(preview.studyName, "Gambit.du.roi");
    EXPECT_EQ(state.importStudies(preview, {}), 1);
    // A folder is made for several chapters or for a chapter with a path; a single chapter without
    // one needs none.
    EXPECT_TRUE(studies().studyFolders().isEmpty());
    ASSERT_EQ(studies().entries().size(), 1);
    EXPECT_FALSE(studies().entries().front().folderID);
    EXPECT_EQ(read(studies().entries().front())->tags().event, "Chapitre sans titre");
    EXPECT_EQ(toasts.back().message, "1 étude importée");

    // A chapter whose title was emptied: the Event of the study is "?".
    Preview untitled = preview;
    untitled.chapters[0].title.clear();
    EXPECT_EQ(state.importStudies(untitled, {}), 1);
    ASSERT_EQ(studies().entries().size(), 2);
    for (const StudyEntry& entry : studies().entries()) {
        // The second study is found by elimination, as the one that does not bear the default
        // title.
        if (entry.title != "Chapitre sans titre") {
            EXPECT_EQ(read(entry)->tags().event, "?");
        }
    }
}

TEST_F(StudyImportTest, FolderPathsAreRecreatedOnceBelowTheImportFolder) {
    const Preview preview = chooseFile(writeFile(
        "x.pgn",
        "[Event \"S: Un\"]\n[StudyFolder \"A/B\"]\n\n1. e4 *\n\n[Event \"S: Deux\"]\n[StudyFolder \"A\"]\n\n"
        "1. d4 *\n\n[Event \"S: Trois\"]\n[StudyFolder \" A//B \"]\n\n1. c4 *\n"));
    EXPECT_EQ(state.importStudies(preview, {}), 3);
    // Three chapters need just S, A and B. " A//B " loses its outer spaces and its empty part,
    // becomes A/B and reuses the folders made for the first chapter.
    EXPECT_EQ(studies().studyFolders().size(), 3);
    EXPECT_EQ(studies().folderPath(entryTitled("Un").folderID), "S / A / B");
    EXPECT_EQ(studies().folderPath(entryTitled("Deux").folderID), "S / A");
    EXPECT_EQ(studies().folderPath(entryTitled("Trois").folderID), "S / A / B");
    // The placement lives in the store's organisation, not in the file.
    EXPECT_FALSE(read(entryTitled("Un"))->tags().other.contains("StudyFolder"));
}

TEST_F(StudyImportTest, AColourOverrideWinsEvenWhenItIsNone) {
    // Black's 1... c5 is the single branching, so White, the side with fewer, is detected.
    const QString whiteRepertoire = "1. e4 e5 (1... c5) 2. Nf3 *\n";
    const Preview preview = chooseFile(
        writeFile("c.pgn", "[Event \"Un\"]\n\n" + whiteRepertoire + "\n[Event \"Deux\"]\n\n" +
                               whiteRepertoire + "\n[Event \"Trois\"]\n[StudyColor \"White\"]\n\n1. d4 *\n"));
    ASSERT_EQ(preview.chapters[0].detectedColor, chess::Color::white);
    // An override that is present but empty differs from an absent one. The first chapter has no
    // entry and keeps the detected White, the second is cleared by its empty entry, and the third
    // turns its "White" tag into Black.
    const AppState::ColorOverrides overrides{{preview.chapters[1].id, std::nullopt},
                                             {preview.chapters[2].id, chess::Color::black}};
    EXPECT_EQ(state.importStudies(preview, overrides), 3);
    EXPECT_EQ(read(entryTitled("Un"))->tags().other.value("StudyColor"), "White");
    EXPECT_FALSE(read(entryTitled("Deux"))->tags().other.contains("StudyColor"));
    EXPECT_EQ(read(entryTitled("Trois"))->tags().other.value("StudyColor"), "Black");
    EXPECT_EQ(entryTitled("Trois").studyColor, chess::Color::black);
}

TEST_F(StudyImportTest, NothingImportedSaysSoAndKeepsTheFolder) {
    LichessStudyImporter::Chapter chapter{QUuid::createUuid(), "Bloquée", std::nullopt, "1. e4 *\n",
                                          std::nullopt};
    Preview preview{QUuid::createUuid(), "Vide", {chapter, chapter}};
    // The chapter was copied whole, so the second copy needs an id of its own to count as another
    // chapter.
    preview.chapters[1].id = QUuid::createUuid();
    // No study file can be written.
    fileDataSync().install([](int) {
        // This is how a failing fdatasync reports: -1 as result and the cause in errno.
        errno = EIO;
        return -1;
    });
    EXPECT_EQ(state.importStudies(preview, {}), 0);
    // The folder is made before the chapters are written and is left in place when all of them
    // fail.
    EXPECT_EQ(studies().studyFolders().size(), 1);
    EXPECT_TRUE(studies().entries().isEmpty());
    ASSERT_FALSE(toasts.empty());
    EXPECT_EQ(toasts.back().message, "Aucune étude n'a pu être importée");
    EXPECT_EQ(toasts.back().level, ToastLevel::error);
    EXPECT_EQ(toasts.back().icon, "xmark.octagon.fill");
    EXPECT_EQ(toasts.back().seconds, 5);
}

// A chapter that cannot be imported is named in the summary; the others go in.
TEST_F(StudyImportTest, AChapterNotImportedIsNamed) {
    LichessStudyImporter::Chapter good{QUuid::createUuid(), "Bonne", std::nullopt, "1. e4 *\n", std::nullopt};
    // Stray text, a tag whose quote is left open and a comment that does not end: a game the
    // import turns down.
    LichessStudyImporter::Chapter broken{QUuid::createUuid(), "Cassée", std::nullopt,
                                         "xyz\n\n[Event \"b\n\n{open\n", std::nullopt};
    const Preview preview{QUuid::createUuid(), "Mixte", {good, broken}};
    EXPECT_EQ(state.importStudies(preview, {}), 1);
    ASSERT_FALSE(toasts.empty());
    EXPECT_EQ(toasts.back().message, "1 étude importée — non importée : « Cassée »");
    // A partial success is a warning; the error level is kept for an import in which nothing went
    // in.
    EXPECT_EQ(toasts.back().level, ToastLevel::warning);
}

// A title far past a file name's 255 bytes: the file name is cut, the chapter
// still goes in with its whole title, downloaded as Lichess sends it.
TEST_F(StudyImportTest, ALichessChapterWithAVeryLongTitleIsImported) {
    // Each "é" takes two bytes in UTF-8, so the title is 600 bytes long. Cutting it at 255
    // characters would still leave 510 bytes.
    const QString title(300, QChar(u'é'));
    // Declared before the network thread, so the server outlives the client that talks to it.
    test::LoopbackHttpServer site{test::LoopbackHttpServer::Transport::tls};
    NetworkThread network{test::LoopbackHttpServer::trustingTestAuthority()};
    // The route has to exist before the fetch, which builds this path from the study's id.
    site.route("GET", "/api/study/Long1234.pgn",
               {test::HttpAnswer::withStatus(200, ("[Event \"Étude : " + title +
                                                   "\"]\n\n1. e4 e5 *\n\n"
                                                   "[Event \"Étude : Courte\"]\n\n1. d4 d5 *\n")
                                                      .toUtf8())});
    const Preview preview = LichessStudyImporter::fetchPreview(
        "Long1234", {.network = &network, .site = site.url(), .token = std::nullopt});
    ASSERT_EQ(preview.chapters.size(), 2);
    EXPECT_EQ(state.importStudies(preview, {}), 2);
    EXPECT_EQ(toasts.back().message, "2 études importées");
    const StudyEntry entry = entryTitled(title);
    const QString name = QFileInfo(entry.fileURL).fileName();
    // The limit is checked on the encoded bytes, not on the number of characters.
    EXPECT_LE(name.toUtf8().size(), 255);
    EXPECT_TRUE(name.endsWith(".pgn"));
    // The whole title survives in the event tag, which is why the entry can be found by it
    // although the file name was cut.
    EXPECT_EQ(read(entry)->tags().event, title);
}

TEST_F(StudyImportTest, AFileThatCannotBeReadRaisesTheAlertAndNoPreview) {
    // A missing file and an empty one fail for different reasons but must end in the same alert.
    for (const QString& path : {dir.filePath("absent.pgn"), writeFile("vide.pgn", "")}) {
        // Cleared on each round, so that an alert left by the first path cannot pass for one
        // raised by the second.
        state.ui().setShowError(false);
        state.panels().openPGN = [path] { return std::optional<QString>(path); };
        state.chooseStudyFileToImport();
        EXPECT_FALSE(state.ui().studyFileImportPreview());
        EXPECT_TRUE(state.ui().showError());
        EXPECT_TRUE(state.ui().errorMessage().value_or("").startsWith("Échec de l'import : "))
            << state.ui().errorMessage().value_or("").toStdString();
    }
    // Cancelling the panel does nothing.
    state.ui().setShowError(false);
    // An empty answer is how the panel reports that the user cancelled.
    state.panels().openPGN = [] { return std::nullopt; };
    state.chooseStudyFileToImport();
    EXPECT_FALSE(state.ui().showError());
}

TEST_F(StudyImportTest, AGameBecomesAStudyCopyThatIsNotOpened) {
    // One known player is enough for a title with both names, the unknown one shown as "?"; the
    // default title is used when both are unknown.
    const struct {
        const char* white;
        const char* black;
        QString title;
    } cases[] = {
        {"?", "Lee", "Étude · ? vs Lee"},
        {"Ann", "?", "Étude · Ann vs ?"},
        {"?", "?", "Étude importée"},
    };
    for (const auto& c : cases) {
        GameSession* session = state.openDocument(
            game(QString("[White \"%1\"]\n[Black \"%2\"]\n\n1. e4 e5 *\n").arg(c.white, c.black)));
        // Drops what earlier rounds left, so that the count of 1 concerns this game alone.
        toasts.clear();
        state.saveFocusedGameAsStudy();
        ASSERT_EQ(toasts.size(), 1u) << c.title.toStdString();
        EXPECT_EQ(toasts.front().message, "Étude « " + c.title + " » créée");
        EXPECT_EQ(toasts.front().icon, "books.vertical.fill");
        const StudyEntry entry = entryTitled(c.title);
        const auto copy = read(entry);
        EXPECT_TRUE(copy->isStudy());
        // 1. e4 e5 makes two nodes, so the copy carries the moves and not just the tags.
        EXPECT_EQ(copy->mainLine().size(), 2u);
        // The game on the board is untouched and still the one shown.
        EXPECT_FALSE(session->document().isStudy());
        EXPECT_FALSE(session->document().fileURL());
        EXPECT_EQ(state.sessionsStore().focusedSession(), session);
    }
    // Three games were opened and three copies made, so a total of 3 shows that no copy got a
    // session.
    EXPECT_EQ(state.sessionsStore().sessions().size(), 3u);
}

TEST_F(StudyImportTest, ALineIsGraftedWhereItsStartPositionOccurs) {
    const StudyEntry study = writeStudy("Répertoire", "1. e4 *");
    const QString file = study.fileURL;
    const chess::Position initial = chess::Position::standard();

    // The index names the last move to take: 1 covers e4 and e5 and leaves Nf3 out. As e4 is
    // already in the study, just e5 is added.
    state.addLineToRepertoire({"e4", "e5", "Nf3"}, 1, initial, study);
    EXPECT_EQ(toasts.back().message, "1 coup ajouté à Répertoire");
    EXPECT_EQ(toasts.back().level, ToastLevel::success);
    auto doc = read(study);
    ASSERT_EQ(doc->mainLine().size(), 2u);
    EXPECT_EQ(doc->mainLine()[1]->san(), "e5");

    // Kept as the base for the next call, which must not write at all. The check above zero proves
    // that the counting works.
    const int writes = writesInto(studies().folder());
    EXPECT_GT(writes, 0);
    state.addLineToRepertoire({"e4", "e5"}, 1, initial, study);
    EXPECT_EQ(toasts.back().message, "Ligne déjà présente dans Répertoire");
    EXPECT_EQ(toasts.back().level, ToastLevel::success);
    EXPECT_EQ(writesInto(studies().folder()), writes);

    // After 1.e4 e5, at another move number and with an en-passant square: the same node.
    const auto afterE5 =
        chess::Position::fromFen("rnbqkbnr/pppp1ppp/8/4p3/4P3/8/PPPP1PPP/RNBQKBNR w KQkq e6 0 31");
    ASSERT_TRUE(afterE5);
    // Index 3 covers all four moves, but Qxh7 is illegal here and ends the line, so Bb5 behind it
    // is dropped as well and two moves are added.
    state.addLineToRepertoire({"Nf3", "Nc6", "Qxh7", "Bb5"}, 3, *afterE5, study);
    EXPECT_EQ(toasts.back().message, "2 coups ajoutés à Répertoire");
    doc = read(study);
    EXPECT_EQ(doc->mainLine().size(), 4u);
    EXPECT_EQ(doc->mainLine().back()->san(), "Nc6");

    // Two bare kings cannot match a node of this study, so there is nowhere to attach the line.
    const auto elsewhere = chess::Position::fromFen("8/8/8/4k3/8/8/8/4K3 w - - 0 1");
    state.addLineToRepertoire({"Kd2"}, 0, *elsewhere, study);
    EXPECT_EQ(toasts.back().message,
              "Cette position n'est pas dans le répertoire — impossible d'attacher la ligne");
    EXPECT_EQ(toasts.back().level, ToastLevel::error);

    // Indexes outside the line do nothing at all.
    const size_t shown = toasts.size();
    // For a line of one move the only valid index is 0, so 1 and -1 both fall outside; an empty
    // line has no valid index at all.
    state.addLineToRepertoire({"d4"}, 1, initial, study);
    state.addLineToRepertoire({"d4"}, -1, initial, study);
    state.addLineToRepertoire({}, 0, initial, study);
    EXPECT_EQ(toasts.size(), shown);
    EXPECT_TRUE(QFile::exists(file));
}

TEST_F(StudyImportTest, AnOpenSessionOfTheStudyTakesTheLineAndIsTheOneWritten) {
    const StudyEntry study = writeStudy("Ouverte", "1. e4 e5 *");
    state.openStudy(study);
    GameSession* session = state.sessionsStore().focusedSession();
    ASSERT_TRUE(session);
    GameDocument& doc = session->document();
    // An unsaved edit of the session, which a fresh copy of the file would lose later.
    doc.setComment(QStringLiteral("note"), doc.mainLine()[0]);
    const MoveNode::Ptr shown = doc.mainLine()[0];
    // The board is placed on the first move, to show that adding a line does not move the user
    // elsewhere in the game.
    doc.goTo(shown);

    state.addLineToRepertoire({"e4", "c5"}, 1, chess::Position::standard(), study);
    EXPECT_EQ(toasts.back().message, "1 coup ajouté à Ouverte");
    // 1... c5 joins 1... e5 as a second child of 1. e4, and the existing reply is kept.
    EXPECT_EQ(doc.mainLine()[0]->children().size(), 2u);
    EXPECT_EQ(doc.currentNode(), shown);
    // The session's own document was saved, so it has nothing unsaved left.
    EXPECT_FALSE(doc.isDirty());
    const auto onDisk = read(study);
    EXPECT_EQ(onDisk->mainLine()[0]->children().size(), 2u);
    // The comment existed only in the session before the call; finding it in the file proves that
    // the open document was the one written.
    EXPECT_EQ(onDisk->mainLine()[0]->comment(), "note");
}

TEST_F(StudyImportTest, TheSnapshotsFollowAStudyOfTheStore) {
    const StudyEntry study = writeStudy("Suivie", "1. d4 *");
    state.openDocument(game("1. e4 *\n"));
    // The focused game is neither a study nor a file of the store, so the request below leaves the
    // entry unset.
    EXPECT_FALSE(state.focusedStudyIsInStore());
    state.showFocusedStudySnapshots();
    EXPECT_FALSE(state.studySnapshotsEntry());

    state.openStudy(study);
    EXPECT_TRUE(state.focusedStudyIsInStore());
    // Made after the study is open, so it counts only the change caused by the request.
    QSignalSpy opened(&state, &AppState::studySnapshotsEntryChanged);
    state.showFocusedStudySnapshots();
    EXPECT_EQ(opened.count(), 1);
    EXPECT_EQ(state.studySnapshotsEntry(), study);

    // Without its "Type" tag it is no study for the menus, yet its snapshots open.
    state.setStudySnapshotsEntry(std::nullopt);
    state.sessionsStore().focusedSession()->document().setStudy(false);
    EXPECT_FALSE(state.focusedStudyIsInStore());
    state.showFocusedStudySnapshots();
    // The entry was cleared beforehand, so finding it again shows that this second request set it.
    EXPECT_EQ(state.studySnapshotsEntry(), study);
}

} // namespace
} // namespace corvane
