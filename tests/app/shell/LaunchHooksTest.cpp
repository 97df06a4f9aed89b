/*
 * Checks that core code reaches the application through hooks: installLaunchHooks and
 * installTrainingHooks fill shared, process-wide slots, and resetLaunchHooks empties them. A test
 * installs the hooks, changes something on the application side (a setting, a network path, a
 * token, a key press) and reads the result through the core class that uses the hook. The slots
 * outlive a test, so a case first clears those it needs empty and ends by clearing what it filled.
 * Some hooks point at local objects, which makes that last step part of the contract.
 */
#include "app/shell/LaunchHooks.h"
#include "app/sound/SoundService.h"
#include "app/state/OnlineAccountsStore.h"
#include "concurrency/Channel.h"
#include "concurrency/SerialExecutor.h"
#include "core/analysisstore/AnalysisCache.h"
#include "core/engine/EngineDriver.h"
#include "core/onlineservices/LichessCache.h"
#include "core/onlineservices/LichessService.h"
#include "core/onlineservices/OnlineGameImporter.h"
#include "core/pgn/PGNDocumentImporter.h"
#include "core/session/TrainingController.h"
#include "core/settings/Settings.h"
#include "core/statistics/DashboardStats.h"
#include "core/storage/AppDataDirectory.h"
#include "core/studies/RepertoirePerformance.h"
#include "core/util/NetworkMonitor.h"
#include "core/util/ToastSink.h"
#include "support/FakeKeychain.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

namespace corvane {
namespace {

TEST(LaunchHooks, QuietAnalysisFollowsTheSettingAndIsOnWhenAbsent) {
    test::ScopedSettings settings;
    quietAnalysisHook.reset();
    // With nothing installed, callOr returns its argument. The later calls pass the opposite of
    // the value they expect, so a missing hook fails them instead of passing by luck.
    EXPECT_FALSE(quietAnalysisHook.callOr(false));
    installLaunchHooks(Settings::shared());
    EXPECT_TRUE(quietAnalysisHook.callOr(false));
    // The hook is not installed again after this change, so the check below passes only if the
    // setting is read at each call and not copied at launch.
    Settings::shared().setValue("engineQuietAnalysis", false);
    EXPECT_FALSE(quietAnalysisHook.callOr(true));
    Settings::shared().setValue("engineQuietAnalysis", true);
    EXPECT_TRUE(quietAnalysisHook.callOr(false));
    quietAnalysisHook.reset();
}

TEST(LaunchHooks, AReaderNoticeBecomesAWarningToastAndFoldersAreTheDataFolder) {
    test::ScopedSettings settings;
    struct Shown {
        QString message;
        ToastLevel level;
        QString icon;
        double seconds;
    };
    std::vector<Shown> shown;
    toastSink().install(
        [&shown](const QString& message, ToastLevel level, const QString& icon, double seconds) {
            shown.push_back({message, level, icon, seconds});
        });
    installLaunchHooks(Settings::shared());
    // The notice carries just a text and an icon; the warning level and the 3.0 seconds are added
    // on the way to the sink.
    PGNDocumentImporter::warningHandler().notify(QStringLiteral("Coups ignorés"),
                                                 QStringLiteral("exclamationmark.triangle"));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].message, QString("Coups ignorés"));
    EXPECT_EQ(shown[0].level, ToastLevel::warning);
    EXPECT_EQ(shown[0].icon, QString("exclamationmark.triangle"));
    EXPECT_EQ(shown[0].seconds, 3.0);
    EXPECT_EQ(PGNDocumentImporter::diagnosticsDirectory(), appDataDirectory() + "/diag-pgn");
    EXPECT_EQ(RepertoirePerformance::defaultStateRoot(), appDataDirectory() + "/Studies/.drill-state");
    EXPECT_EQ(DashboardStats::analysisCacheDirectory().callOr(QString()), AnalysisCache::folder());
    resetLaunchHooks();
    EXPECT_FALSE(DashboardStats::analysisCacheDirectory().installed());
    // The sink writes to the local vector by reference, so it must be emptied before this test
    // returns.
    toastSink().reset();
    PGNDocumentImporter::warningHandler().reset();
    quietAnalysisHook.reset();
}

TEST(LaunchHooks, TheImportersOnlineCheckReadsTheMonitorOnItsThread) {
    test::ScopedSettings settings;
    OnlineGameImporter::onlineCheck().reset();
    // A default stop_token has no stop state, so calls given one can't be cut short.
    EXPECT_TRUE(OnlineGameImporter::onlineCheck().callOr(true, std::stop_token{})) << "online by default";

    NetworkMonitor monitor;
    installLaunchHooks(Settings::shared(), &monitor);
    EXPECT_TRUE(OnlineGameImporter::onlineCheck().callOr(false, std::stop_token{}));
    monitor.pathUpdated(NetworkMonitor::PathStatus::unsatisfied);
    // Runs pending events so that a path change queued to this thread has taken effect before the
    // check.
    QCoreApplication::processEvents();
    EXPECT_FALSE(OnlineGameImporter::onlineCheck().callOr(true, std::stop_token{}));

    // From a worker, the answer is read here, on the monitor's thread.
    SerialExecutor worker;
    // The worker's call needs this thread to run events. Calling get() at once would leave both
    // threads waiting for each other, so the loop below alternates a 1 ms wait with
    // processEvents().
    auto answer =
        worker.submit([] { return OnlineGameImporter::onlineCheck().callOr(true, std::stop_token{}); });
    // The worker may finish just after its event ran: poll rather than wait for another event.
    while (answer.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready)
        QCoreApplication::processEvents();
    EXPECT_FALSE(answer.get());

    // A worker stopped while it waits (at quit) does not wait for this thread.
    std::stop_source stop;
    auto stopped =
        worker.submit([&stop] { return OnlineGameImporter::onlineCheck().callOr(false, stop.get_token()); });
    stop.request_stop();
    // The monitor still has no path and the fallback is false, so true can come only from the wait
    // that was stopped. No events are run after the submit, which is why get() would hang if the
    // stop were ignored.
    EXPECT_TRUE(stopped.get());

    // Must come before the local monitor is destroyed, as the hooks were given its address.
    resetLaunchHooks();
    EXPECT_FALSE(OnlineGameImporter::onlineCheck().installed());
    quietAnalysisHook.reset();
}

TEST(LaunchHooks, TheLichessClientReadsTheAccountsTokenTheMonitorAndTheDataFolder) {
    test::ScopedSettings settings;
    LichessService::accessTokenProvider().reset();
    LichessCache::rootDirectoryProvider().reset();
    NetworkMonitor monitor;
    installLaunchHooks(Settings::shared(), &monitor);

    test::FakeKeychain keychain;
    // Created after the hooks were installed, yet its token is found below: the lookup happens at
    // call time.
    OnlineAccountsStore store(Settings::shared(), OnlineAccountsStore::Services{.keychain = &keychain});
    store.saveLichessToken("lip_launch");
    EXPECT_EQ(LichessService::accessToken(), QString("lip_launch"));
    store.saveLichessToken("");
    EXPECT_EQ(LichessService::accessToken(), std::nullopt);

    EXPECT_TRUE(LichessService::isOnline());
    monitor.pathUpdated(NetworkMonitor::PathStatus::unsatisfied);
    QCoreApplication::processEvents();
    EXPECT_FALSE(LichessService::isOnline());

    LichessCache cache;
    EXPECT_EQ(cache.rootDirectory(), appDataDirectory() + "/LichessCache");

    resetLaunchHooks();
    EXPECT_FALSE(LichessService::onlineCheck().installed());
    EXPECT_FALSE(LichessService::accessTokenProvider().installed());
    EXPECT_FALSE(LichessCache::rootDirectoryProvider().installed());
}

TEST(LaunchHooks, AWrongMovesVerdictIsDismissedThroughTheApplicationWhileOtherKeysPassOn) {
    test::ScopedSettings settings;
    test::TempDir dir;
    RepertoirePerformance performance(dir.path());
    SoundService sounds(Settings::shared());
    installTrainingHooks(&sounds);
    TrainingController::Setup setup;
    setup.document = PGNDocumentImporter::parse("[Event \"Ligne\"]\n[Type \"Study\"]\n\n1. e4 e5 *\n");
    setup.performance = &performance;
    // The scheduler drops its callbacks and engine jobs get a channel nothing writes to, so no
    // timer or engine result can clear a verdict; only the input sent below can.
    TrainingController controller(
        std::move(setup),
        {.schedule = [](std::chrono::milliseconds, std::function<void()>) {},
         .submitEngineJob = [](EngineJob) { return Channel<EngineJobUpdate>::make().receiver; }});
    controller.start();
    QLineEdit edit;
    edit.show();
    edit.setFocus();

    // A right move sounds; a wrong one waits for its dismissal.
    std::vector<SoundService::Effect> played;
    QObject::connect(&sounds, &SoundService::played,
                     [&](SoundService::Effect effect) { played.push_back(effect); });
    controller.handleDrop(*chess::parseSquare("e2"), *chess::parseSquare("e4"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !played.empty(); }, 5000));
    EXPECT_EQ(played, std::vector<SoundService::Effect>{SoundService::Effect::move});
    // The right move advanced the line, so training restarts to have d2-d4 judged against 1. e4.
    controller.resetToSetup();
    controller.start();
    // A failed ASSERT leaves only this lambda, not the test, which then carries on.
    const auto wrongMove = [&] {
        controller.handleDrop(*chess::parseSquare("d2"), *chess::parseSquare("d4"));
        ASSERT_TRUE(controller.feedback());
        ASSERT_TRUE(controller.hasFeedbackDismissMonitor());
    };
    wrongMove();
    // The field has no link to the controller, so a key sent to it can dismiss the verdict only
    // through an application-wide monitor. "a" is typed and the verdict stays; Escape clears it;
    // "b" then gives "ab".
    QTest::keyClick(&edit, Qt::Key_A);
    EXPECT_EQ(edit.text(), "a");
    EXPECT_TRUE(controller.feedback());
    QTest::keyClick(&edit, Qt::Key_Escape);
    EXPECT_FALSE(controller.feedback());
    EXPECT_FALSE(controller.hasFeedbackDismissMonitor());
    QTest::keyClick(&edit, Qt::Key_B);
    EXPECT_EQ(edit.text(), "ab");

    // No reset is needed: after a dismissal the same move can be tried again.
    wrongMove();
    QTest::mouseClick(&edit, Qt::RightButton);
    EXPECT_FALSE(controller.feedback());
    EXPECT_FALSE(controller.hasFeedbackDismissMonitor());

    // Also undoes installTrainingHooks, whose sink was given the local sound service.
    resetLaunchHooks();
    EXPECT_FALSE(TrainingController::moveSoundSink().installed());
    // The verdict is the controller's own work and still appears; only its dismissal monitor came
    // from the hook.
    controller.handleDrop(*chess::parseSquare("d2"), *chess::parseSquare("d4"));
    EXPECT_TRUE(controller.feedback());
    EXPECT_FALSE(controller.hasFeedbackDismissMonitor()) << "no monitor without the application's";
}

} // namespace
} // namespace corvane
