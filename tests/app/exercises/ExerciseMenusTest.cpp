/*
 * Tests the exercise menus in two steps: first the lists of items, built from plain data without a
 * store, then what the browser model does when an item is performed. The second part works on real
 * files through the exercise fixture, with questions answered from a queue and the save panel
 * replaced by a function. Both parts find items by their French titles, a submenu's child as
 * "parent > child". An item carries its command and the ids it acts on, so the tests can read it
 * before performing it.
 */
#include "app/exercises/ExerciseMenus.h"
#include "ExerciseFixture.h"
#include "app/exercises/ExercisesBrowserModel.h"
#include "core/model/GameDocument.h"
#include "core/session/TrainingController.h"

#include <QFile>

namespace corvane {
namespace {

using ExerciseMenus::Command;
using ExerciseMenus::Item;

// An entry with only an id and a title, enough to build a menu; there is no file behind it.
StudyEntry entry(const QString& title) {
    StudyEntry made;
    made.id = QUuid::createUuid();
    made.title = title;
    return made;
}

// "—" for a divider, "Classer dans > …" for the submenu's items.
QStringList titles(const QList<Item>& items) {
    QStringList out;
    for (const Item& item : items) {
        if (item.kind == Item::Kind::divider)
            out << "—";
        else if (item.kind == Item::Kind::submenu)
            for (const Item& child : item.children)
                out << item.title + " > " + child.title;
        else
            out << item.title;
    }
    return out;
}

// Looks at the top level only, not inside submenus. The pointer leads into the list passed in, so
// it is valid only while that list lives: a temporary menu lasts until the end of the full
// expression.
const Item* find(const QList<Item>& items, const QString& title) {
    for (const Item& item : items)
        if (item.title == title)
            return &item;
    return nullptr;
}

TEST(ExerciseMenus, TheClickedRowOrTheSelectionGivesTheMenu) {
    const QList<StudyEntry> shown{entry("A"), entry("B"), entry("C"), entry("D"), entry("E")};
    const QList<StudyFolder> roots{{QUuid::createUuid(), "Tactiques", std::nullopt, 0},
                                   {QUuid::createUuid(), "Finales", std::nullopt, 1}};
    // A, C and D, with a gap at B, so that the order of the list and the membership in the set can
    // be told apart.
    const QSet<QUuid> threeSelected{shown[0].id, shown[2].id, shown[3].id};
    QStringList reads;
    // Builds a menu with a stand-alone solution check that notes each title it is asked about.
    // Those notes show which exercises the menu had to read.
    const auto menu = [&](const QSet<QUuid>& ids, bool solution = false, bool solving = false) {
        return ExerciseMenus::rowMenu({.ids = ids,
                                       .shown = shown,
                                       .hasSolution =
                                           [&, solution](const StudyEntry& e) {
                                               reads << e.title;
                                               return solution;
                                           },
                                       .rootFolders = roots,
                                       .solving = solving});
    };

    // An unselected row beside three selected ones: that row alone, its own section first.
    const QSet<QUuid> lone = ExerciseMenus::menuIDs(shown[4].id, threeSelected);
    EXPECT_EQ(lone, QSet<QUuid>{shown[4].id});
    const QList<Item> own = menu(lone);
    EXPECT_EQ(titles(own),
              QStringList({"Ouvrir sur l'échiquier", "Résoudre avec le moteur", "—", "Renommer", "Thème…",
                           "Exporter cet exercice…", "Classer dans > Aucun lot", "Classer dans > Tactiques",
                           "Classer dans > Finales", "Créer un paquet…", "—", "Supprimer"}));
    EXPECT_EQ(reads, QStringList{"E"}) << "the lone exercise is read as the menu opens";
    EXPECT_EQ(find(own, "Supprimer")->ids, QList<QUuid>{shown[4].id});
    EXPECT_TRUE(find(own, "Supprimer")->destructive);
    // The second item depends on the solution: without one it offers the engine, with one it
    // offers training from here.
    EXPECT_EQ(titles(menu(lone, true))[1], "S'entraîner à partir d'ici");
    EXPECT_TRUE(find(menu(lone), "Résoudre avec le moteur")->enabled);
    // While a solving run is under way the engine item remains in the menu but is disabled.
    EXPECT_FALSE(find(menu(lone, false, true), "Résoudre avec le moteur")->enabled) << "a run is going";

    // One of the three selected: the selection, no single-row section, read nothing.
    reads.clear();
    // C belongs to the selection, so a click on it means all three. Reading each file's solution
    // would be wasted work here, since the training and engine items belong to a single row.
    const QSet<QUuid> set = ExerciseMenus::menuIDs(shown[2].id, threeSelected);
    EXPECT_EQ(set, threeSelected);
    const QList<Item> many = menu(set);
    EXPECT_EQ(titles(many),
              QStringList({"Classer dans > Aucun lot", "Classer dans > Tactiques", "Classer dans > Finales",
                           "Exporter la sélection (3)…", "Créer un paquet…", "—", "Supprimer"}));
    EXPECT_TRUE(reads.isEmpty());
    // Exports and packs take the shown exercises in list order.
    const QList<QUuid> inOrder{shown[0].id, shown[2].id, shown[3].id};
    EXPECT_EQ(find(many, "Exporter la sélection (3)…")->ids, inOrder);
    EXPECT_EQ(find(many, "Créer un paquet…")->ids, inOrder);
    const Item& file = many.first();
    ASSERT_EQ(file.children.size(), 3);
    // "Aucun lot" carries no folder id; an empty value in a move means taking the exercises out of
    // their folder.
    EXPECT_EQ(file.children[0].lot, std::nullopt);
    EXPECT_EQ(file.children[2].lot, roots[1].id);
    EXPECT_EQ(file.children[2].command, Command::moveTo);
    // Compared as a set, since the order of the ids makes no difference to a move, unlike an
    // export.
    EXPECT_EQ(QSet<QUuid>(file.children[2].ids.cbegin(), file.children[2].ids.cend()), threeSelected);

    // Off the rows: nothing. An id no longer shown: no own section, nothing to export; moves keep it.
    EXPECT_TRUE(ExerciseMenus::menuIDs(std::nullopt, threeSelected).isEmpty());
    EXPECT_TRUE(menu({}).isEmpty());
    const QUuid stranger = QUuid::createUuid();
    // An id that is not among the shown exercises has no entry to read. Packs are built from shown
    // entries and come out empty, while a move needs only the id and keeps it.
    const QList<Item> gone = menu({stranger});
    EXPECT_EQ(titles(gone).first(), "Classer dans > Aucun lot");
    EXPECT_TRUE(find(gone, "Créer un paquet…")->ids.isEmpty());
    EXPECT_EQ(gone.first().children.first().ids, QList<QUuid>{stranger});

    // The selection bar's variant empties the selection after its move.
    const QList<Item> bar = ExerciseMenus::folderItems(roots, {shown[0].id}, Command::moveSelectionTo);
    EXPECT_EQ(titles(bar), QStringList({"Aucun lot", "Tactiques", "Finales"}));
    EXPECT_EQ(bar[1].command, Command::moveSelectionTo);
}

// Opens a browser model on one folder and performs menu items on it. Questions are recorded in
// asked and answered from the front of answers, so a test must queue its answer before it performs
// the item.
class ExerciseMenuActionsTest : public test::ExerciseFixture {
  protected:
    void SetUp() override {
        // The base has to run first: the folders below are created in the store of the state it
        // sets up.
        ExerciseFixture::SetUp();
        lot = store().createFolder("Tactiques", std::nullopt).id;
        other = store().createFolder("Finales", std::nullopt).id;
    }
    std::unique_ptr<ExercisesBrowserModel> open() {
        auto made = std::make_unique<ExercisesBrowserModel>(state, &log);
        made->browserDidAppear();
        // The lists are then limited to this folder, so an exercise moved elsewhere leaves them.
        made->setSelectedLot(lot);
        made->setAlertRunner([this](const AlertRequest& request) {
            asked.push_back(request);
            // Each question uses up one queued answer; with none left, a default answer is given.
            AlertAnswer answer = answers.empty() ? AlertAnswer{} : answers.front();
            if (!answers.empty())
                answers.erase(answers.begin());
            return answer;
        });
        return made;
    }
    // Returns a copy, so an item picked from a temporary menu outlives it. A wrong title fails the
    // test and gives an empty item instead of a null to dereference.
    static Item pick(const QList<Item>& items, const QString& title) {
        for (const Item& item : items) {
            if (item.title == title)
                return item;
            for (const Item& child : item.children)
                if (item.title + " > " + child.title == title)
                    return child;
        }
        ADD_FAILURE() << "no item " << title.toStdString();
        return {};
    }
    // Null when no session has the focus, and also when the focused session is not a training.
    TrainingController* training() {
        GameSession* session = state.sessionsStore().focusedSession();
        return session ? session->training().get() : nullptr;
    }
    // The titles in training order; empty when nothing is being trained.
    QStringList trained() {
        QStringList out;
        if (training() && training()->sources())
            for (const auto& source : *training()->sources())
                out << source.title.value_or(QString());
        return out;
    }

    QUuid lot;
    QUuid other;
    std::vector<AlertRequest> asked;
    std::vector<AlertAnswer> answers;
};

TEST_F(ExerciseMenuActionsTest, DeletionAsksFirstAndNamesWhatGoes) {
    const StudyEntry a = exercise("Effacer A", lot);
    const StudyEntry b = exercise("Effacer B", lot);
    const StudyEntry c = exercise("Effacer C", lot);
    const StudyEntry d = exercise("Effacer D", lot);
    auto model = open();
    model->setSelection({a.id, b.id, c.id});

    // The menu of the unselected row: it alone becomes the selection, and is named.
    answers = {{1, {}}};
    model->perform(pick(model->rowMenu({d.id}), "Supprimer"));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].objectName, "corvane.exercises.deleteExercises");
    EXPECT_EQ(asked[0].message, "Supprimer « Effacer D » ?");
    EXPECT_EQ(asked[0].informativeText,
              "Leurs fichiers et leur progression sont effacés. C'est irréversible.");
    EXPECT_EQ(asked[0].buttons, QStringList({"Supprimer", "Annuler"}));
    EXPECT_TRUE(asked[0].warning);
    EXPECT_FALSE(asked[0].field);
    // The three exercises selected before have been replaced by the clicked one, even though the
    // deletion was then cancelled.
    EXPECT_EQ(model->selection(), QSet<QUuid>{d.id}) << "Annuler keeps it";
    EXPECT_EQ(model->shownExercises().size(), 4);

    model->setSelection({a.id, b.id, c.id});
    answers = {{0, {}}};
    // With several exercises the question gives their number instead of a title.
    model->perform(pick(model->rowMenu(model->selection()), "Supprimer"));
    EXPECT_EQ(asked[1].message, "Supprimer 3 exercices ?");
    EXPECT_TRUE(model->selection().isEmpty());
    ASSERT_EQ(model->shownExercises().size(), 1);
    EXPECT_EQ(model->shownExercises().first().id, d.id);
    // Deleting goes down to the PGN file; the row does not just leave the list.
    EXPECT_FALSE(QFile::exists(a.fileURL));
    EXPECT_EQ(messages(), QStringList{"3 exercices supprimés"});

    // Nothing shown selected: no question.
    model->setSelection({a.id});
    model->confirmDeleteSelection();
    EXPECT_EQ(asked.size(), 2u);
}

TEST_F(ExerciseMenuActionsTest, TheThemeAlertShowsSavesAndRemovesTheTheme) {
    const StudyEntry fork = exercise("Thème", lot, "1. Ra8# *", whiteToMove, "[Theme \"fourchette\"]\n");
    auto model = open();
    // The text is edited but the answer is "Annuler", so the typed theme must be dropped.
    answers = {{1, "clouage"}};
    model->perform(pick(model->rowMenu({fork.id}), "Thème…"));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].objectName, "corvane.exercises.themeAlert");
    EXPECT_EQ(asked[0].message, "Thème de l'exercice");
    EXPECT_EQ(asked[0].informativeText,
              "Ce que l'exercice fait travailler : fourchette, clouage, sacrifice, mat "
              "en 3… Laisse vide pour retirer le thème.");
    EXPECT_EQ(asked[0].buttons, QStringList({"Enregistrer", "Annuler"}));
    ASSERT_TRUE(asked[0].field);
    EXPECT_EQ(asked[0].field->text, "fourchette");
    EXPECT_EQ(asked[0].field->placeholder, "ex. fourchette");
    EXPECT_EQ(asked[0].field->size, QSize(320, 22));
    EXPECT_EQ(model->rowFacts(fork.id).theme, "fourchette") << "Annuler keeps it";

    // Button 0 saves, and the spaces around the word are trimmed.
    answers = {{0, "  sacrifice "}};
    model->askExerciseTheme(fork);
    EXPECT_EQ(model->rowFacts(fork.id).theme, "sacrifice");
    // An empty text removes the theme altogether: the row shows an empty one and the state reports
    // no value.
    answers = {{0, ""}};
    model->askExerciseTheme(fork);
    EXPECT_EQ(model->rowFacts(fork.id).theme, "") << "no capsule left";
    EXPECT_EQ(state.exerciseTheme(fork), std::nullopt);
}

TEST_F(ExerciseMenuActionsTest, FilingFromTheMenuKeepsTheSelectionFromTheBarEmptiesIt) {
    const StudyEntry a = exercise("Classer A", lot);
    const StudyEntry b = exercise("Classer B", lot);
    const StudyEntry c = exercise("Classer C", lot);
    auto model = open();
    model->setSelection({a.id, b.id});
    // The menu was opened on an unselected row, so only that exercise moves and the selection of
    // the two others survives.
    model->perform(pick(model->rowMenu({c.id}), "Classer dans > Finales"));
    EXPECT_EQ(model->selection(), (QSet<QUuid>{a.id, b.id}));
    EXPECT_EQ(model->shownExercises().size(), 2) << "the filed exercise leaves the list";

    // The bar acts on the selection itself. Its exercises leave the shown folder, so the selection
    // is emptied with the move.
    const QList<Item> bar = model->selectionFolderMenu();
    model->perform(pick(bar, "Aucun lot"));
    EXPECT_TRUE(model->selection().isEmpty());
    EXPECT_TRUE(model->shownExercises().isEmpty());
    // Both went to "Aucun lot"; the third exercise is filed in the other folder and does not
    // count.
    EXPECT_EQ(model->unfiledExerciseCount(), 2);
}

TEST_F(ExerciseMenuActionsTest, DoubleClickTrainsFromASolvedExerciseAndOpensTheOthers) {
    QList<StudyEntry> solved;
    for (int i = 1; i <= 12; ++i)
        solved << exercise(QStringLiteral("Série %1").arg(i), lot);
    // "*" alone means no solution, so double-clicking it opens the exercise instead of training.
    const StudyEntry bare = exercise("Série sans", lot, "*");
    auto model = open();

    // From the second: the next ten in list order, the one without a solution passed over.
    model->rowPrimaryAction({solved[1].id});
    ASSERT_TRUE(training());
    EXPECT_EQ(training()->title(), "Tactiques");
    EXPECT_EQ(training()->mode(), TrainingMode::inOrder);
    QStringList expected;
    // Ten exercises, 2 to 11, so the twelfth is left out. The list follows the numbers: plain text
    // order would put "Série 10" before "Série 2".
    for (int i = 2; i <= 11; ++i)
        expected << QStringLiteral("Série %1").arg(i);
    EXPECT_EQ(trained(), expected);
    // Closed between the steps, so that the next check cannot read the previous training.
    state.closeAllSessions();

    // The last one from the menu trains it alone.
    model->perform(pick(model->rowMenu({solved.last().id}), "S'entraîner à partir d'ici"));
    EXPECT_EQ(trained(), QStringList{"Série 12"});
    state.closeAllSessions();

    model->rowPrimaryAction({bare.id});
    ASSERT_TRUE(state.sessionsStore().focusedSession());
    // There is a session, but it has no training attached: the exercise is open as an ordinary
    // game.
    EXPECT_FALSE(training());
    EXPECT_EQ(state.sessionsStore().focusedSession()->document().title(), "Série sans");
    state.closeAllSessions();

    // Unreadable: opening says why. An id not shown does nothing.
    QFile::remove(bare.fileURL);
    model->rowPrimaryAction({bare.id});
    EXPECT_FALSE(state.sessionsStore().focusedSession());
    ASSERT_FALSE(messages().isEmpty());
    EXPECT_TRUE(messages().last().startsWith("Ouverture impossible : "))
        << messages().join(" | ").toStdString();
    model->rowPrimaryAction({QUuid::createUuid()});
    model->rowPrimaryAction({});
    EXPECT_FALSE(state.sessionsStore().focusedSession());
}

TEST_F(ExerciseMenuActionsTest, ExportsTakeTheShownExercisesInListOrder) {
    // B is written before A on purpose: the export has to follow the list, where A comes first,
    // and not the order of creation or of the ids.
    const StudyEntry b = exercise("Export B", lot);
    const StudyEntry a = exercise("Export A", lot);
    auto model = open();
    QStringList panels;
    const QString target = dir.filePath("export.pgn");
    // Replaces the save panel: it notes the title and returns the same path each time, so no
    // window opens and each export overwrites the last.
    state.panels().save = [&](const QString& title, const QString&, const QString&) {
        panels << title;
        return std::optional(target);
    };
    // Gives an empty text when the file cannot be opened, so a missing export fails the
    // comparisons instead of crashing.
    const auto written = [&] {
        QFile file(target);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    };

    // The title counts the three ids selected, although the unknown one has no exercise to write.
    model->perform(pick(model->rowMenu({b.id, a.id, QUuid::createUuid()}), "Exporter la sélection (3)…"));
    const QString both = written();
    EXPECT_LT(both.indexOf("Export A"), both.indexOf("Export B"));
    EXPECT_GE(both.indexOf("Export B"), 0);

    model->perform(pick(model->rowMenu({b.id}), "Exporter cet exercice…"));
    EXPECT_FALSE(written().contains("Export A"));
    EXPECT_EQ(panels, QStringList({"Exporter les exercices au format PGN", "Exporter l'exercice"}));

    // Nothing shown among the ids: no export, no pack, nothing said.
    const std::size_t said = toasts.size();
    const QList<Item> strangers = model->rowMenu({QUuid::createUuid(), QUuid::createUuid()});
    // The item still counts two ids, but neither is shown, so the model stops before it asks where
    // to save.
    model->perform(pick(strangers, "Exporter la sélection (2)…"));
    model->perform(pick(strangers, "Créer un paquet…"));
    EXPECT_EQ(panels.size(), 2);
    EXPECT_EQ(toasts.size(), said);
}

} // namespace
} // namespace corvane
