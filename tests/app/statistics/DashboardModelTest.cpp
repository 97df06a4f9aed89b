/*
 * Drives a DashboardModel with a fake builder to check when a build starts, which inputs it gets
 * and which report is published. A change arms the debounce timer, startBuild hands the inputs to
 * the builder on another thread, and the report comes back to be published. The tests end the
 * debounce by hand instead of waiting, then poll for the result. Those that need a slow build hold
 * the fake until they release it.
 */
#include "app/statistics/DashboardModel.h"
#include "app/state/AppState.h"
#include "app/state/OnlineAccountsStore.h"
#include "core/settings/Settings.h"
#include "support/TestSupport.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

namespace corvane {
namespace {

using DashboardStats::Report;
using DashboardStats::Scope;

// Each account gets a new id, so two accounts with the same platform and name are still distinct.
OnlineAccount account(OnlinePlatform platform, const QString& name, bool mine = true, bool active = true) {
    OnlineAccount a;
    a.id = QUuid::createUuid();
    a.platform = platform;
    a.username = name;
    a.isMine = mine;
    a.isActive = active;
    return a;
}

// A builder that records what it is given and, when held, waits for release.
struct FakeBuilder {
    std::mutex mutex;
    std::condition_variable cv;
    bool held = false;
    bool running = false;
    std::vector<DashboardModel::Inputs> calls;

    // The function keeps a pointer to this object, which must outlive any build. It ignores the
    // stop token, so a superseded build still returns a report and the model itself has to drop
    // it.
    DashboardModel::Builder builder() {
        return [this](const DashboardModel::Inputs& in, std::stop_token) {
            std::unique_lock lock(mutex);
            calls.push_back(in);
            // The number is taken before the wait and becomes the report's total, so a test can
            // tell from a published report which call made it.
            const qint64 number = qint64(calls.size());
            running = true;
            cv.notify_all();
            // Waiting gives up the mutex, so the test can still count calls or release the build
            // while it is held.
            cv.wait(lock, [this] { return !held; });
            running = false;
            Report report;
            report.totalGames = number;
            report.analyzedGames = number;
            return report;
        };
    }
    void release() {
        std::lock_guard lock(mutex);
        held = false;
        cv.notify_all();
    }
    // Works only while the build is held. A free build sets and clears the flag without letting go
    // of the mutex, so a waiter would never see it raised.
    void waitRunning() {
        std::unique_lock lock(mutex);
        cv.wait(lock, [this] { return running; });
    }
    size_t count() {
        std::lock_guard lock(mutex);
        return calls.size();
    }
};

class DashboardModelTest : public ::testing::Test {
  protected:
    // The scoped settings come first because the store and the model are both given the shared
    // settings. The fake builder is put in before any test shows the model, so no build uses the
    // real one.
    void SetUp() override {
        settings = std::make_unique<test::ScopedSettings>();
        accounts = std::make_unique<OnlineAccountsStore>(Settings::shared(), OnlineAccountsStore::Services{});
        model = std::make_unique<DashboardModel>(DashboardModel::Services{.settings = Settings::shared(),
                                                                          .library = state.gameLibrary(),
                                                                          .accounts = accounts.get()},
                                                 QStringList{"A", "B"});
        model->setBuilder(fake.builder());
    }
    // A held build is released first, or its thread would stay blocked. The model then goes before
    // the account store it points to, and the settings go last.
    void TearDown() override {
        fake.release();
        model.reset();
        accounts.reset();
        settings.reset();
    }
    // The debounce ends now, as its timer would.
    void endDebounce() {
        // On failure this assertion leaves only the helper, and the calling test goes on.
        ASSERT_TRUE(model->debounceTimer().isActive());
        model->startBuild();
    }

    std::unique_ptr<test::ScopedSettings> settings;
    std::unique_ptr<OnlineAccountsStore> accounts;
    AppState state;
    FakeBuilder fake;
    std::unique_ptr<DashboardModel> model;
};

TEST(DashboardNamesTest, OwnNamesAreTrimmedWithoutBlanksAndTheSubtitleJoinsThem) {
    const QList<OnlineAccount> accounts{
        account(OnlinePlatform::lichess, " A "), account(OnlinePlatform::chesscom, "   "),
        account(OnlinePlatform::lichess, "Followed", false), account(OnlinePlatform::chesscom, "B"),
        account(OnlinePlatform::lichess, "B")};
    // The followed account and the blank name are dropped, but "B" appears twice because the same
    // name on two platforms is not merged.
    EXPECT_EQ(configuredUsernames(accounts), (QStringList{"A", "B", "B"}));
    EXPECT_EQ(insightsSubtitle({"A", "B"}), QString::fromUtf8("A · B"));
    EXPECT_EQ(insightsSubtitle({}),
              QString::fromUtf8("Configurez votre pseudo dans Réglages → Comptes en ligne"));
}

TEST(DashboardNamesTest, EffectiveNamesFollowScopeAndFilter) {
    const QStringList names{"Abc", "xyz"};
    struct Case {
        const char* scope;
        const char* filter;
        QStringList expected;
    };
    // A filter narrows the list only on an exact, case-sensitive match; "XYZ" and "gone" fall back
    // to every name. Scope "all" ignores the filter, while an unknown scope is treated like "me".
    const Case cases[] = {
        {"all", "xyz", names}, {"me", "", names},     {"me", "xyz", {"xyz"}},
        {"me", "XYZ", names},  {"me", "gone", names}, {"xyz", "Abc", {"Abc"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DashboardModel::effectiveUsernames(c.scope, c.filter, names), c.expected)
            << c.scope << " / " << c.filter;
}

TEST(DashboardNamesTest, AccountsSignatureListsPlatformNameAndActivity) {
    // The last field is the active flag, not ownership: "Al" is the user's own account but
    // inactive, and gives false.
    EXPECT_EQ(DashboardModel::accountsSignature({account(OnlinePlatform::lichess, "bob"),
                                                 account(OnlinePlatform::chesscom, "Al", true, false)}),
              "lichess:bob:true,chesscom:Al:false");
}

TEST_F(DashboardModelTest, ABurstOfScopeWritesGivesOneBuildWithTheLastScope) {
    model->setShown(true);
    for (const char* scope : {"all", "me", "all"}) {
        model->setScopeRaw(scope);
        EXPECT_TRUE(model->debounceTimer().isActive());
        EXPECT_EQ(model->debounceTimer().interval(), 300);
    }
    // The loop never returns to the event loop, so the timer cannot fire and no build can have
    // begun.
    EXPECT_EQ(fake.count(), 0u);
    endDebounce();
    ASSERT_TRUE(test::waitUntil([&] { return model->report().has_value(); }));
    ASSERT_EQ(fake.count(), 1u);
    EXPECT_EQ(fake.calls[0].scope, Scope::all);
    EXPECT_EQ(fake.calls[0].users, (QStringList{"A", "B"}));
    EXPECT_FALSE(fake.calls[0].granularity);

    // The rating class is read by its chart alone.
    model->setRatingTimeClassRaw("blitz");
    EXPECT_FALSE(model->debounceTimer().isActive());
    // A fixed granularity reaches the builder; "auto" and unknown texts do not.
    model->setTimelineGranularityRaw("week");
    endDebounce();
    // The first report is still in place, so waiting for a report would return at once; the number
    // of calls shows the second build.
    ASSERT_TRUE(test::waitUntil([&] { return fake.count() == 2; }));
    EXPECT_EQ(fake.calls[1].granularity, DashboardStats::TimeGranularity::week);
}

TEST_F(DashboardModelTest, HiddenDuringTheWaitReadsAndPublishesNothing) {
    QSignalSpy published(model.get(), &DashboardModel::reportChanged);
    model->setShown(true);
    EXPECT_TRUE(model->debounceTimer().isActive());
    model->setShown(false);
    EXPECT_FALSE(model->debounceTimer().isActive());
    // Even a wait that ended as the screen went.
    model->startBuild();
    // Lets queued work run before the checks, so a late build or signal would be caught.
    QCoreApplication::processEvents();
    EXPECT_EQ(fake.count(), 0u);
    EXPECT_EQ(model->buildsStarted(), 0);
    EXPECT_TRUE(published.isEmpty());
    EXPECT_FALSE(model->report());
}

TEST_F(DashboardModelTest, ASupersededBuildIsNeverShownAndTheIndicatorFallsWhenItEnds) {
    QSignalSpy published(model.get(), &DashboardModel::reportChanged);
    QSignalSpy indicator(model.get(), &DashboardModel::isRecomputingChanged);
    model->setShown(true);
    // Set before the build starts, so the first call is sure to block and still be running when
    // the filter changes.
    fake.held = true;
    endDebounce();
    fake.waitRunning();
    // The build outlasts the indicator's wait.
    EXPECT_TRUE(model->indicatorTimer().isActive());
    // Called directly in place of the timer's 300 ms wait.
    model->raiseIndicator();
    EXPECT_TRUE(model->isRecomputing());

    model->setAccountFilterRaw("B");
    endDebounce();
    // Both builds may now finish, in either order. The first returns 1 and the second 2, and a
    // single signal carrying 2 shows that the older one was dropped.
    fake.release();
    ASSERT_TRUE(test::waitUntil([&] { return model->report().has_value(); }));
    ASSERT_EQ(fake.count(), 2u);
    EXPECT_EQ(fake.calls[1].users, QStringList{"B"});
    EXPECT_EQ(published.count(), 1);
    EXPECT_EQ(model->report()->totalGames, 2) << "only the newer report";
    EXPECT_FALSE(model->isRecomputing());
    EXPECT_FALSE(model->indicatorTimer().isActive());
}

TEST_F(DashboardModelTest, AQuickBuildNeverRaisesTheIndicator) {
    QSignalSpy indicator(model.get(), &DashboardModel::isRecomputingChanged);
    model->setShown(true);
    endDebounce();
    EXPECT_TRUE(model->indicatorTimer().isActive());
    EXPECT_EQ(model->indicatorTimer().interval(), 300);
    ASSERT_TRUE(test::waitUntil([&] { return model->report().has_value(); }));
    EXPECT_FALSE(model->indicatorTimer().isActive());
    // The spy also catches an indicator raised and lowered again, which a check of the final state
    // would miss.
    EXPECT_TRUE(indicator.isEmpty());
}

TEST_F(DashboardModelTest, LibraryAccountsAndNamesRecomputeOnlyWhenTheyChange) {
    model->setShown(true);
    endDebounce();
    ASSERT_TRUE(test::waitUntil([&] { return model->report().has_value(); }));

    // A followed account changes the signature.
    const OnlineAccount c = accounts->addAccount(OnlinePlatform::lichess, "C");
    EXPECT_TRUE(model->debounceTimer().isActive());
    // Clears the pending wait so that the next check starts from a stopped timer. The cancelled
    // request also never reaches the builder, which is why the count below is 2 and not 3.
    model->cancelRecompute();
    // The same names: nothing to do.
    model->setUsernames({"A", "B"});
    EXPECT_FALSE(model->debounceTimer().isActive());
    // Another of the user's names changes the figures.
    model->setUsernames({"A", "B", "C"});
    endDebounce();
    ASSERT_TRUE(test::waitUntil([&] { return fake.count() == 2; }));
    EXPECT_EQ(fake.calls[1].users, (QStringList{"A", "B", "C"}));
    (void)c;
}

TEST_F(DashboardModelTest, FamiliesAndHoverSurviveARecomputation) {
    model->setFamilyExpanded("Sicilienne|w", true);
    model->setRowHovered("A", true);
    model->setRowHovered("B", true);
    // The pointer can enter B before A reports its leave. A late leave clears the hover only if
    // its row is still the hovered one.
    model->setRowHovered("A", false);
    EXPECT_EQ(model->hoveredRowID(), "B");
    model->setShown(true);
    endDebounce();
    ASSERT_TRUE(test::waitUntil([&] { return model->report().has_value(); }));
    EXPECT_TRUE(model->expandedFamilies().contains("Sicilienne|w"));
    EXPECT_EQ(model->hoveredRowID(), "B");
}

} // namespace
} // namespace corvane
