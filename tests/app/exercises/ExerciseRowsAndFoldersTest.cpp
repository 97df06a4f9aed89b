/*
 * Checks the models behind the exercise browser without a window: rows, folders, questions and
 * preview are driven by direct calls, and the effects are read back from the store. A test usually
 * fills the store, calls open() for a browser model, then builds the row or folder list model on
 * top of it. Those list models share the browser model's selection and shown folder, so a change
 * made through one is visible through the others. Questions to the user go through answer(), which
 * must be called before the prompt it is meant for.
 */
#include "ExerciseFixture.h"
#include "app/exercises/ExerciseFolderListModel.h"
#include "app/exercises/ExerciseListModel.h"
#include "app/exercises/ExercisesBrowserModel.h"

#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QMimeData>
#include <QSignalSpy>

namespace corvane {
namespace {

class ExerciseRowsAndFoldersTest : public test::ExerciseFixture {
  protected:
    // Reports the browser as shown, since there is no window here to do so. List models built on
    // the result are declared after it in the tests, so they are destroyed first.
    std::unique_ptr<ExercisesBrowserModel> open() {
        auto model = std::make_unique<ExercisesBrowserModel>(state, &log);
        model->browserDidAppear();
        return model;
    }
    // The form in which a drag carries an id: upper case, without braces. The payload comparisons
    // rely on it.
    static QString text(const QUuid& id) { return id.toString(QUuid::WithoutBraces).toUpper(); }
    QList<QUuid> shownIDs(const ExercisesBrowserModel& model) {
        QList<QUuid> ids;
        for (const StudyEntry& entry : model.shownExercises())
            ids << entry.id;
        return ids;
    }
    // Answers every question with that button and text, recording the questions.
    void answer(ExercisesBrowserModel& model, int button, const QString& typed = {}) {
        // The button is an index into the request's button list, 0 being the first. The runner
        // stays in place until the next call replaces it, and returns at once, so a prompt is
        // finished when its call returns.
        model.setAlertRunner([this, button, typed](const ExercisesBrowserModel::AlertRequest& request) {
            asked << request;
            return ExercisesBrowserModel::AlertAnswer{button, typed};
        });
    }
    // Grows across prompts, so tests read the last entry or clear the list before counting.
    QList<ExercisesBrowserModel::AlertRequest> asked;
};

TEST_F(ExerciseRowsAndFoldersTest, RowsShowDrillStateThemeAndMissingSolution) {
    const StudyEntry never = exercise("Jamais");
    const StudyEntry fresh =
        exercise("A jour", std::nullopt, "1. Ra8# *", whiteToMove, "[Theme \"Mat du couloir\"]\n");
    // This theme is made of spaces; its row must show an empty one.
    const StudyEntry due = exercise("Echu", std::nullopt, "1. Ra8# *", whiteToMove, "[Theme \"   \"]\n");
    const StudyEntry empty = exercise("Vide", std::nullopt, "*");
    const StudyEntry broken = exercise("Casse");
    // The file is overwritten behind the store's back and then reloaded. The row must survive
    // unreadable content and show neither theme nor solution.
    QFile file(broken.fileURL);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("pas du PGN [[[");
    file.close();
    store().reload();
    // The flag decides the state expected below: false leaves the exercise up to date, true makes
    // it due again. One that was not drilled counts as never drilled.
    drill(fresh, false);
    drill(due, true);
    auto model = open();
    ExerciseListModel rows(*model);
    // Checks the model against Qt's item model rules as it changes and aborts at the first breach.
    QAbstractItemModelTester tester(&rows, QAbstractItemModelTester::FailureReportingMode::Fatal);
    struct Case {
        StudyEntry entry;
        ExerciseRows::Drill drill;
        QString theme;
        bool hasSolution;
    };
    for (const Case& c :
         {Case{never, ExerciseRows::Drill::never, "", true},
          Case{fresh, ExerciseRows::Drill::upToDate, "Mat du couloir", true},
          Case{due, ExerciseRows::Drill::due, "", true}, Case{empty, ExerciseRows::Drill::never, "", false},
          Case{broken, ExerciseRows::Drill::never, "", false}}) {
        // Rows are found by id, because their order in the list need not follow the order of
        // creation.
        const QModelIndex index = rows.index(rows.rowOf(c.entry.id));
        EXPECT_EQ(ExerciseRows::Drill(index.data(ExerciseListModel::drillRole).toInt()), c.drill)
            << c.entry.title.toStdString();
        EXPECT_EQ(index.data(ExerciseListModel::themeRole).toString(), c.theme)
            << c.entry.title.toStdString();
        EXPECT_EQ(index.data(ExerciseListModel::hasSolutionRole).toBool(), c.hasSolution)
            << c.entry.title.toStdString();
    }
}

TEST_F(ExerciseRowsAndFoldersTest, RenamesAndReordersGoToTheStore) {
    const QUuid lot = store().createFolder("Lot", std::nullopt).id;
    for (const char* title : {"A", "B", "C", "D", "E"})
        exercise(title, lot);
    auto model = open();
    model->setSelectedLot(lot);
    ExerciseListModel rows(*model);
    const QList<QUuid> before = shownIDs(*model);
    model->setSelection({before[1]});
    // Surrounding spaces are trimmed before the title is stored, so a title of spaces comes out
    // empty and is refused.
    rows.setData(rows.index(1), "  Bis  ");
    EXPECT_EQ(rows.index(1).data().toString(), "Bis");
    EXPECT_EQ(model->selection(), QSet<QUuid>{before[1]}) << "a rename keeps the selection";
    rows.setData(rows.index(1), "   ");
    EXPECT_EQ(rows.index(1).data().toString(), "Bis") << "a blank title renames nothing";

    // The third row dragged to the top: the five ids in the new order, indexes 0…4. A rename
    // gives a new file name, hence a new id: the list is read again.
    const QList<QUuid> listed = shownIDs(*model);
    auto* payload = rows.mimeData({rows.index(2)});
    EXPECT_EQ(payload->text(), text(listed[2]));
    // False although the move is done: a Qt view that is told true treats the drop as an accepted
    // move and removes the source rows itself.
    EXPECT_FALSE(rows.dropMimeData(payload, Qt::MoveAction, 0, 0, {}));
    // The caller owns the object that mimeData returns.
    delete payload;
    const QList<QUuid> after = shownIDs(*model);
    // Row 2 goes in before row 0, so the old positions 0 1 2 3 4 become 2 0 1 3 4.
    EXPECT_EQ(after, (QList<QUuid>{listed[2], listed[0], listed[1], listed[3], listed[4]}));
    // The whole list is numbered without gaps, not just the row that moved.
    for (int i = 0; i < after.size(); ++i)
        EXPECT_EQ(store().indexCache().value(after[i]).sortIndex, i);
    // A folder added later lists after them.
    exercise("0 premier par le titre", lot);
    // By title this one would come first; it lands last because the five others were given places
    // by the drop.
    EXPECT_EQ(model->shownExercises().last().title, "0 premier par le titre");
}

TEST_F(ExerciseRowsAndFoldersTest, TheSidebarCountsUpToDateExercisesOfEachTree) {
    const QUuid twelve = store().createFolder("A Douze", std::nullopt).id;
    const QUuid sub = store().createFolder("Sous", twelve).id;
    const QUuid full = store().createFolder("B Plein", std::nullopt).id;
    store().createFolder("C Vide", std::nullopt);
    QList<StudyEntry> dozen;
    for (int i = 1; i <= 12; ++i)
        dozen << exercise(QStringLiteral("Ex %1").arg(i), i <= 2 ? sub : twelve);
    drill(dozen[0], false); // in the sub-folder
    drill(dozen[5], false);
    drill(dozen[6], false);
    // Drilled but due, so it adds nothing to the count. Three of twelve are up to date: "3/12", a
    // progress of 0.25.
    drill(dozen[7], true);
    for (const char* title : {"P1", "P2"})
        drill(exercise(title, full), false);
    auto model = open();
    ExerciseFolderListModel folders(*model);
    QAbstractItemModelTester tester(&folders, QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_EQ(folders.rowCount(), 3) << "no unfiled exercise, no Hors lot";
    EXPECT_EQ(folders.index(0).data(ExerciseFolderListModel::countTextRole).toString(), "3/12");
    EXPECT_DOUBLE_EQ(folders.index(0).data(ExerciseFolderListModel::progressRole).toDouble(), 0.25);
    EXPECT_EQ(folders.index(1).data(ExerciseFolderListModel::countTextRole).toString(), "2/2");
    EXPECT_EQ(folders.index(2).data(ExerciseFolderListModel::countTextRole).toString(), "0/0");
    // With no exercise there is no ratio to compute, so the value is absent instead of zero.
    EXPECT_FALSE(folders.index(2).data(ExerciseFolderListModel::progressRole).isValid());
    // An answer recorded by a session running elsewhere counts at once, not when the store next changes.
    drill(dozen[10], false);
    // One more answer takes the count from 3 to 4; the update may come through the event loop,
    // hence the wait.
    EXPECT_TRUE(test::waitUntil(
        [&] { return folders.index(0).data(ExerciseFolderListModel::countTextRole).toString() == "4/12"; }));
    exercise("Libre");
    // The first unfiled exercise adds a row at the top and moves the folders down by one. That row
    // shows a plain number and no progress.
    ASSERT_EQ(folders.rowCount(), 4);
    EXPECT_EQ(folders.index(0).data().toString(), "Hors lot");
    EXPECT_EQ(folders.index(0).data(ExerciseFolderListModel::countTextRole).toString(), "1");
    EXPECT_FALSE(folders.index(0).data(ExerciseFolderListModel::progressRole).isValid());
}

TEST_F(ExerciseRowsAndFoldersTest, DropsMoveTheNamedExercisesAndFoldersReorder) {
    const QUuid a = store().createFolder("A", std::nullopt).id;
    const QUuid b = store().createFolder("B", std::nullopt).id;
    const StudyEntry one = exercise("Un"), two = exercise("Deux"), three = exercise("Trois");
    exercise("Reste");
    auto model = open();
    model->setSelectedLot(std::nullopt);
    ExerciseFolderListModel folders(*model);
    ExerciseListModel rows(*model);
    model->setSelection({one.id, two.id, three.id});
    // One row is handed over, but it belongs to the selection, so the payload lists the three
    // selected ids, one per line.
    auto* dragged = rows.mimeData({rows.index(rows.rowOf(two.id))});
    EXPECT_EQ(dragged->text().split(u'\n').size(), 3);

    // Onto folder B's row: all three move and the selection empties.
    const int rowB = folders.rowOf(b);
    // Row and column -1 with a valid parent is how Qt describes a drop onto an item, as opposed to
    // between two.
    EXPECT_TRUE(folders.canDropMimeData(dragged, Qt::MoveAction, -1, -1, folders.index(rowB)));
    folders.dropMimeData(dragged, Qt::MoveAction, -1, -1, folders.index(rowB));
    delete dragged;
    EXPECT_EQ(state.exercisesInFolder(b).size(), 3u);
    EXPECT_TRUE(model->selection().isEmpty());

    // Text that is no id is refused; an id of no exercise moves nothing.
    QMimeData words;
    words.setText("Fourchette en f7");
    EXPECT_FALSE(folders.canDropMimeData(&words, Qt::MoveAction, -1, -1, folders.index(folders.rowOf(a))));
    EXPECT_FALSE(model->dropExercises("Fourchette en f7", a));
    const QUuid stranger = QUuid::createUuid();
    model->setSelection({one.id});
    // True says that the text could be read as an id, not that something moved. The selection is
    // emptied here as well.
    EXPECT_TRUE(model->dropExercises(text(stranger), a));
    EXPECT_TRUE(state.exercisesInFolder(a).empty());
    EXPECT_FALSE(store().indexCache().contains(stranger)) << "no stranger filed in the index";
    EXPECT_TRUE(model->selection().isEmpty());

    // Root folders dragged: B before A; a folder made later comes after them.
    model->reorderRootFolders({1}, 0);
    const QUuid later = store().createFolder("0 Nouveau", std::nullopt).id;
    QList<QUuid> roots;
    for (const StudyFolder& folder : store().childFolders(std::nullopt))
        roots << folder.id;
    EXPECT_EQ(roots, (QList<QUuid>{b, a, later}));
}

TEST_F(ExerciseRowsAndFoldersTest, FoldersAreCreatedRenamedAndDeletedThroughTheirQuestions) {
    auto model = open();
    // Button 0 confirms, so it is the blank name that stops the creation, not a cancelled
    // question.
    answer(*model, 0, "   ");
    model->promptNewFolder();
    EXPECT_TRUE(store().studyFolders().isEmpty()) << "a blank name creates nothing";
    answer(*model, 0, " Tactiques ");
    model->promptNewFolder();
    ASSERT_EQ(store().studyFolders().size(), 1);
    const QUuid tactics = store().studyFolders().first().id;
    EXPECT_EQ(store().studyFolders().first().name, "Tactiques");
    EXPECT_EQ(asked.last().message, "Nouveau lot d'exercices");
    EXPECT_EQ(asked.last().field->placeholder, "Tactiques — août");

    answer(*model, 0, "Finales");
    model->promptRenameFolder(tactics);
    EXPECT_EQ(asked.last().field->text, "Tactiques");
    // The id taken before the rename still finds the folder, so a folder keeps its id where an
    // exercise does not.
    EXPECT_EQ(store().folderName(tactics), "Finales");

    // An empty folder goes without asking; the shown one is replaced by the first root.
    const QUuid empty = store().createFolder("Vide", std::nullopt).id;
    model->setSelectedLot(empty);
    asked.clear();
    model->promptDeleteFolder(empty);
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_EQ(model->selectedLot(), tactics);

    // With exercises: three buttons; "Ne supprimer que le lot" leaves them under "Hors lot".
    exercise("Un", tactics);
    exercise("Deux", tactics);
    // Index 1 is the middle button, which removes the folder and spares its exercises.
    answer(*model, 1);
    model->promptDeleteFolder(tactics);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].message, "Supprimer le lot « Finales » ?");
    EXPECT_EQ(asked[0].informativeText,
              "Il contient 2 exercices. Les supprimer efface leurs fichiers et leur "
              "progression — c'est irréversible.");
    EXPECT_EQ(asked[0].buttons,
              QStringList({"Supprimer le lot et ses exercices", "Ne supprimer que le lot", "Annuler"}));
    EXPECT_TRUE(store().studyFolders().isEmpty());
    EXPECT_EQ(state.exercisesInFolder(std::nullopt).size(), 2u);
    // No root folder is left to show, so the browser falls back to the unfiled exercises.
    EXPECT_EQ(model->selectedLot(), std::nullopt);

    // The first button deletes the exercises too.
    const QUuid doomed = store().createFolder("Condamné", std::nullopt).id;
    // One of the two unfiled exercises goes into the folder, so deleting the folder with its
    // content leaves one entry.
    state.moveExercises({store().entries().first().id}, doomed);
    answer(*model, 0);
    model->promptDeleteFolder(doomed);
    EXPECT_EQ(store().entries().size(), 1);

    // Export and pack of an empty folder say so.
    const QUuid bare = store().createFolder("Nu", std::nullopt).id;
    model->exportFolder(bare);
    model->packFolder(bare);
    // Earlier steps may have left messages of their own, so just the last two are compared.
    EXPECT_EQ(messages().mid(messages().size() - 2),
              QStringList({"Ce lot ne contient aucun exercice", "Ce lot ne contient aucun exercice"}));
}

TEST_F(ExerciseRowsAndFoldersTest, ThePreviewReadsOnceAndKeepsTheLastExercise) {
    const StudyEntry black = exercise("Noirs", std::nullopt, "1... Ra1# *", blackToMove);
    const StudyEntry white = exercise("Blancs");
    auto model = open();
    // Connected before the load, so the signal cannot be missed. The load finishes through the
    // event loop, and the preview is checked after the wait.
    QSignalSpy changed(model.get(), &ExercisesBrowserModel::previewChanged);
    model->setSelection({black.id});
    model->loadPreview();
    ASSERT_TRUE(changed.wait());
    ASSERT_TRUE(model->preview());
    EXPECT_EQ(model->preview()->id, black.id);
    EXPECT_TRUE(model->boardFlipped(model->preview()->position)) << "Black to move, Black at the bottom";
    // The toggle is saved in the settings and reverses the natural side: Black to move gives a
    // flipped board, and reversing that gives an unflipped one. It reads no file, so the count
    // stays at 1.
    model->togglePreviewFlipped();
    EXPECT_TRUE(Settings::shared().boolean("exercices.apercuRetourne", false));
    EXPECT_FALSE(model->boardFlipped(model->preview()->position));
    EXPECT_EQ(model->previewReads(), 1);

    // Two rows: no preview; the last one again: nothing read.
    model->setSelection({black.id, white.id});
    model->loadPreview();
    // The preview is hidden, but what was read is kept, which is why selecting the same exercise
    // again costs no second read.
    EXPECT_FALSE(model->previewedExercise());
    model->setSelection({black.id});
    model->loadPreview();
    EXPECT_EQ(model->previewReads(), 1);

    // A quick change reads only the exercise still selected.
    model->setSelection({white.id});
    model->loadPreview();
    model->setSelection({black.id});
    model->loadPreview();
    QCoreApplication::processEvents();
    EXPECT_EQ(model->previewReads(), 1);
    EXPECT_EQ(model->preview()->id, black.id);
}

} // namespace
} // namespace corvane
