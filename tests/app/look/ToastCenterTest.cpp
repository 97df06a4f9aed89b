/*
 * Covers the life of a toast: shown, joined or replaced, announced, and cleared by its timer or by
 * hand. Most tests run on a manual clock that records each scheduled task and runs it only when
 * told, so timing is checked without waiting. Each show() schedules one task and cancels the one
 * before, which makes the index in the clock's list follow the order of the calls. The last two
 * tests use real time and the event loop instead, one for the default timer and one for a toast
 * sent from another thread.
 */
#include "app/look/ToastCenter.h"
#include "app/look/AccessibilityAnnouncer.h"
#include "app/look/LookTestSupport.h"
#include "concurrency/MainThread.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <thread>

namespace corvane {
namespace {

using Priority = AccessibilityAnnouncer::Priority;

// The centre is declared last and so destroyed first: its scheduler refers to the clock and it
// holds a pointer to the announcer, and both must outlive it.
class ToastCenterTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Set before the first toast, or that toast would run on the real timer and leave no task
        // to inspect.
        center.setScheduler(clock.scheduler());
        center.setAnnouncer(&announcer);
    }
    test::ManualClock clock;
    AccessibilityAnnouncer announcer;
    ToastCenter center;
};

TEST_F(ToastCenterTest, NewToastReplacesTheShownOneWithItsOwnFullTime) {
    center.show("Partie copiée", Toast::Level::success, QString("doc.on.clipboard"), 3);
    // Kept as a copy, since the next show() replaces the current toast.
    const QUuid first = center.current()->id;
    center.show("Étude NON enregistrée : disque plein", Toast::Level::error, QString("xmark.octagon.fill"),
                5);
    ASSERT_TRUE(center.current());
    EXPECT_NE(center.current()->id, first);
    EXPECT_EQ(center.current()->message, "Étude NON enregistrée : disque plein");
    // One task for each toast. The replaced one stays in the list, marked as cancelled, so index 0
    // is still the first toast's timer.
    ASSERT_EQ(clock.tasks.size(), 2u);
    EXPECT_TRUE(clock.tasks[0]->cancelled);
    EXPECT_EQ(clock.tasks[1]->seconds, 5.0);

    clock.fire(0); // the first timer, firing late, must not shorten the second toast
    EXPECT_TRUE(center.current());
    clock.fire(1);
    EXPECT_FALSE(center.current());
}

TEST_F(ToastCenterTest, AWarningOrErrorJoinsTheOneShownInsteadOfPushingItOut) {
    // Joined messages are separated by the Unicode line separator, not by a newline.
    const QChar nl = QChar::LineSeparator;
    center.show("Les parties de la bibliothèque sont illisibles.", Toast::Level::warning,
                QString("exclamationmark.triangle.fill"), 3);
    center.show("« Studies/study-folders.json » était endommagé.", Toast::Level::warning,
                QString("exclamationmark.triangle.fill"), 3);
    ASSERT_TRUE(center.current());
    EXPECT_EQ(center.current()->message, QString("Les parties de la bibliothèque sont illisibles.") + nl +
                                             "« Studies/study-folders.json » était endommagé.");
    // Both toasts asked for 3 seconds; the joined one is scheduled for 5.
    EXPECT_EQ(clock.tasks.back()->seconds, 5.0) << "two lines get more time than one";

    // The same message again is not told twice; an error raises the level and its symbol leads.
    center.show("Les parties de la bibliothèque sont illisibles.", Toast::Level::error,
                QString("xmark.octagon.fill"), 5);
    // A repeated message moves to the end instead of being added: the two lines swap places, and
    // there are still two of them.
    EXPECT_EQ(center.current()->message, QString("« Studies/study-folders.json » était endommagé.") + nl +
                                             "Les parties de la bibliothèque sont illisibles.");
    EXPECT_EQ(center.current()->level, Toast::Level::error);
    EXPECT_EQ(center.current()->icon, QString("xmark.octagon.fill"));

    // A few at most, the oldest going first.
    center.show("Un.", Toast::Level::warning, QString("exclamationmark.triangle"), 3);
    center.show("Deux.", Toast::Level::warning, QString("exclamationmark.triangle"), 3);
    // Three lines are kept. "Un." made it three, so "Deux." pushes out the oldest, the one about
    // the damaged file.
    EXPECT_EQ(center.current()->message,
              QString("Les parties de la bibliothèque sont illisibles.") + nl + "Un." + nl + "Deux.");
    // The two newest messages are warnings, but the joined toast keeps the highest level it has
    // reached.
    EXPECT_EQ(center.current()->level, Toast::Level::error);

    // An outcome that is neither replaces them, as any toast does; once hidden, nothing is joined.
    center.show("Partie copiée", Toast::Level::success, QString("doc.on.clipboard"), 3);
    EXPECT_EQ(center.current()->message, "Partie copiée");
    center.show("Hors ligne", Toast::Level::warning, QString("exclamationmark.triangle"), 3);
    // Joining needs a warning or an error already on show. Here a success was, so the warning
    // replaces it.
    EXPECT_EQ(center.current()->message, "Hors ligne");
    center.dismiss();
    center.show("Disque plein", Toast::Level::error, QString("xmark.octagon.fill"), 5);
    EXPECT_EQ(center.current()->message, "Disque plein");
    // Eight calls to show(), eight announcements: the repeated message was spoken again even
    // though its line was not doubled.
    EXPECT_EQ(announcer.recorded().size(), 8u) << "each message is announced once, alone";
}

TEST_F(ToastCenterTest, SameTextTwiceIsTwoToasts) {
    QSignalSpy changed(&center, &ToastCenter::currentChanged);
    center.show("Copié", Toast::Level::success, QString("doc.on.clipboard"), 3);
    const Toast first = *center.current();
    center.show("Copié", Toast::Level::success, QString("doc.on.clipboard"), 3);
    // The text, level, icon and time are the same; the identity given to each toast sets them
    // apart.
    EXPECT_NE(*center.current(), first);
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(announcer.recorded().size(), 2u);
    EXPECT_TRUE(clock.tasks[0]->cancelled);
    EXPECT_FALSE(clock.tasks[1]->cancelled);
}

TEST_F(ToastCenterTest, DismissHidesAtOnceAndStopsTheTimer) {
    QSignalSpy changed(&center, &ToastCenter::currentChanged);
    center.show("Supprimé", Toast::Level::success, QString("trash"), 3);
    center.dismiss();
    EXPECT_FALSE(center.current());
    EXPECT_TRUE(clock.tasks[0]->cancelled);
    // Stands for a timer that fires although it was cancelled. With nothing on show it must change
    // nothing, and the same goes for the second dismiss().
    clock.fire(0);
    center.dismiss();
    // One signal for the toast shown and one for the first dismiss().
    EXPECT_EQ(changed.count(), 2) << "hiding what is hidden tells nobody";
}

TEST_F(ToastCenterTest, AnnouncementsByLevelAndNoneForBlankText) {
    center.show("  Échec de l'import\n", Toast::Level::error, QString("xmark.octagon.fill"), 5);
    center.show("Importé", Toast::Level::success, QString("checkmark.circle.fill"), 3);
    center.show("Hors ligne", Toast::Level::warning, QString("exclamationmark.triangle"), 3);
    center.show("Analyse en cours", Toast::Level::info, QString("info.circle.fill"), 3);
    center.show(" \n\t ", Toast::Level::error, QString("xmark.octagon.fill"), 5);
    // Only the error is announced with high priority. The spoken text is trimmed of spaces and
    // line ends, and the blank toast leaves no entry.
    const std::vector<AccessibilityAnnouncer::Announcement> expected = {
        {"Échec de l'import", Priority::high},
        {"Importé", Priority::standard},
        {"Hors ligne", Priority::standard},
        {"Analyse en cours", Priority::standard},
    };
    EXPECT_EQ(announcer.recorded(), expected);
    ASSERT_TRUE(center.current()) << "a blank toast is still shown";
    // Trimming is for the announcement only: the toast keeps its message as it was given.
    EXPECT_EQ(center.current()->message, " \n\t ");
}

TEST(ToastCenterTimer, ClearsTheToastWhenItsTimeIsUp) {
    ToastCenter center;
    // No scheduler is set here, so the centre's own timer counts the 0.05 seconds. The 5000 ms
    // below is only a limit for a slow machine.
    center.show("Copié", Toast::Level::success, QString("doc.on.clipboard"), 0.05);
    EXPECT_TRUE(center.current());
    ASSERT_TRUE(test::waitUntil([&] { return !center.current(); }, 5000));
}

TEST(ToastSinkRoute, CoreToastsReachTheSharedCentreOnTheUiThread) {
    // The queued connection hands the function to the application's thread, where it runs once the
    // event loop turns.
    mainThreadPoster().install([](std::function<void()> fn) {
        QMetaObject::invokeMethod(qApp, std::move(fn), Qt::QueuedConnection);
    });
    ToastCenter center;
    installToastSink(center);
    std::thread worker([] { toastError("Analyse impossible : moteur absent"); });
    // Joining first works because the worker only queues its call and does not wait for it. A
    // blocking hand-over would hang here, with this thread stuck in join().
    worker.join();
    // Waiting is what lets the event loop deliver the queued toast.
    ASSERT_TRUE(test::waitUntil([&] { return center.current().has_value(); }, 5000));
    const Toast toast = *center.current();
    EXPECT_EQ(toast.level, Toast::Level::error);
    EXPECT_EQ(toast.icon, QString("xmark.octagon.fill"));
    center.dismiss();
    // The sink was installed for this local centre, and sink and poster both outlast the test, so
    // they are cleared before the centre goes.
    toastSink().reset();
    mainThreadPoster().reset();
}

} // namespace
} // namespace corvane
