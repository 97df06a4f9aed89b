#include "app/state/PackFlow.h"
#include "StateFixture.h"
#include "app/state/AppState.h"
#include "core/packs/PackContentHash.h"
#include "core/packs/PackError.h"
#include "core/packs/PackPGNMarks.h"
#include "core/pgn/PGNDocumentImporter.h"
#include "support/PackSamples.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <future>

#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvane {
namespace {

using test::samplePGN;

class PackFlowTest : public test::StateFixture {
  protected:
    QString writeFile(const QString& path, const QByteArray& bytes) {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    QString packFile(const CorvanePack& pack, const QString& name = "p.corvane") {
        return writeFile(dir.filePath(name), pack.encode());
    }
    void writeStudy(StudiesStore& store, const QString& name, const QByteArray& bytes) {
        writeFile(QDir(store.folder()).filePath(name), bytes);
        store.reload();
    }
    // Reads the pack as the menu does and waits for the end of its reading.
    void read(const QString& path) {
        state.readPackFile(QUrl::fromLocalFile(path));
        EXPECT_TRUE(state.ui().packReadInProgress()) << "the window shows the reading";
        ASSERT_TRUE(test::waitUntil([&] { return !state.ui().packReadInProgress(); }));
    }
    // The alert's text, once raised; nothing planned, the window asked for only to show the reading.
    QString refusal(const QString& path) {
        state.ui().setShowError(false);
        state.ui().setErrorMessage(std::nullopt);
        QSignalSpy window(&state, &AppState::packInstallWindowRequested);
        read(path);
        EXPECT_EQ(state.ui().packInstallPlan(), before);
        EXPECT_EQ(window.count(), 1);
        EXPECT_TRUE(state.ui().showError());
        return state.ui().errorMessage().value_or(QString());
    }

    CorvanePack pack =
        test::samplePack({test::sampleItem(PackItemKind::study, "Najdorf", samplePGN("Najdorf"))});
    std::optional<PackInstallPlan> before;
};

TEST_F(PackFlowTest, AValidPackIsPlannedAndAsksForTheWindow) {
    QSignalSpy window(&state, &AppState::packInstallWindowRequested);
    read(packFile(pack));
    ASSERT_TRUE(state.ui().packInstallPlan());
    EXPECT_EQ(*state.ui().packInstallPlan(), PackInstallPlanner::plan(pack, {}));
    EXPECT_EQ(window.count(), 2) << "once to show the reading, once to show the plan";
    EXPECT_FALSE(state.ui().showError());

    // A second pack replaces the first.
    CorvanePack other = pack;
    other.pack.id = QUuid::createUuid();
    read(packFile(other, "q.corvane"));
    EXPECT_EQ(state.ui().packInstallPlan()->id(), other.pack.id);
    EXPECT_EQ(window.count(), 4);
}

TEST_F(PackFlowTest, TheSizeLimitHoldsBeforeAndDuringTheRead) {
    // Trailing spaces are JSON whitespace: exactly the limit still reads.
    QByteArray bytes = pack.encode();
    bytes.append(QByteArray(packFileMaxBytes - bytes.size(), ' '));
    const QString path = writeFile(dir.filePath("full.corvane"), bytes);
    read(path);
    ASSERT_TRUE(state.ui().packInstallPlan());
    before = state.ui().packInstallPlan();

    const QString tooBig =
        "Ce paquet fait 104,9 Mo : c'est trop gros pour être un paquet Corvane (limite 100 Mo).";
    QFile grow(path);
    ASSERT_TRUE(grow.open(QIODevice::Append));
    grow.write(" ");
    grow.close();
    EXPECT_EQ(refusal(path), tooBig);
    // Nothing read: a file too big that cannot even be opened gives the same answer.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0), 0);
    EXPECT_EQ(refusal(path), tooBig);
    // The same with no read refused by root: a hollow 200 MB file is answered by its size.
    QFile hollow(dir.filePath("hollow.corvane"));
    ASSERT_TRUE(hollow.open(QIODevice::WriteOnly) && hollow.resize(209715200));
    hollow.close();
    EXPECT_EQ(refusal(hollow.fileName()),
              "Ce paquet fait 209,7 Mo : c'est trop gros pour être un paquet Corvane (limite 100 Mo).");
}

TEST_F(PackFlowTest, OnlyAPlainFileIsOpened) {
    read(packFile(pack));
    before = state.ui().packInstallPlan();

    // With no writer, opening the pipe would wait for ever.
    const QString fifo = dir.filePath("stream.corvane");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString notAFile = "Impossible de lire ce fichier : ce n'est pas un fichier ordinaire.";
    EXPECT_EQ(refusal(fifo), notAFile);
    EXPECT_EQ(refusal("/dev/zero"), notAFile);
    // A link to a plain file reads as the file.
    ASSERT_TRUE(QFile::link(packFile(pack), dir.filePath("link.corvane")));
    EXPECT_FALSE(readPackFileBytes(dir.filePath("link.corvane")).error);
}

TEST_F(PackFlowTest, AReadRefusedGivesItsReasonInFrench) {
    read(packFile(pack));
    before = state.ui().packInstallPlan();
    EXPECT_EQ(refusal(dir.filePath("absent.corvane")),
              "Impossible de lire ce fichier : ce fichier n'existe pas.");
    EXPECT_EQ(refusal(packFile(pack) + "/inner.corvane"),
              "Impossible de lire ce fichier : un élément du chemin n'est pas un dossier.");

    // Root reads any file whatever its mode: the read is made as nobody, on this thread alone.
    const QString locked = packFile(pack, "locked.corvane");
    ASSERT_EQ(::chmod(QFile::encodeName(locked).constData(), 0), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    const bool root = ::geteuid() == 0;
    if (root)
        ::setfsuid(65534);
    const QString text = refusal(locked);
    if (root)
        ::setfsuid(0);
    EXPECT_EQ(text, "Impossible de lire ce fichier : permission refusée.");
}

TEST_F(PackFlowTest, EveryFailureIsTheAlertAlone) {
    read(packFile(pack));
    before = state.ui().packInstallPlan();
    ASSERT_TRUE(before);

    QDir(dir.path()).mkdir("x.corvane");
    EXPECT_EQ(refusal(dir.filePath("x.corvane")), "Impossible de lire ce fichier : c'est un dossier.");

    const std::pair<QByteArray, QString> bad[] = {
        {"", QString()},
        {"{\"format\":\"corvane-pack\",\"formatVersion\":9}",
         PackError::unsupportedFormatVersion(9, 1).description()},
        {"\xff\xfe{", QString()},
    };
    for (const auto& [bytes, text] : bad) {
        std::string expected;
        try {
            CorvanePack::decode(bytes);
        } catch (const PackError& error) {
            expected = error.description().toStdString();
        }
        ASSERT_FALSE(expected.empty());
        if (!text.isEmpty()) {
            EXPECT_EQ(expected, text.toStdString());
        }
        EXPECT_EQ(refusal(writeFile(dir.filePath("bad.corvane"), bytes)).toStdString(), expected);
    }
    CorvanePack empty = pack;
    empty.items.clear();
    EXPECT_EQ(refusal(packFile(empty, "empty.corvane")), PackError::empty().description());
}

// The file is read, its studies' texts hashed and the pack planned on the
// background executor while the UI thread turns; of two packs opened in a row,
// the later one is shown.
using PackFlowInBackgroundTest = test::WithBackground<PackFlowTest>;

TEST_F(PackFlowInBackgroundTest, APackIsReadOffTheUIThreadAndTheLastOpenedIsShown) {
    writeStudy(state.studiesStore(), "copie.pgn", samplePGN("Autre").toUtf8());
    std::promise<void> turn;
    std::shared_future<void> turned = turn.get_future().share();
    std::atomic<bool> uiTurnedFirst = false;
    background.post([turned, &uiTurnedFirst] {
        uiTurnedFirst = turned.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    });
    CorvanePack other = pack;
    other.pack.id = QUuid::createUuid();
    QSignalSpy window(&state, &AppState::packInstallWindowRequested);
    state.readPackFile(QUrl::fromLocalFile(packFile(pack)));
    state.readPackFile(QUrl::fromLocalFile(packFile(other, "q.corvane")));
    EXPECT_EQ(window.count(), 2);
    EXPECT_FALSE(state.ui().packInstallPlan());
    EXPECT_TRUE(state.ui().packReadInProgress());
    // Read after this turn, the study now holds the pack's text.
    QTimer::singleShot(0, [&] {
        writeFile(QDir(state.studiesStore().folder()).filePath("copie.pgn"), pack.items[0].pgn.toUtf8());
        turn.set_value();
    });
    ASSERT_TRUE(test::waitUntil([&] { return !state.ui().packReadInProgress(); }));
    EXPECT_TRUE(uiTurnedFirst);
    ASSERT_TRUE(state.ui().packInstallPlan());
    EXPECT_EQ(state.ui().packInstallPlan()->id(), other.pack.id);
    EXPECT_EQ(state.ui().packInstallPlan()->entries[0].verdict, PackItemVerdict::identical);
    EXPECT_EQ(window.count(), 3);
}

TEST_F(PackFlowTest, LocalStateReadsStoresAndLibrary) {
    const PackItem& item = pack.items[0];
    PackPGNMarks::Marks marks{pack.pack.id, item.id, 2, 1, item.contentHash};
    // A Latin-1 copy of the installed item is as good as absent.
    writeStudy(state.studiesStore(), "latin.pgn",
               PackPGNMarks::write(marks, item.pgn).toUtf8().replace("Anna", "Ann\xe9"));
    EXPECT_EQ(PackInstallPlanner::plan(pack, state.collectPackLocalState()).entries[0].verdict,
              PackItemVerdict::new_);
    // Known from an unmarked copy elsewhere, it is already there.
    writeStudy(state.exercisesStore(), "copy.pgn", item.pgn.toUtf8());
    PackLocalState local = state.collectPackLocalState();
    EXPECT_TRUE(local.installed.isEmpty());
    EXPECT_TRUE(local.knownContentHashes.contains(item.contentHash));
    EXPECT_EQ(PackInstallPlanner::plan(pack, local).entries[0].verdict, PackItemVerdict::identical);

    // A marked library game: "White — Black", its own id.
    state.importToLibrary({PGNDocumentImporter::parse(PackPGNMarks::write(marks, samplePGN("Partie")))});
    ASSERT_EQ(state.gameLibrary().games().size(), 1);
    const LibraryGame game = state.gameLibrary().games().front();
    local = state.collectPackLocalState();
    ASSERT_EQ(local.installed.size(), 1);
    EXPECT_EQ(local.installed[0].kind, PackItemKind::game);
    EXPECT_EQ(local.installed[0].localTitle, "Anna — Boris");
    EXPECT_EQ(local.installed[0].localID, game.id());
    EXPECT_EQ(local.installed[0].currentContentHash, PackContentHash::compute(game.pgn));
    EXPECT_EQ(local.knownContentHashes.size(), 2);
}

} // namespace
} // namespace corvane
