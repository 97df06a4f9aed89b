/*
 * Drives the exercise browser with mouse and key events and checks what its row menu, selection
 * bar, toolbar and alerts do to the store and the open sessions. A menu or modal alert can hold up
 * the call that opens it, so the tests arm their answer first, with onAlert or a single-shot
 * timer, and trigger the action afterwards. Results that arrive through the event loop are awaited
 * with waitUntil before they are compared. A call to rightClick leaves the button down and must be
 * followed by release once the menu has closed.
 */
#include "ExerciseFixture.h"
#include "app/browser/frame/BatchActionsBar.h"
#include "app/exercises/ExercisesBrowserView.h"
#include "app/exercises/ExercisesToolbar.h"
#include "app/look/AppTooltip.h"
#include "app/look/Appearance.h"
#include "app/look/Palette.h"
#include "core/gameanalysis/AnalysisCoordinating.h"
#include "core/session/TrainingController.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace corvane {
namespace {

// The macro has to expand to a string literal, because it is joined to the suffix at compile time.
const QString shots = QStringLiteral(CORVANE_BINARY_DIR "/screenshots");

// Accepts the calls of the engine interface and drops their callbacks, so code waiting for an
// answer from it would wait forever. The toolbar test gets its outcomes from its own solve
// function instead, and needs this class just to have a coordinator to pass along.
class NoEngine : public AnalysisCoordinating {
  public:
    void ensureEngineStarted(std::function<void()>) override {}
    void startLiveAnalysis(const chess::Position&, int, std::optional<int>, std::optional<QStringList>,
                           LiveUpdate, std::function<void(bool)>) override {}
    void stopEnrichment(std::function<void()>) override {}
    void stopLiveAnalysis() override {}
    void analyzeGame(const chess::GameRecord&, bool, GameAnalysisCallbacks, GameDone) override {}
    void cancelBatch() override {}
    void startBackgroundEnrichment(std::vector<EnrichmentItem>, EnrichmentResult) override {}
    void deepenMove(const chess::MoveIndex&, const chess::GameRecord&, std::optional<int>, double,
                    DeepenDone) override {}
};

class ExerciseMenusViewTest : public test::ExerciseFixture {
  protected:
    // The pointers refer to objects that outlive the call, not to copies; the services left out of
    // the braces keep their default values.
    AppServices services() override {
        return {.settings = &Settings::shared(), .tooltips = &tooltips, .exerciseLog = &log};
    }
    // Once the list has laid out its rows again.
    QPoint rowCenter(QListView* list, int row) {
        const QModelIndex index = list->model()->index(row, 0);
        // The rectangle is trusted once a lookup at its centre gives the same row back, which
        // fails while the layout is out of date. EXPECT is used because ASSERT cannot appear in a
        // function that returns a value.
        EXPECT_TRUE(
            test::waitUntil([&] { return list->indexAt(list->visualRect(index).center()) == index; }));
        return list->visualRect(index).center();
    }
    // The row menu a right-click opened, its item titles in order.
    QMenu* rightClick(ExercisesBrowserView& view, int row) {
        // Rows are measured in viewport coordinates while the press is sent to the window, hence
        // the mapping below.
        QWidget* viewport = view.exerciseList()->viewport();
        const QPoint at = rowCenter(view.exerciseList(), row);
        // Through the window, as the window system delivers it, so the menu event follows the
        // press; the release comes once the menu has closed.
        QTest::mousePress(view.windowHandle(), Qt::RightButton, {}, viewport->mapTo(view.window(), at));
        QMenu* menu = nullptr;
        // A timeout records a failure and still returns null, so callers assert on the pointer
        // before they read the menu.
        EXPECT_TRUE(test::waitUntil([&] {
            // A menu closed earlier may linger until deleted.
            for (QMenu* open : view.findChildren<QMenu*>("corvane.exercises.rowMenu"))
                if (open->isVisible())
                    menu = open;
            return menu != nullptr;
        }));
        return menu;
    }
    // Ends the press begun by rightClick. Without it the right button would still count as held
    // when the next click is sent.
    static void release(ExercisesBrowserView& view) {
        QTest::mouseRelease(view.windowHandle(), Qt::RightButton);
    }
    // A separator is shown as a dash, so one list comparison checks the wording, the order and the
    // grouping of the items.
    static QStringList titles(QMenu* menu) {
        QStringList out;
        for (QAction* action : menu->actions())
            out << (action->isSeparator() ? QStringLiteral("—") : action->text());
        return out;
    }
    // Takes the first item with that exact title. Slots connected directly run inside trigger(),
    // before the menu is closed, so an alert opened from there needs its onAlert call beforehand.
    static void choose(QMenu* menu, const QString& title) {
        for (QAction* action : menu->actions())
            if (action->text() == title) {
                action->trigger();
                menu->close();
                return;
            }
        ADD_FAILURE() << "no item " << title.toStdString();
    }
    // Runs `answer` on the next modal alert, once it is up.
    void onAlert(std::function<void(QMessageBox*)> answer) {
        // A modal alert runs its own event loop, in which timers still fire; that is how the
        // answer gets in while the caller is blocked. The timer belongs to the application and
        // outlives this call, so locals captured by reference must still exist when the alert
        // appears.
        auto* poll = new QTimer(qApp);
        poll->setInterval(5);
        QObject::connect(poll, &QTimer::timeout, poll, [poll, answer = std::move(answer)] {
            // The cast gives null both when nothing is modal and when the modal widget is of
            // another kind; either way the next tick, 5 ms later, tries again.
            auto* alert = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!alert || !alert->isVisible())
                return;
            // Stopped before the answer runs, since an answer that processes events would
            // otherwise be called a second time. Deletion is deferred because this lambda, with
            // its captured answer, belongs to the timer's connection and is still running.
            poll->stop();
            poll->deleteLater();
            answer(alert);
        });
        poll->start();
    }
    // Finding the button by its visible text also checks the label. A missing title records a
    // failure and leaves the alert up.
    static void press(QMessageBox* alert, const QString& title) {
        for (QAbstractButton* button : alert->buttons())
            if (button->text() == title) {
                button->click();
                return;
            }
        ADD_FAILURE() << "no button " << title.toStdString();
    }

    AppTooltips tooltips{Settings::shared()};
};

TEST_F(ExerciseMenusViewTest, RightClickDoubleClickAndKeysReachTheRows) {
    const QUuid lot = store().createFolder("Tactiques", std::nullopt).id;
    const StudyEntry a = exercise("A Fourchette", lot);
    const StudyEntry b = exercise("B Clouage", lot);
    const StudyEntry c = exercise("C Sans coup", lot, "*");
    const StudyEntry d = exercise("D Rayon X", lot);
    auto view = showBrowser();
    QListView* list = view->exerciseList();
    // Three of the four rows are selected, so row 3 (D) lies outside the selection and row 1 (B)
    // inside it.
    view->setSelection({a.id, b.id, c.id});

    // An unselected row: its own menu, the selection untouched.
    QMenu* menu = rightClick(*view, 3);
    ASSERT_TRUE(menu);
    EXPECT_EQ(titles(menu),
              QStringList({"Ouvrir sur l'échiquier", "S'entraîner à partir d'ici", "—", "Renommer", "Thème…",
                           "Exporter cet exercice…", "Classer dans", "Créer un paquet…", "—", "Supprimer"}));
    EXPECT_EQ(view->selection(), (QSet<QUuid>{a.id, b.id, c.id}));
    // Saving an image does not create missing directories.
    QDir().mkpath(shots);
    EXPECT_TRUE(menu->grab().save(shots + "/exercises-row-menu.png"));
    menu->close();
    release(*view);

    // A selected one: the selection's menu; its "Supprimer" asks about three.
    menu = rightClick(*view, 1);
    ASSERT_TRUE(menu);
    // The batch menu carries the number of selected rows, here 3, and leaves out renaming, which
    // concerns a single exercise.
    EXPECT_TRUE(titles(menu).contains("Exporter la sélection (3)…"));
    EXPECT_FALSE(titles(menu).contains("Renommer"));
    QString question;
    // Cancelling must leave the four entries in place, although the default button is the one that
    // deletes.
    onAlert([&](QMessageBox* alert) {
        question = alert->text();
        EXPECT_EQ(alert->defaultButton()->text(), "Supprimer");
        press(alert, "Annuler");
    });
    choose(menu, "Supprimer");
    release(*view);
    ASSERT_TRUE(test::waitUntil([&] { return !question.isEmpty(); }));
    EXPECT_EQ(question, "Supprimer 3 exercices ?");
    EXPECT_EQ(store().entries().size(), 4);

    // The delete key asks about the selection too.
    view->setSelection({d.id});
    // With one exercise selected the question quotes its title instead of a count. Confirming
    // takes the store from 4 entries to 3, and the deleted id must also leave the selection.
    list->setFocus();
    question.clear();
    onAlert([&](QMessageBox* alert) {
        question = alert->text();
        press(alert, "Supprimer");
    });
    QTest::keyClick(list, Qt::Key_Delete);
    ASSERT_TRUE(test::waitUntil([&] { return !question.isEmpty(); }));
    EXPECT_EQ(question, "Supprimer « D Rayon X » ?");
    EXPECT_EQ(store().entries().size(), 3);
    EXPECT_TRUE(view->selection().isEmpty());

    // A double-click opens the exercise without a solution; Return trains from a solved one.
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, rowCenter(list, 2));
    ASSERT_TRUE(state.sessionsStore().focusedSession());
    EXPECT_FALSE(state.sessionsStore().focusedSession()->training());
    EXPECT_EQ(state.sessionsStore().focusedSession()->document().title(), "C Sans coup");
    // Closed so that the focused session found below can only come from the Return key.
    state.closeAllSessions();
    view->setSelection({b.id});
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Return);
    ASSERT_TRUE(state.sessionsStore().focusedSession());
    ASSERT_TRUE(state.sessionsStore().focusedSession()->training());
    // The training takes the name of the folder, not that of the exercise it was started from.
    EXPECT_EQ(state.sessionsStore().focusedSession()->training()->title(), "Tactiques");
}

TEST_F(ExerciseMenusViewTest, TheSelectionBarFilesAndEmptiesTheSelection) {
    const QUuid lot = store().createFolder("Tactiques", std::nullopt).id;
    store().createFolder("Finales", std::nullopt);
    const StudyEntry a = exercise("Barre A", lot);
    const StudyEntry b = exercise("Barre B", lot);
    exercise("Barre C", lot);
    auto view = showBrowser();
    // Showing one folder makes the filing visible: two of its three exercises leave for "Finales",
    // so one row remains.
    view->model().setSelectedLot(lot);
    view->setSelection({a.id, b.id});
    ASSERT_TRUE(view->batchBar() && view->batchBar()->actionsView());
    auto* file =
        view->batchBar()->actionsView()->findChild<QToolButton*>("corvane.exercises.selectionActions.file");
    auto* remove =
        view->batchBar()->actionsView()->findChild<QPushButton*>("corvane.exercises.selectionActions.delete");
    ASSERT_TRUE(file && remove);
    EXPECT_EQ(file->text(), "Classer dans");
    EXPECT_EQ(remove->text(), "Supprimer");
    grabUnderEachAppearance(view.get(), "exercises-selection-bar");

    // Armed before the click, because a tool button showing its menu does not return until the
    // menu closes. The zero delay lets it fire inside the menu's own event loop.
    QTimer::singleShot(0, [file] {
        QMenu* menu = file->menu();
        ASSERT_TRUE(menu->isVisible());
        // "Finales" was created second and is listed first, so the order here follows the names;
        // the entry for no folder precedes both.
        EXPECT_EQ(titles(menu), QStringList({"Aucun lot", "Finales", "Tactiques"}));
        choose(menu, "Finales");
    });
    QTest::mouseClick(file, Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return view->selection().isEmpty(); }));
    ASSERT_EQ(view->exerciseList()->model()->rowCount(), 1);
    EXPECT_EQ(view->exerciseList()->model()->index(0, 0).data().toString(), "Barre C");
}

TEST_F(ExerciseMenusViewTest, TheToolbarShowsTheRunAndItsStopButton) {
    const QUuid lot = store().createFolder("Tactiques", std::nullopt).id;
    // The "*" marks an exercise without a solution. Run C has one, so the run counts two
    // exercises, not three.
    exercise("Run A", lot, "*");
    exercise("Run B", lot, "*");
    exercise("Run C", lot);
    auto view = showBrowser();
    // Holds the completion callbacks, so the test decides when a search ends and with what
    // outcome.
    std::vector<ExerciseSolver::Done> pending;
    view->model().setSolvingEngine(
        {.makeCoordinator = [] { return std::make_shared<NoEngine>(); },
         .solve = [&](const StudyEntry&, StudiesStore&, AnalysisCoordinating&, ExerciseSolver::Done done,
                      std::stop_token) { pending.push_back(std::move(done)); }});
    ExercisesToolbar* bar = view->toolbar();
    EXPECT_FALSE(bar->solvingGroup()->isVisible());
    QTest::mouseClick(bar->solveButton(), Qt::LeftButton);
    EXPECT_FALSE(bar->solveButton()->isVisible());
    EXPECT_TRUE(bar->solvingGroup()->isVisible());
    EXPECT_EQ(bar->solvingLabel()->text(), "Résolution 0/2");
    // One search at a time: the second callback arrives after the first has been answered.
    ASSERT_TRUE(test::waitUntil([&] { return pending.size() == 1; }));
    pending.front()(ExerciseSolver::Outcome::solved, {});
    EXPECT_EQ(bar->solvingLabel()->text(), "Résolution 1/2");
    EXPECT_EQ(bar->solvingLabel()->palette().color(QPalette::WindowText), Palette::textTertiary.resolve(bar));
    EXPECT_EQ(bar->stopButton()->text(), "Arrêter");
    grabUnderEachAppearance(view.get(), "exercises-solving");

    // The stop has to come while a search is under way, otherwise the intermediate "stopping"
    // state would not be seen.
    ASSERT_TRUE(test::waitUntil([&] { return pending.size() == 2; }));
    QTest::mouseClick(bar->stopButton(), Qt::LeftButton);
    EXPECT_TRUE(bar->solvingGroup()->isVisible()) << "the search under way ends first";
    EXPECT_EQ(bar->solvingLabel()->text(), "Arrêt de la résolution…") << "the stop is shown at once";
    EXPECT_FALSE(bar->stopButton()->isEnabled());
    // The fake solver ignores its stop token, so the run ends when this callback reports the stop.
    // The stopped search is not counted: the message speaks of one solved exercise.
    pending.back()(ExerciseSolver::Outcome::stopped, {});
    ASSERT_TRUE(test::waitUntil([&] { return bar->solveButton()->isVisible(); }));
    EXPECT_FALSE(bar->solvingGroup()->isVisible());
    EXPECT_EQ(messages(), QStringList({"1 exercice résolu"}));
    EXPECT_TRUE(bar->stopButton()->isEnabled()) << "ready for the next run";
}

TEST_F(ExerciseMenusViewTest, TheThemeAlertShowsTheThemeAndAnEmptyFieldRemovesIt) {
    const QUuid lot = store().createFolder("Tactiques", std::nullopt).id;
    const StudyEntry fork =
        exercise("Fourchette royale", lot, "1. Ra8# *", whiteToMove, "[Theme \"fourchette\"]\n");
    auto view = showBrowser();
    QMenu* menu = rightClick(*view, 0);
    ASSERT_TRUE(menu);
    // Also serves as the sign that the alert has run: the theme is not empty, so a filled string
    // means the field was read.
    QString shown;
    onAlert([&](QMessageBox* alert) {
        auto* field = alert->findChild<QLineEdit*>();
        // A failed ASSERT leaves this lambda, not the test around it.
        ASSERT_TRUE(field);
        shown = field->text();
        EXPECT_EQ(field->placeholderText(), "ex. fourchette");
        EXPECT_EQ(alert->text(), "Thème de l'exercice");
        EXPECT_EQ(alert->defaultButton()->text(), "Enregistrer");
        grabUnderEachAppearance(alert, "exercises-theme-alert");
        // Saving an empty field is how a theme is removed; the checks below expect no theme at
        // all, not an empty one.
        field->clear();
        press(alert, "Enregistrer");
    });
    choose(menu, "Thème…");
    release(*view);
    ASSERT_TRUE(test::waitUntil([&] { return !shown.isEmpty(); }));
    EXPECT_EQ(shown, "fourchette");
    ASSERT_TRUE(test::waitUntil([&] { return view->model().rowFacts(fork.id).theme.isEmpty(); }))
        << messages().join(" | ").toStdString() << " " << view->model().rowFacts(fork.id).theme.toStdString();
    EXPECT_EQ(state.exerciseTheme(fork), std::nullopt);

    // "Renommer" opens the row's field on its title.
    menu = rightClick(*view, 0);
    ASSERT_TRUE(menu);
    choose(menu, "Renommer");
    release(*view);
    QLineEdit* field = nullptr;
    ASSERT_TRUE(test::waitUntil([&] {
        // Looked up again at each try, because the editor does not exist until the list has opened
        // it.
        field = view->exerciseList()->findChild<QLineEdit*>("corvane.exercises.renameField");
        return field && field->isVisible();
    }));
    EXPECT_EQ(field->text(), "Fourchette royale");
}

} // namespace
} // namespace corvane
