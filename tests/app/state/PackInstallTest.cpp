/*
 * Runs pack installs end to end and checks what they leave: files, folders, tags, progress, and a
 * toast or an alert. A test plans a sample pack against the local stores, hands the plan and a
 * file writer to installPack, waits, then reads the stores and the disk. The writer is where
 * failures, delays and stops are brought in. A plan is a snapshot, so it is made after the changes
 * it should see. The later tests write on a background executor, and several open a second
 * AppState on the same folders to play the next start.
 */
#include "StateFixture.h"
#include "app/state/AppState.h"
#include "app/state/PackFlow.h"
#include "core/packs/PackContentHash.h"
#include "core/packs/PackPGNMarks.h"
#include "core/pgn/PGNDocumentImporter.h"
#include "core/pgn/PGNExporter.h"
#include "core/studies/StudyFolderFiles.h"
#include "core/studies/TagsStore.h"
#include "support/PackSamples.h"

#include "core/util/AtomicFile.h"
#include "core/util/SHA256Portable.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <future>

#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvane {
namespace {

using test::sampleItem;
using test::samplePGN;
using K = PackItemKind;
using V = PackItemVerdict;

// The library stores a game as its exporter writes it: a pack made from the
// library carries that form.
QString exportedPGN(const QString& event, const QString& moves = QStringLiteral("1. d4 d5 2. c4 e6 *")) {
    // The parsed result is dereferenced unchecked, so event and moves must form a text that
    // parses. A game item given the raw sample instead would hash differently from the stored game
    // if the exporter lays it out otherwise, and planning the same pack again would then not find
    // it identical.
    return PGNExporter::exportGame(*PGNDocumentImporter::parse(samplePGN(event, moves)));
}

// Fixture for installs on the real stores of a temporary folder. It owns the tags store and lends
// it to the app, so a test can look up the very tags an install made or reused. The static helpers
// take the store or the AppState to work on, which lets the same checks serve a restarted app.
class PackInstallTest : public test::StateFixture {
  protected:
    // Only the settings and the tags are named; the other members of AppServices keep their
    // defaults. The tags go as a pointer to the fixture's member, so two AppStates given these
    // services share one tags store.
    AppServices services() override { return {.settings = &Settings::shared(), .tags = &tags}; }
    StudiesStore& studies() { return state.studiesStore(); }
    // The verdicts depend on the stores at the moment of the call. After an install, a move or an
    // edit, call it again; an older plan kept on purpose is how the tests reach cases such as a
    // copy deleted after planning.
    PackInstallPlan planFor(const CorvanePack& pack) {
        return PackInstallPlanner::plan(pack, state.collectPackLocalState());
    }
    // Looks up by exact file name, not by title, since two studies can share a title. The pointer
    // leads into the store's listing and is good only until that listing changes: callers that
    // install, rename or reload afterwards copy the entry first. It is null when nothing matches.
    const StudyEntry* entryNamed(StudiesStore& store, const QString& fileName) {
        for (const StudyEntry& e : store.entries())
            if (QFileInfo(e.fileURL).fileName() == fileName)
                return &e;
        return nullptr;
    }
    // Asks the disk rather than the store, so it also shows files the store has not listed. The
    // name filter ignores case, so PARTIE.PGN counts; hidden files are included; a link whose
    // target does not exist is left out by QDir::Files. "Partie 2.pgn" sorts before "Partie.pgn"
    // because a space comes before a dot.
    QStringList fileNames(const StudiesStore& store) {
        return QDir(store.folder()).entryList({"*.pgn"}, QDir::Files | QDir::Hidden, QDir::Name);
    }
    // A file that cannot be opened reads as an empty string, so a comparison with the expected
    // text fails instead of stopping the test. It cannot tell an empty file from an absent one.
    static QString read(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    // An empty toast stands in when none was recorded: back() on an empty container is undefined,
    // and the comparison with the expected toast then simply fails.
    test::RecordedToast lastToast() { return toasts.empty() ? test::RecordedToast{} : toasts.back(); }
    // The alert an install left on screen, answered; empty when there is none.
    QString answerAlert() {
        if (!state.ui().showError())
            return {};
        const QString message = state.ui().errorMessage().value_or(QString());
        // Lowering the flag is what counts as the user having read the alert. A pack waiting
        // behind a failed install is read only after this, so a test that checks the waiting must
        // do so before calling answerAlert.
        state.ui().setShowError(false);
        return message;
    }
    // Installs and waits for the end, the toast shown.
    void install(const PackInstallPlan& plan, const PackFileWriter& write = writePackFileAtomically) {
        install(state, plan, write);
    }
    // Takes the AppState so that a restarted one can be installed on as well. It waits on the
    // finished callback, so it does not suit an install stopped by the executor's shutdown, where
    // that callback is not called. A failed ASSERT here leaves only this helper; the test itself
    // goes on.
    static void install(AppState& on, const PackInstallPlan& plan,
                        const PackFileWriter& write = writePackFileAtomically) {
        bool finished = false;
        installPack(on, plan, write, [&] { finished = true; });
        ASSERT_TRUE(test::waitUntil([&] { return finished; }));
        EXPECT_FALSE(on.ui().packInstallProgress());
    }

    // Ten studies "Étude 0" to "Étude 9": the even ones in "Ouvertures / Siciliennes", the odd
    // ones in "Finales", each with the tag "Thème".
    CorvanePack tenStudies() {
        // Only the two root folders are listed here, because "Siciliennes" needs the id of
        // "Ouvertures" as its parent. That makes three folders in all, "Ouvertures" holding no
        // study directly: it gets made only as the parent of "Siciliennes".
        const QList<PackFolder> folders{{QUuid::createUuid(), "Ouvertures", std::nullopt, K::study},
                                        {QUuid::createUuid(), "Finales", std::nullopt, K::study}};
        const PackFolder sicilian{QUuid::createUuid(), "Siciliennes", folders[0].id, K::study};
        QList<PackItem> items;
        for (int i = 0; i < 10; ++i)
            items << sampleItem(K::study, QString("Étude %1").arg(i), samplePGN(QString("Étude %1").arg(i)),
                                i % 2 ? folders[1].id : sicilian.id, {theme.id});
        return test::samplePack(items, folders + QList<PackFolder>{sicilian}, {theme});
    }
    // The store holds `count` of those studies, each once, in its pack folder with its tag, and
    // nothing waits to be filed.
    void expectFiled(StudiesStore& store, int count) {
        // The titles are gathered in the store's order and compared with 0, 1, 2 and so on, so a
        // duplicate, a gap or a wrong order shows. The count must stay within ten, as only the
        // last digit of a title is read, and be at least two for all three folders to be needed.
        QStringList titles;
        for (const StudyEntry& e : store.entries()) {
            titles << e.title;
            // The parity of the last digit gives the folder back as tenStudies chose it: "Étude 7"
            // gives 7 % 2 = 1, hence "Finales", and "Étude 4" gives 0, hence "Ouvertures /
            // Siciliennes".
            const bool odd = e.title.back().digitValue() % 2;
            EXPECT_EQ(store.folderPath(e.folderID), odd ? "Finales" : "Ouvertures / Siciliennes")
                << e.title.toStdString();
            ASSERT_EQ(e.tagIDs.size(), 1) << e.title.toStdString();
            EXPECT_EQ(tags.tag(e.tagIDs[0])->name, "Thème");
        }
        QStringList expected;
        for (int i = 0; i < count; ++i)
            expected << QString("Étude %1").arg(i);
        EXPECT_EQ(titles, expected);
        EXPECT_EQ(fileNames(store).size(), count);
        EXPECT_EQ(store.studyFolders().size(), 3);
        // The filing record is removed once its studies are filed. Were it still there, the next
        // start would have filing left to do, even if the folders and tags above look right.
        EXPECT_FALSE(QFileInfo::exists(QDir(store.folder()).filePath(studyfiles::pendingFilingFileName)));
    }
    QString packFile(const CorvanePack& pack, const QString& name) {
        // The local QFile is closed, and its buffer flushed, as the function returns, so the whole
        // pack is on disk before the caller passes the name to readPackFile.
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(pack.encode());
        return file.fileName();
    }

    // The initializer uses dir, a member of the base fixture, which is built before the members of
    // this class. The tags have a folder of their own, apart from the studies and exercises.
    TagsStore tags{dir.filePath("tags")};
    const PackTag theme{QUuid::createUuid(), "Thème", "blue"};
};

// French agreement: 0 and 1 take the singular.
test::RecordedToast done(int added, int updated, int unchanged) {
    // "mis à jour" does not vary, so only the first and last counts take the suffix: done(2, 0, 1)
    // reads "2 ajoutés, 0 mis à jour, 1 inchangé". The numbers are not grouped and there is no
    // "rangés" part, so tests with a thousand items or with refiled copies spell out their
    // message.
    const auto s = [](int count) { return count > 1 ? "s" : ""; };
    return {QStringLiteral("Paquet installé — %1 ajouté%2, %3 mis à jour, %4 inchangé%5")
                .arg(added)
                .arg(s(added))
                .arg(updated)
                .arg(unchanged)
                .arg(s(unchanged)),
            ToastLevel::success, "shippingbox", 3};
}

// Three studies cover three cases: one filed in a nested folder with tags, one of the same title
// with neither folder nor tag, and one left out of the plan. The left-out one counts as unchanged,
// hence done(2, 0, 1).
TEST_F(PackInstallTest, NewStudiesGetFoldersTagsMarksAndNamesOfTheirOwn) {
    const Tag local = tags.createTag("Débutant", TagColor::red);
    const PackFolder openings{QUuid::createUuid(), "Ouvertures", std::nullopt, K::study};
    const PackFolder sicilian{QUuid::createUuid(), "Siciliennes", openings.id, K::study};
    // It differs from the local "Débutant" by its first letter's case and by its colour. The two
    // are taken for the same tag, and the local one keeps its name and its red: the pack's blue is
    // not applied.
    const PackTag beginner{QUuid::createUuid(), "débutant", "blue"};
    const PackTag blank{QUuid::createUuid(), "  ", "green"};
    const QString najdorf = samplePGN("Najdorf", "1. e4 c5 2. Nf3 d6 *");
    CorvanePack pack =
        test::samplePack({sampleItem(K::study, "Partie", najdorf, sicilian.id, {beginner.id, blank.id}),
                          sampleItem(K::study, "Partie", samplePGN("Dragon", "1. e4 c5 2. Nf3 g6 *")),
                          sampleItem(K::study, "Laissée", samplePGN("Autre"))},
                         {openings, sicilian}, {beginner, blank});
    // A folder of that name already there is reused.
    const QUuid existing = studies().createFolder("Ouvertures", std::nullopt).id;
    const PackInstallPlan plan = planFor(pack).settingIncluded(false, pack.items[2].id);
    install(plan);

    EXPECT_EQ(lastToast(), done(2, 0, 1));
    EXPECT_EQ(state.ui().packInstallPlan(), std::nullopt);
    EXPECT_EQ(fileNames(studies()), (QStringList{"Partie 2.pgn", "Partie.pgn"}));
    const StudyEntry* first = entryNamed(studies(), "Partie.pgn");
    ASSERT_TRUE(first);
    EXPECT_EQ(studies().folderPath(first->folderID), "Ouvertures / Siciliennes");
    // Two folders, not three: the local "Ouvertures" serves as the parent and only "Siciliennes"
    // is made. The id check below tells reuse from a remake under the same name.
    EXPECT_EQ(studies().studyFolders().size(), 2);
    EXPECT_TRUE(std::any_of(studies().studyFolders().begin(), studies().studyFolders().end(),
                            [&](const StudyFolder& f) { return f.id == existing; }));
    EXPECT_EQ(first->tagIDs, QList<QUuid>{local.id});
    ASSERT_EQ(tags.allTags().size(), 1) << "the local tag is reused, the blank one left out";
    EXPECT_EQ(tags.allTags()[0].colorID, "red");
    EXPECT_EQ(entryNamed(studies(), "Partie 2.pgn")->folderID, std::nullopt);

    // The marks right after the header block, the text otherwise the pack's.
    const QStringList lines = read(first->fileURL).split('\n');
    const QStringList expected{"[PackID \"" + pack.pack.id.toString(QUuid::WithoutBraces).toUpper() + "\"]",
                               "[PackItemID \"" + pack.items[0].id.toString(QUuid::WithoutBraces).toUpper() +
                                   "\"]",
                               "[PackVersion \"3\"]", "[PackRevision \"1\"]",
                               "[PackContentHash \"" + pack.items[0].contentHash + "\"]"};
    EXPECT_EQ(lines.mid(4, 5), expected);
    EXPECT_EQ(PackPGNMarks::strip(read(first->fileURL)), najdorf);
    // The hash of the marked file equals that of the unmarked text, so the marks do not enter into
    // it. Without this rule a freshly installed copy would look edited by the user at the next
    // plan.
    EXPECT_EQ(PackContentHash::compute(read(first->fileURL)), pack.items[0].contentHash);
}

TEST_F(PackInstallTest, ReplacingAndInstallingAlongside) {
    const PackFolder openings{QUuid::createUuid(), "Ouvertures", std::nullopt, K::study};
    const PackTag theme{QUuid::createUuid(), "Thème", std::nullopt};
    CorvanePack v1 =
        test::samplePack({sampleItem(K::study, "Najdorf", samplePGN("Najdorf"), openings.id, {theme.id})},
                         {openings}, {theme});
    install(planFor(v1));
    // Copied out of the listing, because the moves, tags and installs below change the entries a
    // pointer would lead to.
    const StudyEntry installed = *entryNamed(studies(), "Najdorf.pgn");
    // The user files it elsewhere and tags it.
    const QUuid mine = studies().createFolder("Mes études", std::nullopt).id;
    studies().moveStudy(mine, installed.id);
    const Tag own = tags.createTag("À revoir", std::nullopt);
    studies().addTag(own.id, installed.id);

    CorvanePack v2 = v1;
    v2.pack.version = 4;
    // The item keeps its id while its revision goes from 1 to 2 and its text gains a move. The
    // same id ties it to the installed copy, and since that copy is untouched the verdict is a
    // plain update.
    v2.items[0] = PackItem::make(v1.items[0].id, K::study, "Najdorf", openings.id, {theme.id}, std::nullopt,
                                 std::nullopt, 2, samplePGN("Najdorf", "1. e4 c5 2. Nf3 d6 3. d4 *"));
    const PackInstallPlan update = planFor(v2);
    ASSERT_EQ(update.entries[0].verdict, V::update);
    install(update);
    EXPECT_EQ(lastToast(), done(0, 1, 0));
    EXPECT_EQ(fileNames(studies()), QStringList{"Najdorf.pgn"});
    const StudyEntry replaced = *entryNamed(studies(), "Najdorf.pgn");
    EXPECT_EQ(replaced.folderID, mine);
    // createTag serves as a lookup here: for a name already present it must give back the existing
    // tag, whose id is then compared. The set holds both tags, so a replacement keeps the user's
    // tag next to the pack's.
    EXPECT_EQ(QSet<QUuid>(replaced.tagIDs.begin(), replaced.tagIDs.end()),
              (QSet<QUuid>{own.id, tags.createTag("Thème", std::nullopt).id}));
    EXPECT_TRUE(read(replaced.fileURL).contains("3. d4"));
    EXPECT_TRUE(read(replaced.fileURL).contains("[PackVersion \"4\"]"));

    // Edited by the user, then both kept: the pack's copy goes into the pack's folder.
    QFile file(replaced.fileURL);
    ASSERT_TRUE(file.open(QIODevice::Append));
    // The added comment changes the text's hash while the mark in the file still holds the
    // installed one. That difference is what turns the next verdict from update into
    // locallyModified.
    file.write("\n{ ma note }\n");
    file.close();
    CorvanePack v3 = v2;
    v3.items[0].pgn = samplePGN("Najdorf", "1. e4 c5 2. Nf3 d6 3. d4 cxd4 *");
    // The hash has to follow the text set by hand: an install refuses an item whose text and
    // contentHash disagree, and the conflict under test would not be reached.
    v3.items[0].contentHash = PackContentHash::compute(v3.items[0].pgn);
    const PackInstallPlan both = planFor(v3).settingResolution(PackConflictResolution::keepBoth);
    ASSERT_EQ(both.entries[0].verdict, V::locallyModified);
    install(both);
    EXPECT_EQ(lastToast(), done(1, 0, 0));
    EXPECT_EQ(fileNames(studies()), (QStringList{"Najdorf 2.pgn", "Najdorf.pgn"}));
    EXPECT_EQ(studies().folderPath(entryNamed(studies(), "Najdorf 2.pgn")->folderID), "Ouvertures");
    EXPECT_TRUE(read(replaced.fileURL).contains("ma note"));

    // Taking theirs over a copy deleted meanwhile writes a new, unfiled file.
    const PackInstallPlan theirs = planFor(v3).settingResolution(PackConflictResolution::takeTheirs);
    // This plan is made while both copies exist, and they are deleted only afterwards, so the
    // install meets a replacement with nothing to replace. It still counts as updated, done(0, 1,
    // 0), though the file is a new one and the name "Najdorf.pgn" is free again.
    ASSERT_EQ(theirs.entries[0].action(), PackItemAction::replace);
    ASSERT_TRUE(QFile::remove(entryNamed(studies(), "Najdorf 2.pgn")->fileURL));
    ASSERT_TRUE(QFile::remove(replaced.fileURL));
    install(theirs);
    EXPECT_EQ(lastToast(), done(0, 1, 0));
    EXPECT_EQ(fileNames(studies()), QStringList{"Najdorf.pgn"});
    EXPECT_NE(studies().folderPath(entryNamed(studies(), "Najdorf.pgn")->folderID), "Ouvertures");
}

// An update files nothing anew: the copy the user moved stays where it is, even
// when a new item of its pack folder comes with it.
TEST_F(PackInstallTest, AnUpdatedCopyStaysWhereTheUserMovedIt) {
    const PackFolder openings{QUuid::createUuid(), "Ouvertures", std::nullopt, K::study};
    CorvanePack v1 =
        test::samplePack({sampleItem(K::study, "Najdorf", samplePGN("Najdorf"), openings.id)}, {openings});
    install(planFor(v1));
    const QUuid mine = studies().createFolder("Mes études", std::nullopt).id;
    studies().moveStudy(mine, entryNamed(studies(), "Najdorf.pgn")->id);

    CorvanePack v2 = v1;
    v2.pack.version = 4;
    v2.items[0] = PackItem::make(v1.items[0].id, K::study, "Najdorf", openings.id, {}, std::nullopt,
                                 std::nullopt, 2, samplePGN("Najdorf", "1. e4 c5 2. Nf3 d6 3. d4 *"));
    // This new item makes the install file something into "Ouvertures" in the same run. The moved
    // copy has the same pack folder, so only a filing that tells added items from updated ones
    // leaves it in "Mes études".
    v2.items << sampleItem(K::study, "Dragon", samplePGN("Dragon"), openings.id);
    const PackInstallPlan update = planFor(v2);
    ASSERT_EQ(update.entries[0].verdict, V::update);
    install(update);
    EXPECT_EQ(lastToast(), done(1, 1, 0));
    EXPECT_EQ(entryNamed(studies(), "Najdorf.pgn")->folderID, mine);
    EXPECT_EQ(studies().folderPath(entryNamed(studies(), "Dragon.pgn")->folderID), "Ouvertures");
}

TEST_F(PackInstallTest, GamesGoThroughTheLibrarysImport) {
    const QString text = exportedPGN("Partie");
    EXPECT_EQ(exportedPGN("Partie"), PGNExporter::exportGame(*PGNDocumentImporter::parse(text)))
        << "the stored form is stable, or every new plan would call it an update";
    const PackTag tag{QUuid::createUuid(), "Classiques", "teal"};
    const CorvanePack pack =
        test::samplePack({sampleItem(K::game, "Anna — Boris", text, std::nullopt, {tag.id}),
                          sampleItem(K::study, "Étude", samplePGN("Étude")),
                          sampleItem(K::exercise, "Mat en 2", samplePGN("Mat"))},
                         {}, {tag});
    install(planFor(pack));
    EXPECT_EQ(lastToast(), done(3, 0, 0));
    ASSERT_EQ(state.gameLibrary().games().size(), 1);
    const LibraryGame game = state.gameLibrary().games()[0];
    const auto marks = PackPGNMarks::read(game.pgn);
    ASSERT_TRUE(marks);
    EXPECT_EQ(marks->itemID, pack.items[0].id);
    // The hash kept in the marks must be the hash of the game as the library stores it, marks
    // included in the text but not in the sum. Otherwise the second plan below would not find the
    // game identical.
    EXPECT_EQ(marks->contentHash, PackContentHash::compute(game.pgn));
    EXPECT_EQ(game.tagIDs, QSet<QUuid>{tags.allTags()[0].id});
    EXPECT_EQ(state.exercisesStore().entries().size(), 1);

    // Again: everything is already there.
    const PackInstallPlan again = planFor(pack);
    for (const PackItemPlan& entry : again.entries)
        EXPECT_EQ(entry.verdict, V::identical) << entry.item.title.toStdString();
    EXPECT_TRUE(again.changesNothing());

    // A game the library holds counts as added, adds nothing, and takes its tags.
    state.gameLibrary().removeTag(tags.allTags()[0].id, game.id());
    install(PackInstallPlanner::plan(pack, {})
                .settingIncluded(false, pack.items[1].id)
                .settingIncluded(false, pack.items[2].id));
    EXPECT_EQ(lastToast(), done(1, 0, 2));
    ASSERT_EQ(state.gameLibrary().games().size(), 1);
    EXPECT_EQ(state.gameLibrary().games()[0].tagIDs, QSet<QUuid>{tags.allTags()[0].id});

    // An update keeps the old copy; the new one comes at the end.
    CorvanePack v2 = pack;
    // The new text must be in the exported form too. The game's action is replace, yet the library
    // ends with two games, the older one still first with its id: updating a game imports another
    // one.
    v2.items[0].pgn = exportedPGN("Partie", "1. d4 d5 2. c4 c6 *");
    v2.items[0].contentHash = PackContentHash::compute(v2.items[0].pgn);
    const PackInstallPlan update = planFor(v2);
    ASSERT_EQ(update.entries[0].action(), PackItemAction::replace);
    install(update);
    EXPECT_EQ(lastToast(), done(0, 1, 2));
    ASSERT_EQ(state.gameLibrary().games().size(), 2);
    EXPECT_EQ(state.gameLibrary().games()[0].id(), game.id());
}

TEST_F(PackInstallTest, AFailedItemIsNamedAndLeavesNothingBehind) {
    const CorvanePack pack = test::samplePack({sampleItem(K::study, "A", samplePGN("A")),
                                               sampleItem(K::study, "B", samplePGN("B")),
                                               sampleItem(K::exercise, "C", samplePGN("C"))});
    // A writer returns 0 on success and an errno value on failure, and the alert's reason comes
    // from that value. The slash in "/B.pgn" keeps the match to that exact file name. The failure
    // of B does not stop the run: C is still written to the other store.
    const PackFileWriter failB = [](const QString& path, const QByteArray& bytes) {
        return path.endsWith("/B.pgn") ? ENOSPC : writePackFileAtomically(path, bytes);
    };
    install(planFor(pack), failB);
    EXPECT_TRUE(toasts.empty()) << "an alert, read before it goes";
    EXPECT_EQ(answerAlert(),
              "Paquet installé en partie : 2 éléments installés, 1 non installé (B) — le disque est plein.");
    EXPECT_EQ(fileNames(studies()), QStringList{"A.pgn"});
    EXPECT_EQ(fileNames(state.exercisesStore()), QStringList{"C.pgn"});

    // A text edited after planning is refused before anything is written.
    PackInstallPlan tampered = PackInstallPlanner::plan(
        test::samplePack({sampleItem(K::study, "D", samplePGN("D"))}), state.collectPackLocalState());
    // Only the text is changed, not the hash the item carries, so the two disagree when the
    // install checks them. The item is refused before a file is opened, and with nothing else in
    // the plan the alert says that nothing was installed.
    tampered.entries[0].item.pgn = samplePGN("D", "1. f3 e5 2. g4 Qh4# 0-1");
    install(tampered);
    EXPECT_EQ(answerAlert(), "Aucun élément installé (D) — son texte ne correspond plus au paquet.");
    EXPECT_EQ(fileNames(studies()), QStringList{"A.pgn"});
}

// A written file the listing does not show (here a folder in its place) is
// named as failed, and its pack folder is not made for nothing.
TEST_F(PackInstallTest, AFileTheListingDoesNotShowIsNamedAndGetsNoFolder) {
    const QList<PackFolder> folders{{QUuid::createUuid(), "P", std::nullopt, K::study},
                                    {QUuid::createUuid(), "Q", std::nullopt, K::study}};
    const CorvanePack pack = test::samplePack({sampleItem(K::study, "A", samplePGN("A"), folders[0].id),
                                               sampleItem(K::study, "B", samplePGN("B"), folders[1].id)},
                                              folders);
    const PackFileWriter folderForB = [](const QString& path, const QByteArray& bytes) {
        // A folder is made at the path and 0 returned, so the install takes the file as written.
        // Only the listing made afterwards reveals that no study is there, and that is why B must
        // not be counted before the listing.
        return path.endsWith("/B.pgn") ? (QDir().mkdir(path) ? 0 : EIO)
                                       : writePackFileAtomically(path, bytes);
    };
    install(planFor(pack), folderForB);
    EXPECT_EQ(answerAlert(), "Paquet installé en partie : 1 élément installé, 1 non installé (B) — son "
                             "fichier n'apparaît pas dans la liste.");
    ASSERT_EQ(studies().studyFolders().size(), 1);
    EXPECT_EQ(studies().studyFolders()[0].name, "P");
    EXPECT_EQ(studies().folderPath(entryNamed(studies(), "A.pgn")->folderID), "P");
}

// Ours alone and listed nowhere, a written file goes rather than linger unseen.
TEST_F(PackInstallTest, AWrittenFileTheListingDoesNotShowIsRemoved) {
    const CorvanePack pack = test::samplePack(
        {sampleItem(K::study, "A", samplePGN("A")), sampleItem(K::study, "B", samplePGN("B"))});
    // A link to nowhere in B's place: written, yet never listed.
    const PackFileWriter danglingB = [](const QString& path, const QByteArray& bytes) {
        // The link's target does not exist, so the path is taken on disk but the store cannot list
        // a study from it. As with the folder above, the writer reports success and the listing
        // decides.
        return path.endsWith("/B.pgn") ? (QFile::link("nulle-part", path) ? 0 : EIO)
                                       : writePackFileAtomically(path, bytes);
    };
    install(planFor(pack), danglingB);
    EXPECT_EQ(answerAlert(), "Paquet installé en partie : 1 élément installé, 1 non installé (B) — son "
                             "fichier n'apparaît pas dans la liste.");
    // isSymLink looks at the link itself. exists() would follow it and answer false whether or not
    // it had been removed, and fileNames leaves such links out, so neither could show the removal.
    EXPECT_FALSE(QFileInfo(QDir(studies().folder()).filePath("B.pgn")).isSymLink());
    EXPECT_EQ(fileNames(studies()), QStringList{"A.pgn"});
}

TEST_F(PackInstallTest, NamesNeverLeaveTheFolderNorReplaceAFile) {
    // Put there behind the store's back: not an entry, yet its bytes stay.
    const QString stranger = QDir(studies().folder()).filePath("PARTIE.PGN");
    QFile file(stranger);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("mes octets");
    file.close();
    // A local copy whose file is a link to elsewhere is not written through.
    const QString outside = dir.filePath("outside.pgn");
    QFile target(outside);
    ASSERT_TRUE(target.open(QIODevice::WriteOnly));
    target.write("dehors");
    target.close();

    QList<PackItem> items;
    // The titles try parent steps, an absolute path, a bare "..", a backslash, a name reserved on
    // Windows and a leading dot. All seven must still be installed under some name inside the
    // folder, not refused: done(7, 0, 0).
    for (const char* title : {"Partie", "../../x", "/etc/passwd", "..", "a\\b", "CON", ".Najdorf"})
        items << sampleItem(K::study, title, samplePGN(title));
    const CorvanePack pack = test::samplePack(items);
    install(planFor(pack));
    EXPECT_EQ(lastToast(), done(7, 0, 0));
    EXPECT_EQ(read(stranger), "mes octets");
    const QStringList names = fileNames(studies());
    EXPECT_TRUE(names.contains("Partie 2.pgn"));
    EXPECT_TRUE(names.contains("_.Najdorf.pgn"));
    EXPECT_TRUE(entryNamed(studies(), "_.Najdorf.pgn"));
    // Seven installed files and the stranger make eight, the filter of fileNames ignoring case.
    // Seven would mean that one item had replaced another file or landed elsewhere.
    EXPECT_EQ(names.size(), 8);
    EXPECT_EQ(QDir(dir.path()).entryList({"x*"}), QStringList());
    for (const StudyEntry& entry : studies().entries())
        EXPECT_EQ(QFileInfo(entry.fileURL).absolutePath(), QFileInfo(studies().folder()).absoluteFilePath());

    // The installed "Partie" becomes a link out of the folder: its update fails and the outside stays.
    const StudyEntry partie = *entryNamed(studies(), "Partie 2.pgn");
    ASSERT_TRUE(QFile::remove(partie.fileURL));
    ASSERT_TRUE(QFile::link(outside, partie.fileURL));
    PackInstallPlan plan = planFor(pack);
    // The entry is set by hand to an update of that very file, whatever the planner makes of a
    // link. The install must therefore check the destination itself at writing time and not rely
    // on the plan.
    plan.entries[0].verdict = V::update;
    plan.entries[0].isIncluded = true;
    plan.entries[0].existing = InstalledPackItem{{}, {}, K::study, "Partie", partie.id};
    install(plan);
    EXPECT_EQ(
        answerAlert(),
        "Aucun élément installé (Partie) — son fichier sortirait du dossier ou en remplacerait un autre.");
    EXPECT_EQ(read(outside), "dehors");
}

TEST_F(PackInstallTest, SkippingEverythingStillReloadsBothStores) {
    const CorvanePack pack = test::samplePack({sampleItem(K::study, "A", samplePGN("A")),
                                               sampleItem(K::exercise, "B", samplePGN("B")),
                                               sampleItem(K::game, "C", exportedPGN("C"))});
    PackInstallPlan plan = planFor(pack);
    for (const PackItem& item : pack.items)
        plan = plan.settingIncluded(false, item.id);
    ASSERT_TRUE(plan.changesNothing());
    // The files come after the plan and without telling the stores, so the entry counts below can
    // be 1 only if the install reloads both, even though it writes nothing. Each QFile closes at
    // the end of its turn, before the install starts.
    for (StudiesStore* store : {&studies(), &state.exercisesStore()}) {
        QFile file(QDir(store->folder()).filePath("tard.pgn"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(samplePGN("Tard").toUtf8());
    }
    install(plan);
    EXPECT_EQ(lastToast(), done(0, 0, 3));
    EXPECT_EQ(studies().entries().size(), 1);
    EXPECT_EQ(state.exercisesStore().entries().size(), 1);
}

TEST_F(PackInstallTest, TheCountsAreGroupedTheFrenchWay) {
    QList<PackItem> items;
    for (int i = 0; i < 1000; ++i)
        items << sampleItem(K::study, QString("É%1").arg(i), samplePGN(QString("É%1").arg(i)));
    const CorvanePack pack = test::samplePack(items);
    PackInstallPlan plan = planFor(pack);
    for (PackItemPlan& entry : plan.entries)
        entry.isIncluded = false;
    install(plan);
    // The thousands are set apart by U+202F, the narrow no-break space, so 1000 reads as 1, that
    // space, then 000. The excluded items all count as unchanged, and the zeros take the singular.
    EXPECT_EQ(lastToast().message, "Paquet installé — 0 ajouté, 0 mis à jour, 1\u202F000 inchangés");
}

// A copy this pack wrote that lost its folder and tags (its filing record gone
// with a damaged file), or whose folder the folder file lost, is filed when
// the pack is installed again, not counted unchanged; one the user moved keeps
// its folder.
TEST_F(PackInstallTest, InstallingAgainFilesTheCopiesThatLostTheirFolderOrTags) {
    const CorvanePack pack = tenStudies();
    install(planFor(pack));
    expectFiled(studies(), 10);
    // The even ones lose their entries, the odd ones their folder "Finales".
    QHash<QUuid, StudiesStore::IndexEntry> index = studies().indexCache();
    QList<StudyFolder> folders = studies().studyFolders();
    for (const StudyEntry& e : studies().entries())
        if (e.title.back().digitValue() % 2 == 0)
            index.remove(e.id);
    folders.removeIf([](const StudyFolder& f) { return f.name == "Finales"; });
    QFile indexFile(QDir(studies().folder()).filePath(studyfiles::indexFileName));
    ASSERT_TRUE(indexFile.open(QIODevice::WriteOnly | QIODevice::Truncate));
    indexFile.write(studyfiles::encodeIndex(index));
    indexFile.close();
    QFile foldersFile(QDir(studies().folder()).filePath(studyfiles::foldersFileName));
    ASSERT_TRUE(foldersFile.open(QIODevice::WriteOnly | QIODevice::Truncate));
    foldersFile.write(studyfiles::encodeFolders(folders));
    foldersFile.close();
    studies().reload();
    const QUuid mine = studies().createFolder("Mien", std::nullopt).id;
    studies().moveStudy(mine, entryNamed(studies(), "Étude 1.pgn")->id);

    const PackInstallPlan again = planFor(pack);
    for (const PackItemPlan& entry : again.entries) {
        EXPECT_EQ(entry.verdict, V::identical);
        // An identical text can still have work to do: refiles marks a copy whose folder or tags
        // are to be restored. The five even studies and the odd 3, 5, 7 and 9 make the nine
        // "rangés"; "Étude 1", moved to "Mien", is the one left unchanged.
        EXPECT_EQ(entry.refiles, entry.item.title != "Étude 1") << entry.item.title.toStdString();
    }
    ASSERT_FALSE(again.changesNothing());
    install(again);
    EXPECT_EQ(lastToast().message, "Paquet installé — 0 ajouté, 0 mis à jour, 9 rangés, 1 inchangé");
    for (const StudyEntry& e : studies().entries()) {
        const bool odd = e.title.back().digitValue() % 2;
        EXPECT_EQ(studies().folderPath(e.folderID), e.title == "Étude 1" ? "Mien"
                                                    : odd                ? "Finales"
                                                                         : "Ouvertures / Siciliennes")
            << e.title.toStdString();
        ASSERT_EQ(e.tagIDs.size(), 1) << e.title.toStdString();
        EXPECT_EQ(tags.tag(e.tagIDs[0])->name, "Thème");
    }
    // The four are "Ouvertures", "Siciliennes", the remade "Finales" and the user's "Mien". A
    // fifth would mean that a folder still present had been made a second time.
    EXPECT_EQ(studies().studyFolders().size(), 4) << "the pack's folders reused, the lost one made again";
    EXPECT_FALSE(QFileInfo::exists(QDir(studies().folder()).filePath(studyfiles::pendingFilingFileName)));
    EXPECT_TRUE(planFor(pack).changesNothing()) << "filed now: nothing left to do";
}

// When the filing record cannot be written, no study of that store is written:
// they would come in unfiled for good.
TEST_F(PackInstallTest, WithoutItsFilingRecordNoStudyOfThatStoreIsWritten) {
    const CorvanePack pack = test::samplePack({sampleItem(K::study, "A", samplePGN("A")),
                                               sampleItem(K::study, "B", samplePGN("B")),
                                               sampleItem(K::exercise, "C", samplePGN("C"))});
    // A folder in the record's place makes its writing fail for root as well, which a permission
    // would not. The exercises have a store and a record of their own, so C still goes in.
    ASSERT_TRUE(QDir().mkpath(QDir(studies().folder()).filePath(studyfiles::pendingFilingFileName)));
    install(planFor(pack));
    EXPECT_EQ(answerAlert(), "Paquet installé en partie : 1 élément installé, 2 non installés (A, B) — "
                             "écriture de « pending-filing.json » impossible (c'est un dossier).");
    EXPECT_EQ(fileNames(studies()), QStringList());
    EXPECT_EQ(fileNames(state.exercisesStore()), QStringList{"C.pgn"});
}

TEST_F(PackInstallTest, AFolderRefusingWritesIsNamedWithItsReason) {
    const CorvanePack pack = test::samplePack({sampleItem(K::study, "A", samplePGN("A")),
                                               sampleItem(K::study, "B", samplePGN("B")),
                                               sampleItem(K::exercise, "C", samplePGN("C"))});
    // Root writes into any folder: the writes are made as nobody, on the thread that makes them.
    const PackFileWriter asNobody = [](const QString& path, const QByteArray& bytes) {
        const bool root = ::geteuid() == 0;
        // The identity is changed around the one write and set back before returning, because the
        // same thread goes on to other work. On Linux setfsuid concerns only the calling thread,
        // so it has to be called inside the writer.
        if (root)
            ::setfsuid(65534);
        const int error = writePackFileAtomically(path, bytes);
        if (root)
            ::setfsuid(0);
        return error;
    };
    // The folders above the studies are opened so that the changed identity can pass through them,
    // and the exercises' folder so that C can be written. Otherwise the refusal could come from a
    // parent folder and not from the 0555 studies folder, which can be listed but not written to.
    for (const QString& folder : {dir.path(), dir.filePath("Corvane"), state.exercisesStore().folder()})
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0777), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(studies().folder()).constData(), 0555), 0);

    install(planFor(pack).settingIncluded(false, pack.items[2].id), asNobody);
    EXPECT_EQ(answerAlert(), "Aucun des 2 éléments n'a été installé (A, B) — permission refusée.");
    install(planFor(pack), asNobody);
    EXPECT_EQ(answerAlert(),
              "Paquet installé en partie : 1 élément installé, 2 non installés (A, B) — permission refusée.");
    EXPECT_EQ(fileNames(studies()), QStringList());
    EXPECT_EQ(fileNames(state.exercisesStore()), QStringList{"C.pgn"});
    ::chmod(QFile::encodeName(studies().folder()).constData(), 0755);
}

// The organisation files are rewritten whole: once per folder would grow with the square of the folders.
TEST_F(PackInstallTest, ManyFoldersWriteTheOrganisationOnce) {
    QList<PackFolder> folders;
    QList<PackItem> items;
    std::optional<QUuid> parent;
    for (int i = 0; i < 300; ++i) {
        // A chain of 150 and 150 siblings at the root.
        folders << PackFolder{QUuid::createUuid(), QString("Dossier %1").arg(i),
                              i < 150 ? parent : std::nullopt, K::study};
        // parent holds the folder just made, so folder 1 goes under folder 0, up to folder 149 at
        // the bottom of the chain. It is still updated from 150 on but no longer used. Folder 0
        // finds it empty and is therefore at the root.
        parent = folders.back().id;
        items << sampleItem(K::study, QString("Étude %1").arg(i), samplePGN(QString("E%1").arg(i)),
                            folders.back().id);
    }
    const CorvanePack pack = test::samplePack(items, folders);
    // The studies' own files are written plainly: only the organisation's atomic writes are counted.
    const PackFileWriter plain = [](const QString& path, const QByteArray& bytes) {
        QFile file(path);
        return file.open(QIODevice::NewOnly) && file.write(bytes) == bytes.size() ? 0 : EIO;
    };
    // Those of the studies' folder only: a save another suite left due may sync meanwhile.
    std::atomic<int> syncs = 0;
    // The hook sees the descriptor of each sync, so the folder is found from the descriptor's path
    // and compared in canonical form. It still does the real sync and returns its result, so the
    // writes behave as usual while being counted.
    fileDataSync().install([&, folder = QFileInfo(studies().folder()).canonicalFilePath()](int fd) {
        if (QFileInfo(test::pathOfDescriptor(fd)).absolutePath() == folder)
            ++syncs;
        return ::fdatasync(fd);
    });
    install(planFor(pack), plain);
    // The hook captures locals of this test by reference, so it is taken off before they go, and
    // before the checks, so that later syncs are not counted.
    fileDataSync().reset();
    EXPECT_EQ(lastToast(), done(300, 0, 0));
    // One sync for the record, one for the folder file and one for the index, whatever the number
    // of folders. Saving per folder would give some hundreds here.
    EXPECT_EQ(syncs, 3) << "the filing recorded before the files, then the folders once, the filing once";
    EXPECT_EQ(studies().studyFolders().size(), 300);
    const StudyEntry* deepest = entryNamed(studies(), "Étude 149.pgn");
    ASSERT_TRUE(deepest);
    EXPECT_TRUE(studies().folderPath(deepest->folderID).startsWith("Dossier 0 / Dossier 1 / Dossier 2"));
    EXPECT_EQ(studies().folderPath(entryNamed(studies(), "Étude 299.pgn")->folderID), "Dossier 299");
}

// With a background executor the files are written off the UI thread, which
// goes on turning meanwhile, the progress set.
class PackInstallInBackgroundTest : public test::WithBackground<PackInstallTest> {
  protected:
    // Writes as the install does, and stops the executor, as quitting does, once `count` files are written.
    PackFileWriter stopsAfter(int count) {
        // The shutdown comes from inside the write of the last wanted file, after that file is on
        // disk and with its own result returned. The install thus sees it as written and stops
        // before the next one. Testing for equality makes the call happen once.
        return [this, count](const QString& path, const QByteArray& bytes) {
            const int error = writePackFileAtomically(path, bytes);
            if (++written == count)
                background.shutdown();
            return error;
        };
    }
    // Atomic because the writer adds to it on the executor while the test reads it on the UI
    // thread. It is not reset between installs, so stopsAfter counts over the whole test.
    std::atomic<int> written = 0;
};

TEST_F(PackInstallInBackgroundTest, TheUIThreadTurnsWhileFilesAreWritten) {
    const PackFolder folder{QUuid::createUuid(), "P", std::nullopt, K::study};
    const CorvanePack pack =
        test::samplePack({sampleItem(K::study, "A", samplePGN("A"), folder.id, {theme.id}),
                          sampleItem(K::exercise, "B", samplePGN("B"))},
                         {folder}, {theme});
    std::promise<void> turn;
    // wait_for does not use up the future: the first file waits for the turn, and the write of the
    // second finds it ready at once.
    std::future<void> turned = turn.get_future();
    std::atomic<bool> uiTurnedDuringWrite = false;
    std::atomic<bool> offUIThread = true;
    QThread* ui = QThread::currentThread();
    const PackFileWriter waitForTheUIThread = [&](const QString& path, const QByteArray& bytes) {
        if (QThread::currentThread() == ui)
            offUIThread = false;
        // Bounded: were the write on the UI thread, the turn could only come after it.
        else if (turned.wait_for(std::chrono::seconds(10)) == std::future_status::ready)
            uiTurnedDuringWrite = true;
        return writePackFileAtomically(path, bytes);
    };
    std::atomic<int> syncsOnTheUIThread = 0;
    fileDataSync().install([&](int fd) {
        if (QThread::currentThread() == ui)
            ++syncsOnTheUIThread;
        return ::fdatasync(fd);
    });
    bool finished = false;
    QThread* finishedOn = nullptr;
    installPack(state, planFor(pack), waitForTheUIThread, [&] {
        finished = true;
        finishedOn = QThread::currentThread();
    });
    // Checked before the event loop turns, so the progress must be set by installPack itself and
    // not by a later event. The total is 2, one for each item of the plan.
    ASSERT_EQ(state.ui().packInstallProgress(), (PackInstallProgress{0, 2}));
    // The timer can fire only when the UI thread goes back to its event loop. If installPack
    // blocked that thread until the end, the writer would wait its ten seconds in vain and
    // uiTurnedDuringWrite would stay false.
    QTimer::singleShot(0, [&] { turn.set_value(); });
    ASSERT_TRUE(test::waitUntil([&] { return finished; }));
    fileDataSync().reset();
    EXPECT_EQ(finishedOn, ui) << "the stores are the UI thread's";
    EXPECT_EQ(syncsOnTheUIThread, 0) << "the filing record, the studies and the organisation files";
    EXPECT_TRUE(offUIThread);
    EXPECT_TRUE(uiTurnedDuringWrite);
    EXPECT_FALSE(state.ui().packInstallProgress());
    EXPECT_EQ(lastToast(), done(2, 0, 0));
    EXPECT_EQ(fileNames(studies()), QStringList{"A.pgn"});
    EXPECT_EQ(studies().folderPath(entryNamed(studies(), "A.pgn")->folderID), "P");
}

// Quitting asks the executor's running job to stop: the worker ends between two
// files, files nothing and tells nothing. The store files what was written when
// it next opens, and installing the pack again brings the rest, nothing twice.
TEST_F(PackInstallInBackgroundTest, AStoppedInstallIsFiledWhenTheStoreNextOpens) {
    const CorvanePack pack = tenStudies();
    const PackFileWriter stopAfterFour = stopsAfter(4);
    bool finished = false;
    installPack(state, planFor(pack), stopAfterFour, [&] { finished = true; });
    // Waits for the progress to go, because the finished callback is not called for a stopped
    // install; waiting on it would only run into the time limit.
    ASSERT_TRUE(test::waitUntil([&] { return !state.ui().packInstallProgress(); }));
    EXPECT_FALSE(finished);
    EXPECT_EQ(written, 4);
    EXPECT_EQ(fileNames(studies()).size(), 4);
    EXPECT_TRUE(toasts.empty());

    AppState restarted;
    // The qualified name calls this fixture's version whatever a derived class overrides. The
    // second AppState thus gets the same settings and tags, and reads the folders the stopped
    // install left.
    restarted.setServices(PackInstallTest::services());
    expectFiled(restarted.studiesStore(), 4);
    install(restarted, PackInstallPlanner::plan(pack, restarted.collectPackLocalState()));
    expectFiled(restarted.studiesStore(), 10);
    // Four copies were filed at the start, so they are now unchanged, and the six that were not
    // written are added. Counts other than 6 and 4 would mean a study written twice or left out.
    EXPECT_EQ(lastToast(), done(6, 0, 4));
}

// A disk that fills up after four files, its organisation files too: the
// progress counts the four, and one alert, raised once the install window
// has gone, says it all in French, the loss of the folders and tags first; no
// toast comes to hide it. The next start files what was written.
TEST_F(PackInstallInBackgroundTest, AFullDiskIsToldOnceWithTheFoldersAndTagsItCouldNotSave) {
    const CorvanePack pack = tenStudies();
    tags.createTag(theme.name, std::nullopt);
    std::atomic<int> written = 0;
    const PackFileWriter fullAfterFour = [&](const QString& path, const QByteArray& bytes) {
        // The count takes in failed tries as well: writes one to four go through and the fifth and
        // later ones give ENOSPC. The progress must therefore stop at 4 even though the writer is
        // called more often.
        return ++written > 4 ? ENOSPC : writePackFileAtomically(path, bytes);
    };
    // The filing record and the four studies go in; nothing after them.
    test::fillDiskAfter(studies().folder(), 5);
    std::vector<PackInstallProgress> shown;
    // The progress is also cleared at the end, which emits the signal with nothing in it. Skipping
    // that case leaves the last value really shown at the back of the list.
    QObject::connect(&state.ui(), &UIFlagsStore::packInstallProgressChanged, &state, [&] {
        if (const auto& progress = state.ui().packInstallProgress())
            shown.push_back(*progress);
    });
    QStringList order;
    QObject::connect(&state.ui(), &UIFlagsStore::showErrorChanged, &state, [&] { order << "alert"; });
    bool finished = false;
    installPack(state, planFor(pack), fullAfterFour, [&] {
        finished = true;
        order << "window closed";
    });
    ASSERT_TRUE(test::waitUntil([&] { return finished; }));
    fileDataSync().reset();
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown.back(), (PackInstallProgress{4, 10})) << "what was written, not what was tried";
    // The list also shows that showError changed only once: a second alert, or one lowered and
    // raised again, would add an entry. It has to be read before answerAlert, which lowers the
    // flag.
    EXPECT_EQ(order, (QStringList{"window closed", "alert"}));
    EXPECT_TRUE(toasts.empty());
    EXPECT_EQ(
        answerAlert().toStdString(),
        "Dossiers et étiquettes des éléments installés NON enregistrés : écriture de « study-folders.json » "
        "impossible (le disque est plein). Corvane réessaiera au prochain lancement.\n\n"
        "Paquet installé en partie : 4 éléments installés, 6 non installés (Étude 4, Étude 5, Étude 6 et 3 "
        "autres) — le disque est plein.");

    AppState restarted;
    restarted.setServices(PackInstallTest::services());
    expectFiled(restarted.studiesStore(), 4);
    install(restarted, PackInstallPlanner::plan(pack, restarted.collectPackLocalState()));
    expectFiled(restarted.studiesStore(), 10);
}

// The organisation files are written after the UI thread took the filing in:
// a reload meanwhile keeps it rather than read the files it replaces, and a
// change written meanwhile is not replaced by the older write.
TEST_F(PackInstallInBackgroundTest, WhatHappensWhileTheOrganisationIsWrittenKeepsTheFiling) {
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> waiting = false;
    std::atomic<int> syncs = 0;
    QThread* ui = QThread::currentThread();
    // The filing record and the ten studies go in; the folder file waits.
    fileDataSync().install([&, folder = QFileInfo(studies().folder()).canonicalFilePath()](int fd) {
        // Counts the syncs made off the UI thread in this folder: one for the record and ten for
        // the studies make 11, so the twelfth is that of the folder file. A sync added to or taken
        // from that sequence moves the point where the worker is held.
        if (QThread::currentThread() != ui &&
            QFileInfo(test::pathOfDescriptor(fd)).absolutePath() == folder && ++syncs == 12) {
            waiting = true;
            released.wait_for(std::chrono::seconds(10));
        }
        return ::fdatasync(fd);
    });
    bool finished = false;
    installPack(state, planFor(tenStudies()), writePackFileAtomically, [&] { finished = true; });
    ASSERT_TRUE(test::waitUntil([&] { return waiting.load(); }));
    // The worker is held before the folder file is in place, so the disk still has the state from
    // before the filing. A reload that read it would lose the three folders that the UI thread
    // already knows.
    studies().reload();
    for (const StudyEntry& e : studies().entries())
        EXPECT_FALSE(studies().folderPath(e.folderID).isEmpty()) << e.title.toStdString();
    EXPECT_EQ(studies().studyFolders().size(), 3);
    const QUuid extra = tags.createTag("En plus", std::nullopt).id;
    // This change comes while an older state of the index is still to be written. Both checks at
    // the end are needed: the tag must have reached the disk, and the filing must not have been
    // lost to it.
    studies().addTag(extra, entryNamed(studies(), "Étude 0.pgn")->id);
    release.set_value();
    ASSERT_TRUE(test::waitUntil([&] { return finished; }));
    fileDataSync().reset();
    // A fresh store on the same folder knows only what is on disk. Comparing its index with the
    // live one shows that the last write to land was the newest state.
    StudiesStore again(studies().folder(), false);
    again.reload();
    EXPECT_EQ(again.indexCache(), studies().indexCache());
    EXPECT_TRUE(entryNamed(again, "Étude 0.pgn")->tagIDs.contains(extra));
    EXPECT_EQ(studies().folderPath(entryNamed(again, "Étude 9.pgn")->folderID), "Finales");
}

// The record file of a stopped install damaged: its valid records are filed at
// the next start, the rest set aside and said, and installing the pack again
// files the copies left out instead of counting them unchanged.
TEST_F(PackInstallInBackgroundTest, ADamagedRecordKeepsItsValidRecordsAndAReinstallFilesTheRest) {
    const CorvanePack pack = tenStudies();
    const PackFileWriter stopAfterFour = stopsAfter(4);
    installPack(state, planFor(pack), stopAfterFour);
    ASSERT_TRUE(test::waitUntil([&] { return !state.ui().packInstallProgress(); }));
    const QString recordFile = QDir(studies().folder()).filePath(studyfiles::pendingFilingFileName);
    QList<PendingFiling> records = StudiesStore::pendingFiling(studies().folder());
    // Ten records although four files were written: the record of the whole install goes to disk
    // before the first file. That is what lets a later start file whatever got written.
    ASSERT_EQ(records.size(), 10);
    // The first two whole, the third leading out of the folder, the file cut within the fourth.
    records[2].fileName = "../" + records[2].fileName;
    QByteArray bytes = studyfiles::encodePendingFiling(records);
    // The cut falls just before the fourth record's file name. Two records stay valid, the third
    // is whole but leads out of the folder, and the fourth is broken off, which gives the message
    // its 2 read and 2 unreadable; the six after the cut leave no trace to count.
    bytes.truncate(bytes.indexOf(records[3].fileName.toUtf8()));
    QFile file(recordFile);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
    file.close();

    AppState restarted;
    restarted.setServices(PackInstallTest::services());
    StudiesStore& store = restarted.studiesStore();
    qsizetype filed = 0;
    for (const StudyEntry& e : store.entries())
        filed += e.folderID.has_value();
    EXPECT_EQ(filed, 2);
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_TRUE(
        toasts[0].message.startsWith("« Studies/pending-filing.json » était endommagé : 2 "
                                     "enregistrements ont pu être relus, 2 illisibles sont mis de côté."))
        << toasts[0].message.toStdString();
    // The damaged bytes are kept beside the old name, under a name ending in their own hash, while
    // the record file itself is gone. The next start thus does not meet the same damage again, and
    // nothing is thrown away.
    EXPECT_TRUE(QFileInfo::exists(recordFile + ".corrupt-" + SHA256Portable::hexDigest(bytes)));
    EXPECT_FALSE(QFileInfo::exists(recordFile));

    install(restarted, PackInstallPlanner::plan(pack, restarted.collectPackLocalState()));
    // Of the four copies on disk, two were filed from the valid records and are unchanged. "Étude
    // 2" and "Étude 3" lost theirs and are filed now, and the six not yet written are added: 6 + 2
    // + 2 makes the ten.
    EXPECT_EQ(lastToast(),
              (test::RecordedToast{"Paquet installé — 6 ajoutés, 0 mis à jour, 2 rangés, 2 inchangés",
                                   ToastLevel::success, "shippingbox", 3}));
    expectFiled(store, 10);
}

// A filing that could not be saved keeps its records; a second install stopped
// in the same run adds its own to them, and the next start files both.
TEST_F(PackInstallInBackgroundTest, ASecondInstallStoppedAfterAFailedFilingKeepsTheFirstsRecords) {
    const QString index = QDir(studies().folder()).filePath(studyfiles::indexFileName);
    // A folder in the place of the index makes its saving fail while the studies can still be
    // written. The files are then present but their filing is not saved, so the ten records have
    // to stay.
    ASSERT_TRUE(QDir().mkpath(index));
    install(planFor(tenStudies()));
    EXPECT_TRUE(
        answerAlert().startsWith("Dossiers et étiquettes des éléments installés NON enregistrés : "
                                 "écriture de « studies-index.json » impossible (c'est un dossier)."));
    ASSERT_EQ(StudiesStore::pendingFiling(studies().folder()).size(), 10);

    const PackFolder various{QUuid::createUuid(), "Divers", std::nullopt, K::study};
    QList<PackItem> items;
    for (int i = 0; i < 5; ++i)
        items << sampleItem(K::study, QString("Autre %1").arg(i), samplePGN(QString("Autre %1").arg(i)),
                            various.id);
    CorvanePack second = test::samplePack(items, {various});
    second.pack.id = QUuid::createUuid();
    installPack(state, planFor(second), stopsAfter(2));
    ASSERT_TRUE(test::waitUntil([&] { return !state.ui().packInstallProgress(); }));
    // The ten records kept and the five of the second pack, though only two of its files were
    // written. Writing the record afresh for each install would leave 5 and lose the first pack's
    // folders and tags.
    EXPECT_EQ(StudiesStore::pendingFiling(studies().folder()).size(), 15);

    ASSERT_TRUE(QDir(index).removeRecursively());
    AppState restarted;
    restarted.setServices(PackInstallTest::services());
    QStringList others;
    for (const StudyEntry& e : restarted.studiesStore().entries())
        if (e.title.startsWith("Autre")) {
            others << e.title;
            EXPECT_EQ(restarted.studiesStore().folderPath(e.folderID), "Divers");
        } else {
            EXPECT_FALSE(restarted.studiesStore().folderPath(e.folderID).isEmpty()) << e.title.toStdString();
            EXPECT_EQ(e.tagIDs.size(), 1);
        }
    EXPECT_EQ(others, (QStringList{"Autre 0", "Autre 1"}));
    // All fifteen records are gone, including the three whose files were not written: with no file
    // to file, a record is dropped and does not wait for the next start.
    EXPECT_TRUE(StudiesStore::pendingFiling(restarted.studiesStore().folder()).isEmpty());
}

// A study renamed while the files are written lists nothing on the UI thread:
// the renamed study alone changes there, and the listing the rename made stale
// is made again on the executor.
TEST_F(PackInstallInBackgroundTest, ARenameDuringTheInstallListsNothingOnTheUIThread) {
    QFile mine(QDir(studies().folder()).filePath("Mienne.pgn"));
    ASSERT_TRUE(mine.open(QIODevice::WriteOnly));
    mine.write(samplePGN("Mienne").toUtf8());
    mine.close();
    studies().reload();
    QThread* ui = QThread::currentThread();
    std::atomic<int> listedOnTheUIThread = 0;
    // The hook runs on whichever thread starts a listing, so comparing with the UI thread tells
    // the two apart. It is installed after the reload above, which would otherwise be counted, and
    // taken off before the captured counter goes out of scope.
    StudiesStore::listingStarted().install([&](const QString&) {
        if (QThread::currentThread() == ui)
            ++listedOnTheUIThread;
    });
    std::promise<void> rename;
    std::future<void> renamed = rename.get_future();
    std::atomic<int> written = 0;
    const PackFileWriter waitForTheRename = [&](const QString& path, const QByteArray& bytes) {
        // The count reaches 5 before the wait starts, so when the test sees 5 the worker is
        // already held, or about to be, with four studies on disk. The rename is thus sure to fall
        // in the middle of the writing.
        if (++written == 5)
            renamed.wait_for(std::chrono::seconds(10));
        return writePackFileAtomically(path, bytes);
    };
    bool finished = false;
    installPack(state, planFor(tenStudies()), waitForTheRename, [&] { finished = true; });
    ASSERT_TRUE(test::waitUntil([&] { return written == 5; }));
    studies().renameStudy(*entryNamed(studies(), "Mienne.pgn"), "Renommée");
    ASSERT_EQ(studies().entries().size(), 1) << "the install's files are listed at its end";
    EXPECT_EQ(studies().entries()[0].title, "Renommée");
    rename.set_value();
    ASSERT_TRUE(test::waitUntil([&] { return finished; }));
    StudiesStore::listingStarted().reset();
    EXPECT_EQ(listedOnTheUIThread, 0);
    EXPECT_EQ(lastToast(), done(10, 0, 0));
    // The ten studies of the pack and the renamed one. The rename made the listing under way out
    // of date; if it had been used as it was, "Mienne" could have come back or "Renommée" been
    // left out.
    EXPECT_EQ(studies().entries().size(), 11);
    EXPECT_EQ(entryNamed(studies(), "Renommée.pgn")->title, "Renommée");
    EXPECT_EQ(studies().folderPath(entryNamed(studies(), "Étude 3.pgn")->folderID), "Finales");
}

// Packs opened during an install are neither shown under its progress nor
// dropped: each is read once the install ends, in turn, against the stores as
// they are then. One asked for in the panel during the install waits its turn
// even when the panel closes after the install ended.
TEST_F(PackInstallInBackgroundTest, PacksOpenedDuringAnInstallAreOfferedInTurnOnceItEnds) {
    const CorvanePack first = tenStudies();
    // The first item repeats the text of the first pack's "Étude 0" in a pack with another id.
    // Only a plan made after the first install can find that text known, so its verdict shows when
    // the waiting pack was planned.
    CorvanePack second = test::samplePack({sampleItem(K::study, "Étude 0", first.items[0].pgn),
                                           sampleItem(K::study, "Autre", samplePGN("Autre"))});
    second.pack.id = QUuid::createUuid();
    CorvanePack third = test::samplePack({sampleItem(K::study, "Troisième", samplePGN("Troisième"))});
    third.pack.id = QUuid::createUuid();
    std::promise<void> go;
    // A shared_future can be copied into the writer by value, and waiting on it can be repeated
    // for each file: once go is set, all ten writes pass without a pause.
    std::shared_future<void> going = go.get_future().share();
    const PackFileWriter waitToGo = [going](const QString& path, const QByteArray& bytes) {
        going.wait_for(std::chrono::seconds(10));
        return writePackFileAtomically(path, bytes);
    };
    QSignalSpy window(&state, &AppState::packInstallWindowRequested);
    bool finished = false;
    bool leftToShow = false;
    installPack(state, planFor(first), waitToGo, [&] {
        finished = true;
        // Taken inside the callback, the moment at which the window decides whether to close. A
        // waiting pack must already show by then, as a plan or as a reading in progress; one
        // started later would find the window gone.
        leftToShow = state.ui().packInstallPlan() || state.ui().packReadInProgress();
    });
    state.readPackFile(QUrl::fromLocalFile(packFile(second, "second.corvane")));
    EXPECT_EQ(window.count(), 1) << "the window comes forward, its progress shown";
    EXPECT_FALSE(state.ui().packInstallPlan());
    EXPECT_FALSE(state.ui().packReadInProgress());
    const QString thirdFile = packFile(third, "third.corvane");
    // Plays a file panel that stays open across the end of the install. It lets the writes go,
    // waits until the first install is over and the second pack is shown, and only then gives its
    // file, so that answer arrives late for a request made during the install.
    state.panels().openPack = [&]() -> std::optional<QString> {
        go.set_value();
        EXPECT_TRUE(test::waitUntil([&] { return finished && state.ui().packInstallPlan(); }));
        return thirdFile;
    };
    state.openPackPanel();
    ASSERT_TRUE(test::waitUntil([&] { return !state.ui().packReadInProgress(); }));
    EXPECT_TRUE(leftToShow) << "the window stays for it";
    const PackInstallPlan plan = *state.ui().packInstallPlan();
    EXPECT_EQ(plan.id(), second.pack.id);
    EXPECT_EQ(plan.entries[0].verdict, V::identical) << "what the first install wrote is known";
    EXPECT_EQ(plan.entries[1].verdict, V::new_);

    // Cancelling the second pack's plan is what frees the place for the third. Until then the plan
    // shown must remain the second's, even though the third file is already known.
    state.cancelPackInstall();
    ASSERT_TRUE(test::waitUntil([&] { return state.ui().packInstallPlan().has_value(); }));
    EXPECT_EQ(state.ui().packInstallPlan()->id(), third.pack.id);
}

// A pack opened during an install that ends in an alert waits for the alert
// to be read: it would come over it.
TEST_F(PackInstallInBackgroundTest, APackWaitingBehindAFailedInstallComesOnceTheAlertIsRead) {
    CorvanePack next = test::samplePack({sampleItem(K::study, "Suivante", samplePGN("Suivante"))});
    next.pack.id = QUuid::createUuid();
    std::promise<void> go;
    std::shared_future<void> going = go.get_future().share();
    bool finished = false;
    installPack(
        state, planFor(tenStudies()),
        [going](const QString&, const QByteArray&) {
            // Waits so that the next pack is surely opened while the install runs, then refuses
            // the file. With no item written the install ends in an alert, not in a toast.
            going.wait_for(std::chrono::seconds(10));
            return ENOSPC;
        },
        [&] { finished = true; });
    state.readPackFile(QUrl::fromLocalFile(packFile(next, "next.corvane")));
    go.set_value();
    ASSERT_TRUE(test::waitUntil([&] { return finished; }));
    EXPECT_TRUE(state.ui().showError());
    // Gives a reading queued for the next turn of the event loop its chance to start, so that the
    // two checks below do not pass merely because nothing has run yet.
    QCoreApplication::processEvents();
    EXPECT_FALSE(state.ui().packReadInProgress());
    EXPECT_FALSE(state.ui().packInstallPlan());
    EXPECT_TRUE(answerAlert().startsWith("Aucun des 10 éléments n'a été installé"));
    ASSERT_TRUE(test::waitUntil([&] { return state.ui().packInstallPlan().has_value(); }));
    EXPECT_EQ(state.ui().packInstallPlan()->id(), next.pack.id);
}

TEST(PackFolderPath, RootFirstAndLoopsEnd) {
    const QUuid a = QUuid::createUuid(), b = QUuid::createUuid(), c = QUuid::createUuid();
    const QList<PackFolder> folders{
        {a, "A", std::nullopt, K::study}, {b, "B", a, K::study}, {c, "C", b, K::study}};
    EXPECT_EQ(packFolderPath(folders[2], folders), (QStringList{"A", "B", "C"}));
    // Each folder has a parent, so there is no root to stop at. From C the walk goes to B, then A,
    // whose parent C has been met already; it ends there and gives A, B, C, each name once.
    const QList<PackFolder> loop{{a, "A", c, K::study}, {b, "B", a, K::study}, {c, "C", b, K::study}};
    EXPECT_EQ(packFolderPath(loop[2], loop), (QStringList{"A", "B", "C"}));
    // A parent id that is not in the list ends the walk as a root would: the folder is placed at
    // the top under its own name.
    EXPECT_EQ(packFolderPath({a, "A", QUuid::createUuid(), K::study}, {}), QStringList{"A"});
}

} // namespace
} // namespace corvane
