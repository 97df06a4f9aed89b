/*
 * Checks the model behind the exercises browser: which folder is shown and remembered, what the
 * toolbar, list and sidebar derive from it, and how exercises are created, imported and replayed.
 * Most tests prepare the store, then take a model from open(), whose browserDidAppear call applies
 * the folder memory; a choice made before that call is not stored. The folder shown then decides
 * the counts, the rows, what can be previewed and where a new exercise goes. Store, settings and
 * session log are held outside the model, so a second instance finds what the first one left.
 */
#include "app/exercises/ExercisesBrowserModel.h"
#include "ExerciseFixture.h"
#include "app/board/PositionBuilderSheet.h"
#include "app/exercises/ExerciseFolderListModel.h"
#include "app/exercises/ExerciseListModel.h"
#include "app/state/ExerciseSessions.h"
#include "core/model/GameDocument.h"
#include "core/session/TrainingController.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>

namespace corvane {
namespace {

// Holds either the id of a root folder, in upper case without braces, or "hors-lot" for the
// unfiled exercises.
const QString lotKey = QStringLiteral("exercices.lotSelectionne");

class ExercisesBrowserModelTest : public test::ExerciseFixture {
  protected:
    // Returns a model that has already picked its folder. Folders that should take part in that
    // pick have to be created before this call.
    std::unique_ptr<ExercisesBrowserModel> open() {
        auto model = std::make_unique<ExercisesBrowserModel>(state, &log);
        model->browserDidAppear();
        return model;
    }
    QString stored() { return Settings::shared().string(lotKey); }
    // QUuid writes its digits in lower case, while the setting holds them in upper case.
    static QString upper(const QUuid& id) { return id.toString(QUuid::WithoutBraces).toUpper(); }
    static QStringList titles(const QList<StudyEntry>& entries) {
        QStringList out;
        for (const StudyEntry& entry : entries)
            out << entry.title;
        return out;
    }
    GameSession* focused() { return state.sessionsStore().focusedSession(); }
};

TEST_F(ExercisesBrowserModelTest, TheFolderMemoryPicksAndStoresTheFolderShown) {
    // No folder: the unfiled exercises, nothing stored.
    exercise("Seul");
    EXPECT_EQ(open()->selectedLot(), std::nullopt);
    EXPECT_FALSE(Settings::shared().contains(lotKey));

    // First launch with folders: the first root, stored upper-case.
    const QUuid tactics = store().createFolder("A Tactiques", std::nullopt).id;
    const QUuid endings = store().createFolder("B Finales", std::nullopt).id;
    // Opened after both folders exist, because the pick is made when the browser appears.
    auto model = open();
    EXPECT_EQ(model->selectedLot(), tactics);
    EXPECT_EQ(stored(), upper(tactics));

    // Choosing "Hors lot" stores it; a later instance comes back to it.
    model->setSelectedLot(std::nullopt);
    EXPECT_EQ(stored(), "hors-lot");
    EXPECT_EQ(open()->selectedLot(), std::nullopt);

    // "hors-lot" with every exercise filed, then a folder now nested: the first root, stored.
    state.moveExercises({store().entries().first().id}, endings);
    // The only unfiled exercise has just been filed, so "hors-lot" no longer names a place to
    // show. The replacement is also written over the outdated setting.
    EXPECT_EQ(open()->selectedLot(), tactics);
    EXPECT_EQ(stored(), upper(tactics));
    // Written directly to play an earlier launch that ended on this folder. Once moved it still
    // exists but is no longer a root, and that is enough to drop the choice.
    Settings::shared().setValue(lotKey, upper(endings));
    store().moveFolder(endings, tactics);
    EXPECT_EQ(open()->selectedLot(), tactics);
    EXPECT_EQ(stored(), upper(tactics));

    // Choices made before the memory was applied are not stored.
    Settings::shared().setValue(lotKey, "hors-lot");
    // Built without open(), because open() calls browserDidAppear and that applies the memory.
    ExercisesBrowserModel fresh(state, &log);
    fresh.setSelectedLot(endings);
    EXPECT_EQ(stored(), "hors-lot");
}

TEST_F(ExercisesBrowserModelTest, TheToolbarFollowsTheCountsOfTheFolderAndOfTheStore) {
    const QUuid solved = store().createFolder("Résolus", std::nullopt).id;
    const QUuid many = store().createFolder("Beaucoup", std::nullopt).id;
    const QUuid empty = store().createFolder("Vide", std::nullopt).id;
    // Names of their own: drill states outlive a test.
    exercise("Compteur un", solved);
    exercise("Compteur deux", solved);
    for (int i = 1; i <= 25; ++i)
        exercise(QStringLiteral("Compteur %1").arg(i), many);
    exercise("Compteur sans solution", many, "*");
    auto model = open();
    model->setSelectedLot(solved);

    ExercisesBrowserModel::ToolbarState bar = model->toolbar();
    // Both exercises here have their solution, so nothing is left to solve, and the tooltip
    // explains the disabled button.
    EXPECT_EQ(bar.solveTitle, "Résoudre (0)");
    EXPECT_FALSE(bar.solveEnabled);
    EXPECT_EQ(bar.solveTooltip, "Tous les exercices de ce lot ont déjà leur solution.");
    EXPECT_EQ(bar.reviewTitle, "Révision à jour");
    EXPECT_FALSE(bar.reviewEnabled);
    EXPECT_EQ(bar.reviewTooltip,
              "Rien n'est à revoir aujourd'hui, tous lots confondus. Entraînez-vous sur un lot "
              "en attendant la prochaine échéance.");
    EXPECT_EQ(bar.trainTitle, "S'entraîner (2)");

    // Created after the first folder was chosen, so it counts only the change to the next one.
    QSignalSpy counts(model.get(), &ExercisesBrowserModel::countsChanged);
    model->setSelectedLot(many);
    bar = model->toolbar();
    EXPECT_EQ(bar.solveTitle, "Résoudre (1)");
    EXPECT_TRUE(bar.solveEnabled);
    // 25 exercises have a solution and one has none, yet the title offers 10: the size of a
    // training session is capped, whereas the two exercises of the first folder were offered in
    // full.
    EXPECT_EQ(bar.trainTitle, "S'entraîner (10)");
    EXPECT_TRUE(bar.trainEnabled);
    EXPECT_EQ(counts.count(), 1);

    model->setSelectedLot(empty);
    EXPECT_EQ(model->toolbar().trainTitle, "S'entraîner (0)");
    EXPECT_FALSE(model->toolbar().trainEnabled);

    // Due counts the whole store, whichever folder is shown; a finished session recounts.
    drill(store().entries().first(), true);
    log.append({QUuid::createUuid(), QDateTime::currentDateTimeUtc(), "Lot", 1, 100, {}});
    EXPECT_EQ(model->toolbar().reviewTitle, "Réviser (1)");
    EXPECT_TRUE(model->toolbar().reviewEnabled);
    EXPECT_EQ(model->toolbar().reviewTooltip,
              "Les exercices échus aujourd'hui, tous lots confondus — les plus fragiles d'abord.");
}

TEST_F(ExercisesBrowserModelTest, ThePreviewSwitchFlipsItsSettingSymbolAndText) {
    auto model = open();
    QSignalSpy changed(model.get(), &ExercisesBrowserModel::previewVisibleChanged);
    EXPECT_TRUE(model->previewVisible());
    EXPECT_EQ(model->toolbar().previewSymbol, "rectangle.righthalf.inset.filled");
    EXPECT_EQ(model->toolbar().previewTooltip, "Masquer l'aperçu");
    model->togglePreview();
    // The fallback passed here is true, so reading false proves that the switch stored its value.
    EXPECT_FALSE(Settings::shared().boolean("exercices.apercuVisible", true));
    EXPECT_EQ(model->toolbar().previewSymbol, "rectangle.righthalf.inset.filled.arrow.right");
    EXPECT_EQ(model->toolbar().previewTooltip, "Afficher l'aperçu");
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(ExercisesBrowserModelTest, TheListPutsManualPositionsFirstThenTitlesByValue) {
    const QUuid lot = store().createFolder("Lot", std::nullopt).id;
    const QUuid sub = store().createFolder("Sous-lot", lot).id;
    // As plain text "Exercice 10" would come before "Exercice 2"; the expected list has them the
    // other way round, with the numbers compared by value. One of them is in the sub-folder, whose
    // exercises are shown along with those of its parent.
    exercise("Exercice 10", lot);
    exercise("Exercice 2", sub);
    const StudyEntry z = exercise("Zèbre", lot);
    const StudyEntry y = exercise("Yak", lot);
    const StudyEntry a = exercise("Alpha", lot);
    exercise("Ailleurs");
    // The first call gives the three exercises positions 0, 1 and 2. The second names only two of
    // them and must leave the third one's position alone.
    store().setStudyOrder({z.id, y.id, a.id});
    store().setStudyOrder({z.id, y.id});
    auto model = open();
    model->setSelectedLot(lot);
    ExerciseListModel rows(*model);
    // Checks the row model against Qt's item model rules and ends the program at the first breach,
    // so a wrong insert or reset signal does not go unnoticed.
    QAbstractItemModelTester tester(&rows, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // Alpha keeps index 2: indexed rows first, then the sub-folder's too, by value.
    EXPECT_EQ(titles(model->shownExercises()),
              QStringList({"Zèbre", "Yak", "Alpha", "Exercice 2", "Exercice 10"}));
    ASSERT_EQ(rows.rowCount(), 5);
    EXPECT_EQ(rows.index(4).data().toString(), "Exercice 10");
    EXPECT_EQ(rows.rowOf(y.id), 1);

    // Only one selected shown exercise is previewed.
    model->setSelection({y.id});
    ASSERT_TRUE(model->previewedExercise());
    EXPECT_EQ(model->previewedExercise()->title, "Yak");
    model->setSelection({y.id, z.id});
    EXPECT_FALSE(model->previewedExercise());
    // Looked up by its file, since the entry was not kept when it was created.
    model->setSelection({store().entryForFile(QDir(store().folder()).filePath("Ailleurs.pgn")).id});
    EXPECT_FALSE(model->previewedExercise()) << "not in the shown folder";
}

TEST_F(ExercisesBrowserModelTest, TheSidebarListsHorsLotOnlyWithUnfiledExercisesThenTheRoots) {
    // B is created before A, so the expected order shows that the roots are sorted by title and
    // not by creation.
    const QUuid b = store().createFolder("B", std::nullopt).id;
    const QUuid a = store().createFolder("A", std::nullopt).id;
    store().createFolder("Dedans", a);
    auto model = open();
    ExerciseFolderListModel folders(*model);
    QAbstractItemModelTester tester(&folders, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // Reads the rows afresh at each call, so the same list model can be compared before and after
    // the store changes.
    const auto places = [&] {
        QList<std::pair<std::optional<QUuid>, QString>> out;
        for (const ExerciseFolderListModel::Row& row : folders.rows())
            out.append({row.lot, row.title});
        return out;
    };
    using Place = std::pair<std::optional<QUuid>, QString>;
    EXPECT_EQ(places(), (QList<Place>{{a, "A"}, {b, "B"}}));
    // Added while the list model exists, so the new first row has to appear without reopening
    // anything.
    exercise("Libre");
    EXPECT_EQ(places(), (QList<Place>{{std::nullopt, "Hors lot"}, {a, "A"}, {b, "B"}}));
    // Row numbers include "Hors lot", which moves B from 1 to 2.
    EXPECT_EQ(folders.rowOf(b), 2);
}

TEST_F(ExercisesBrowserModelTest, ANewExerciseIsCreatedInTheChosenFolderAndOpened) {
    const QUuid lot = store().createFolder("Tactiques", std::nullopt).id;
    auto model = open();
    std::optional<QString> answer;
    int asked = 0;
    // The prompt captures answer by reference, so the test sets what the user types before each
    // call. No value stands for a cancelled prompt.
    model->setTitlePrompt([&] {
        ++asked;
        return answer;
    });
    // No position builder installed: the start position straight away.
    ASSERT_FALSE(PositionBuilderSheet::presenter().installed());

    model->newExercise(nullptr);
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(store().entries().isEmpty()) << "Annuler creates nothing";

    // A blank title is not a cancel: the exercise is created under the default name.
    answer = QStringLiteral("   ");
    model->newExercise(nullptr);
    ASSERT_EQ(store().entries().size(), 1);
    const StudyEntry created = store().entries().first();
    EXPECT_EQ(QFileInfo(created.fileURL).fileName(), "Nouvel exercice.pgn");
    // The new exercise goes into the folder that the model picked when it was opened.
    EXPECT_EQ(created.folderID, lot);
    ASSERT_TRUE(focused());
    EXPECT_EQ(QString::fromStdString(focused()->document().root()->position().fen()),
              "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1");

    // Used as it stands in a path, this title would climb out of the folder. Every file has to lie
    // directly in the store's folder, including those filed in a lot, since a lot is not a
    // directory on disk.
    answer = QStringLiteral("../x");
    model->newExercise(nullptr);
    ASSERT_EQ(store().entries().size(), 2);
    for (const StudyEntry& entry : store().entries())
        EXPECT_EQ(QFileInfo(entry.fileURL).absolutePath(), QFileInfo(store().folder()).absoluteFilePath());

    // With a builder, its applied position is the one asked a title for.
    chess::Position applied = *chess::Position::fromFen(whiteToMove.toStdString());
    // Stands in for the sheet by applying the position at once, so newExercise can be checked
    // right after it returns.
    PositionBuilderSheet::presenter().install(
        [&](const PositionBuilderRequest& request) { request.onApply(applied); });
    answer = QStringLiteral("Mat du couloir");
    model->newExercise(nullptr);
    // Reset because the installed lambda refers to a local of this test, and so that later tests
    // find no builder.
    PositionBuilderSheet::presenter().reset();
    ASSERT_EQ(store().entries().size(), 3);
    EXPECT_EQ(QString::fromStdString(focused()->document().root()->position().fen()), whiteToMove);
}

TEST_F(ExercisesBrowserModelTest, ImportsReportThroughTheStateAndShowTheNewFolder) {
    const QUuid lot = store().createFolder("Déjà là", std::nullopt).id;
    const QString sources = dir.filePath("Mes tactiques");
    QDir().mkpath(sources);
    // One game per file, so the three files give the "3 exercices" of the message.
    for (const char* name : {"a", "b", "c"}) {
        QFile file(QDir(sources).filePath(QString::fromLatin1(name) + ".pgn"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(
            "[Event \"E\"]\n[SetUp \"1\"]\n[FEN \"6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1\"]\n\n1. Ra8# *\n");
    }
    const QString nothing = dir.filePath("Vide");
    QDir().mkpath(nothing);
    std::optional<QString> chosen = sources;
    // Replaces the folder dialog and reads chosen at each call. No value plays a cancelled dialog.
    state.panels().openFolder = [&](const OpenPanelWording&) { return chosen; };
    auto model = open();
    EXPECT_EQ(model->selectedLot(), lot);
    // An import is over once the state holds no progress. This serves both as the condition to
    // wait for and, after a cancel, as a direct check.
    const auto importOver = [&] { return !state.ui().exerciseImportProgress(); };
    model->importFromFolder();
    ASSERT_TRUE(test::waitUntil(importOver));
    const std::optional<QUuid> imported = model->selectedLot();
    EXPECT_NE(imported, lot) << "the imported folder is chosen";
    ASSERT_EQ(model->shownExercises().size(), 3) << "with its exercises listed";
    EXPECT_EQ(state.exercisesStore().folderPath(imported), "Mes tactiques");
    chosen = nothing;
    model->importFromFolder();
    ASSERT_TRUE(test::waitUntil(importOver));
    chosen = std::nullopt;
    model->importFromFolder();
    // Checked without waiting: a cancelled dialog must not start an import at all.
    EXPECT_TRUE(importOver());
    // Three calls leave two messages, because the cancelled one says nothing.
    EXPECT_EQ(messages(), QStringList({"Lot « Mes tactiques » importé — 3 exercices",
                                       "Aucun fichier PGN dans « Vide »"}));
    EXPECT_EQ(model->selectedLot(), imported) << "nothing imported, nothing else chosen";
}

TEST_F(ExercisesBrowserModelTest, AnImportSaysWhatItReadsThenWhatItWrites) {
    const struct {
        ExerciseImportProgress progress;
        QString text;
    } cases[] = {
        {{"Tactiques.pgn", {}, 0, 0}, "Lecture de « Tactiques.pgn »…"},
        {{"Tactiques.pgn", {}, 1, 0}, "Lecture de « Tactiques.pgn »… 1 partie"},
        {{"Tactiques.pgn", {}, 1200, 0}, "Lecture de « Tactiques.pgn »… 1\u202F200 parties"},
        {{"Tactiques.pgn", "Tactiques", 120, 2000}, "Import du lot « Tactiques »… 120 sur 2\u202F000"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExercisesBrowserModel::importingText(c.progress), c.text);
}

TEST_F(ExercisesBrowserModelTest, TheLastSessionRevealsAndReplaysItsMisses) {
    const QUuid lot = store().createFolder("Lot", std::nullopt).id;
    const QUuid sub = store().createFolder("Sous", lot).id;
    const StudyEntry deep = exercise("Profond", sub);
    const StudyEntry loose = exercise("Libre");
    const StudyEntry other = exercise("Autre", lot);
    auto model = open();
    EXPECT_FALSE(model->lastSession());

    // The misses cover the three cases used below: a solution that was shown, an exercise without
    // an id, and a failed one in a sub-folder.
    const ExerciseSessionRecord record{
        QUuid::createUuid(),
        QDateTime::currentDateTimeUtc(),
        "Tactiques",
        10,
        70,
        {{other.id, "Autre", true}, {std::nullopt, "Sans id", false}, {deep.id, "Profond", false}}};
    QSignalSpy changed(model.get(), &ExercisesBrowserModel::lastSessionChanged);
    // Only the log is touched: the model has to notice the new record and signal it.
    log.append(record);
    EXPECT_EQ(changed.count(), 1);
    ASSERT_TRUE(model->lastSession());
    EXPECT_EQ(ExercisesBrowserModel::lastSessionSummary(*model->lastSession()),
              "Dernière séance — Tactiques, 10 exercices, 70 %");
    // A copy with size 1, to check the singular "exercice".
    ExerciseSessionRecord single = record;
    single.size = 1;
    EXPECT_EQ(ExercisesBrowserModel::lastSessionSummary(single),
              "Dernière séance — Tactiques, 1 exercice, 70 %");
    const auto revealed = ExercisesBrowserModel::missChip(record.misses[0]);
    EXPECT_EQ(revealed.symbol, "lightbulb.fill");
    EXPECT_EQ(revealed.tooltip, "Solution montrée — le retrouver dans son lot");
    EXPECT_EQ(ExercisesBrowserModel::missChip(record.misses[2]).symbol, "xmark");
    EXPECT_EQ(ExercisesBrowserModel::missChip(record.misses[2]).tooltip, "Raté — le retrouver dans son lot");

    // A sub-folder's exercise: that sub-folder, the exercise alone selected.
    model->revealMissedExercise(record.misses[2]);
    // "Lot" also lists this exercise, as its parent folder, but the folder that directly holds it
    // is chosen.
    EXPECT_EQ(model->selectedLot(), sub);
    EXPECT_EQ(model->selection(), QSet<QUuid>{deep.id});
    model->revealMissedExercise({loose.id, "Libre", false});
    // An unfiled exercise leads to "Hors lot", which is the empty folder value.
    EXPECT_EQ(model->selectedLot(), std::nullopt);
    EXPECT_EQ(model->selection(), QSet<QUuid>{loose.id});
    // A miss without an id and one whose id is unknown to the store are treated alike: the same
    // toast, and the folder and selection stay as they were.
    model->revealMissedExercise(record.misses[1]);
    model->revealMissedExercise({QUuid::createUuid(), "Effacé", false});
    EXPECT_EQ(toasts, (std::vector<test::RecordedToast>{test::failure("Cet exercice n'existe plus"),
                                                        test::failure("Cet exercice n'existe plus")}));
    EXPECT_EQ(model->selection(), QSet<QUuid>{loose.id}) << "nothing changed";

    // Replayed in the record's order, the ones without an id left out.
    model->replayMisses(record);
    // The replay opens as a training in the focused session, so both pointers are checked before
    // the reference below is taken.
    ASSERT_TRUE(focused() && focused()->training());
    TrainingController& training = *focused()->training();
    EXPECT_EQ(training.title(), "Exercices à revoir");
    EXPECT_EQ(training.mode(), TrainingMode::inOrder);
    ASSERT_TRUE(training.sources());
    QStringList trained;
    for (const auto& source : *training.sources())
        trained << source.title.value_or(QString());
    // "Profond" was created before "Autre", so the order of creation would give the reverse.
    EXPECT_EQ(trained, QStringList({"Autre", "Profond"}));
}

} // namespace
} // namespace corvane
