/*
 * Checks the welcome hub at two levels: WelcomeModel's calculations, texts and hover rules
 * directly, and WelcomeView through clicks on its named buttons. The fixture installs a temporary
 * analysis database as the shared one, which the statistics read, and an AppNavigator whose panel
 * and mode show where a click led. Tests that need the hub rather than the onboarding tour first
 * mark the tour as seen in the scoped settings. Model statistics are recomputed when their key
 * changes, and a signal announces the end of each pass.
 */
#include "app/windows/WelcomeView.h"
#include "app/board/ReduceMotion.h"
#include "app/look/ToastCenter.h"
#include "app/state/AppState.h"
#include "app/windows/AppNavigator.h"
#include "core/analysisstore/AnalysisDB.h"
#include "core/settings/Settings.h"
#include "support/TestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace corvane {
namespace {

// Sets the key and the two accuracies and leaves the other fields at their defaults, since the
// statistics tests vary nothing else.
AnalyzedGameRow row(const QString& key, double white, double black) {
    AnalyzedGameRow r;
    r.cacheKey = key;
    r.whiteAccuracy = white;
    r.blackAccuracy = black;
    return r;
}

// Keeps ownership of the database while AnalysisDB holds it as the shared instance, so installing
// and removing it must frame its lifetime.
class WelcomeViewTest : public ::testing::Test {
  protected:
    void SetUp() override {
        settings = std::make_unique<test::ScopedSettings>();
        db = std::make_unique<AnalysisDB>(dir.filePath("analyses.sqlite"));
        // Done before any model or navigator exists, so that none of them meets an absent shared
        // database.
        AnalysisDB::installShared(db.get());
        state.setServices({.settings = &Settings::shared(), .batchQueue = &batchQueue, .toasts = &toasts});
        navigator = std::make_unique<AppNavigator>(state);
    }
    // The navigator and pending events go first. The shared pointer is then cleared, because db is
    // destroyed with the fixture and would leave it dangling.
    void TearDown() override {
        navigator.reset();
        QApplication::processEvents();
        AnalysisDB::installShared(nullptr);
        settings.reset();
    }
    QAbstractButton* button(QWidget& root, const QString& name) {
        return root.findChild<QAbstractButton*>(name);
    }

    QTemporaryDir dir;
    std::unique_ptr<test::ScopedSettings> settings;
    std::unique_ptr<AnalysisDB> db;
    BatchAnalysisQueue batchQueue;
    ToastCenter toasts;
    AppState state;
    std::unique_ptr<AppNavigator> navigator;
};

TEST_F(WelcomeViewTest, StatisticsCountEveryKeptGameAndAverageOnlyRecordedAccuracies) {
    // An accuracy of 0 means not recorded. Both games count, but the average takes the single
    // value 90: 90 / 1 = 90, where dividing by all four values would give 22.5.
    EXPECT_EQ(WelcomeModel::statsOf({row("a", 90, 0), row("b", 0, 0)}), (LibraryStats{2, 90.0}));
    // An empty list gives zeros, so the average must not divide by the number of values.
    EXPECT_EQ(WelcomeModel::statsOf({}), (LibraryStats{0, 0.0}));
    // Both sides of a game weigh the same: (80 + 70) / 2 = 75.
    EXPECT_EQ(WelcomeModel::statsOf({row("a", 80, 70)}), (LibraryStats{1, 75.0}));
    EXPECT_EQ(WelcomeModel::statsTaskID(12, {}), "12|");
    OnlineAccount anna{.platform = OnlinePlatform::lichess, .username = "anna", .isActive = true};
    OnlineAccount bob{.platform = OnlinePlatform::chesscom, .username = "bob", .isActive = false};
    // The key joins the number with platform, name and active state of each account, in list
    // order. Switching an account on or off therefore changes the key even if the number stays the
    // same.
    EXPECT_EQ(WelcomeModel::statsTaskID(12, {anna, bob}), "12|lichess:anna:true,chesscom:bob:false");

    // A database that cannot be opened gives nothing rather than failing.
    AnalysisDB unopened(dir.filePath("missing/folder/analyses.sqlite"));
    AnalysisDB::installShared(&unopened);
    WelcomeModel model(state, navigator.get());
    model.refreshLibraryStats();
    EXPECT_EQ(model.libraryStats(), (LibraryStats{0, 0.0}));
    // Put back before unopened leaves scope. The checks above are EXPECTs, so a failure there does
    // not skip this line.
    AnalysisDB::installShared(db.get());
}

// Counts passes relative to the first one, once with nothing changed and once after a game was
// added.
TEST_F(WelcomeViewTest, StatisticsPassRunsOncePerKeyChange) {
    WelcomeModel model(state, navigator.get());
    // Connected right after the model is built and before the event loop runs, so the first pass
    // is not missed.
    QSignalSpy passes(&model, &WelcomeModel::statsPassFinished);
    ASSERT_TRUE(passes.wait());
    const int first = model.statsPasses();
    QApplication::processEvents();
    EXPECT_EQ(model.statsPasses(), first) << "an unchanged key runs nothing";

    // A new game changes the key, which must cause exactly one further pass.
    state.gameLibrary().addGames({LibraryGame(QUuid::createUuid(), QUuid(), {}, "A", "B", "*", std::nullopt, std::nullopt,
                                              std::nullopt, std::nullopt, std::nullopt, "1. e4 e5 *",
                                              QDateTime::currentDateTimeUtc())});
    ASSERT_TRUE(passes.wait());
    EXPECT_EQ(model.statsPasses(), first + 1);
}

TEST_F(WelcomeViewTest, CardTextsFollowTheLibrary) {
    EXPECT_EQ(WelcomeModel::statsSubtitle(0), "Importez des parties pour démarrer");
    EXPECT_EQ(WelcomeModel::openGamesStatus(0, 0), "Connectez un compte ou importez un PGN");
    EXPECT_EQ(WelcomeModel::statsSubtitle(5), "Précision · ouvertures · adversaires · activité");
    // The status goes by what there is to tell: nothing at all invites to import, 5 games with
    // none analysed gives the library's size, and 3 analysed out of 5 gives the analysed number.
    EXPECT_EQ(WelcomeModel::openGamesStatus(0, 5), "5 parties dans votre bibliothèque");
    EXPECT_EQ(WelcomeModel::openGamesStatus(3, 5), "3 analysées");
    // Rounded to one decimal, 87.26 to 87.3, and written with a point although the interface is in
    // French.
    EXPECT_EQ(WelcomeModel::accuracyText(87.26), "87.3%");
    EXPECT_EQ(WelcomeModel::accuracyText(0), "0.0%");
}

TEST_F(WelcomeViewTest, HoverStaysOnTheLastEnteredElementWhateverTheEventOrder) {
    WelcomeModel model(state, navigator.get());
    model.setHovered(true, "verb-new");
    model.setHovered(true, "verb-myStudies");
    // The leave event of the old card arrives after the enter event of the new one. A leave clears
    // the hover only if it names the card now hovered, so this one changes nothing.
    model.setHovered(false, "verb-new");
    EXPECT_EQ(model.hoveredCardID(), "verb-myStudies");
    model.setHovered(false, "verb-myStudies");
    model.setHovered(true, "stats");
    EXPECT_EQ(model.hoveredCardID(), "stats");
    model.setHovered(false, "stats");
    EXPECT_FALSE(model.hoveredCardID());
}

TEST_F(WelcomeViewTest, TourShowsUntilStartedAndWhenRaised) {
    WelcomeView view(state, *navigator);
    // The view itself is not shown in this test, so isVisible() would be false for its children;
    // isVisibleTo() asks whether they would appear along with it.
    EXPECT_EQ(view.findChild<QWidget*>("corvane.onboarding")->isVisibleTo(&view), true);
    QTest::mouseClick(button(view, "corvane.onboarding.start"), Qt::LeftButton);
    EXPECT_TRUE(Settings::shared().boolean(WelcomeModel::onboardingSeenKey, false));
    EXPECT_FALSE(view.model().showsTour());
    EXPECT_TRUE(view.hub()->isVisibleTo(&view));

    // Raising the tour by hand shows it again even though it is already marked as seen.
    navigator->setShowOnboardingTour(true);
    EXPECT_TRUE(view.tour()->isVisibleTo(&view));
}

TEST_F(WelcomeViewTest, VerbsCarryTheirIdentifiersAndLeadWhereTheySay) {
    // Marked as seen first, so that the panel opens on the hub and its buttons rather than on the
    // tour.
    Settings::shared().setValue(WelcomeModel::onboardingSeenKey, true);
    navigator->showHub();
    AppWindow* hub = navigator->panel();
    ASSERT_TRUE(hub);
    QWidget* view = hub->findChild<QWidget*>("corvane.welcome");
    ASSERT_TRUE(view);
    const char* ids[] = {"new", "myStudies", "exercises", "openURL", "importLichess", "importStudyFile", "installPack"};
    for (const char* id : ids)
        EXPECT_TRUE(button(*view, QStringLiteral("corvane.welcome.verb.") + id)) << id;
    // Nothing installs a pack yet, and the Lichess sheet comes with its own screen.
    EXPECT_FALSE(button(*view, "corvane.welcome.verb.installPack")->isEnabled());
    EXPECT_TRUE(button(*view, "corvane.welcome.verb.importStudyFile")->isEnabled());

    // Two clicks open two games, and the hub stays the same window; the studies verb further down
    // does close it.
    QTest::mouseClick(button(*view, "corvane.welcome.verb.new"), Qt::LeftButton);
    QTest::mouseClick(button(*view, "corvane.welcome.verb.new"), Qt::LeftButton);
    EXPECT_EQ(navigator->sessionWindows().size(), 2u);
    EXPECT_EQ(navigator->panel(), hub);

    QTest::mouseClick(button(*view, "corvane.welcome.verb.myStudies"), Qt::LeftButton);
    EXPECT_FALSE(navigator->panel());
    EXPECT_EQ(navigator->mode(), MainWindowMode::browser(BrowserZone::myStudies));
}

TEST_F(WelcomeViewTest, CardsLeadToTheirZonesAndCloseTheHub) {
    Settings::shared().setValue(WelcomeModel::onboardingSeenKey, true);
    const std::pair<const char*, BrowserZone> cases[] = {{"corvane.welcome.stats", BrowserZone::insights},
                                                         {"corvane.welcome.openGames", BrowserZone::allGames},
                                                         {"corvane.welcome.verb.exercises", BrowserZone::exercises}};
    for (const auto& [name, zone] : cases) {
        SCOPED_TRACE(name);
        // Starts from a zone that none of the cases leads to, so the mode checked below must come
        // from the click.
        navigator->setMode(MainWindowMode::browser(BrowserZone::myStudies));
        navigator->showHub();
        // Looked up in each round, since the previous click closed the panel it belonged to.
        QWidget* view = navigator->panel()->findChild<QWidget*>("corvane.welcome");
        QTest::mouseClick(button(*view, name), Qt::LeftButton);
        EXPECT_FALSE(navigator->panel());
        EXPECT_EQ(navigator->mode(), MainWindowMode::browser(zone));
    }
}

TEST_F(WelcomeViewTest, LichessVerbWithFlagSetNotifiesNobodyAndDismissClearsIt) {
    Settings::shared().setValue(WelcomeModel::onboardingSeenKey, true);
    int sheets = 0;
    QPointer<QWidget> sheet;
    WelcomeSeams seams;
    // Stands in for the real sheet: it counts the calls and returns a bare dialog. The QPointer
    // lets the test delete the dialog without holding a dangling pointer.
    seams.importStudySheet = [&](QWidget* parent, const LichessStudyImporter::Preview*) {
        ++sheets;
        return sheet = new QWidget(parent, Qt::Dialog);
    };
    WelcomeView view(state, *navigator, seams);
    QTest::mouseClick(button(view, "corvane.welcome.verb.importLichess"), Qt::LeftButton);
    EXPECT_EQ(sheets, 1);
    // Created after the first click, which sets the flag, so it records changes from the second
    // click alone.
    QSignalSpy changes(&state.ui(), &UIFlagsStore::showImportLichessStudyChanged);
    QTest::mouseClick(button(view, "corvane.welcome.verb.importLichess"), Qt::LeftButton);
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(sheets, 1);
    // Destroying the sheet is what clears the flag; without that the verb would stay without
    // effect after a first use.
    delete sheet.data();
    EXPECT_FALSE(state.ui().showImportLichessStudy());
}

TEST_F(WelcomeViewTest, EscapeIsSwallowedAndParticlesStandStillUnderReduceMotion) {
    WelcomeView view(state, *navigator);
    // Sent directly to the view, so the accepted state can be read as soon as sendEvent returns.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&view, &escape);
    EXPECT_TRUE(escape.isAccepted());

    const QSizeF canvas(1000, 700);
    // Taken at time 0 on a fixed canvas, so the positions are exact numbers; the tolerance covers
    // floating-point rounding.
    const ParticleFrame one = WelcomeParticles::frame(WelcomeParticles::particles[0], canvas, 0);
    EXPECT_NEAR(one.centre.x(), 120, 1e-9);
    EXPECT_NEAR(one.centre.y(), 126, 1e-9);
    EXPECT_NEAR(one.opacity, 0.19, 1e-9);
    const ParticleFrame five = WelcomeParticles::frame(WelcomeParticles::particles[4], canvas, 0);
    EXPECT_NEAR(five.centre.x(), 600, 1e-9);
    EXPECT_NEAR(five.centre.y(), 140 - 7, 1e-9);
    EXPECT_NEAR(five.opacity, 0.19, 1e-9);

    // The override is global, so it is set before the view is shown and lifted at the end to leave
    // later tests unaffected.
    setReduceMotionOverride(true);
    view.resize(1000, 700);
    view.show();
    auto* particles = view.findChild<WelcomeParticles*>();
    ASSERT_TRUE(particles);
    EXPECT_FALSE(particles->isAnimating());
    // The particles must let clicks through to the buttons of the view.
    EXPECT_TRUE(particles->testAttribute(Qt::WA_TransparentForMouseEvents));
    setReduceMotionOverride(std::nullopt);
}

} // namespace
} // namespace corvane
