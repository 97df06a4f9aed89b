/*
 * Tests the hub's page, its model and its footer: the library statistics, hovering, the tour, the
 * verbs and cards with their destinations, the import sheets and the drifting particles. The
 * fixture wires one database, account store and application state together. Tests then build a
 * model or a view directly on them, or open the hub through the navigator when windows and modes
 * matter. A statistics pass is started by a change of library or accounts and ends in a later turn
 * of the event loop, so tests wait for its signal before they read figures.
 */
#include "app/hub/WelcomeView.h"
#include "app/board/ReduceMotion.h"
#include "app/hub/WelcomeFooter.h"
#include "app/look/AppTooltip.h"
#include "app/look/ToastCenter.h"
#include "app/state/AppState.h"
#include "app/windows/AppNavigator.h"
#include "concurrency/MainThread.h"
#include "core/analysisstore/AnalysisCache.h"
#include "core/analysisstore/AnalysisDB.h"
#include "core/model/GameDocument.h"
#include "core/pgn/PGNDocumentImporter.h"
#include "core/settings/Settings.h"
#include "support/ScopedDataFolder.h"
#include "support/TestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPaintEvent>
#include <QPointer>
#include <QPropertyAnimation>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace corvane {
namespace {

// An analysis record with just a key and two accuracies. The platform and the players stay unset,
// so such a row can be matched to the library by its key but not to an online account.
AnalyzedGameRow row(const QString& key, double white, double black) {
    AnalyzedGameRow r;
    r.cacheKey = key;
    r.whiteAccuracy = white;
    r.blackAccuracy = black;
    return r;
}

// A game with a fresh id on each call whose cache key ties it to the database row of the same key.
// The moves are the same each time; a test that needs different ones replaces the PGN.
LibraryGame libraryGame(const QString& key) {
    LibraryGame game(QUuid::createUuid(), QUuid(), {}, "A", "B", "*", std::nullopt, std::nullopt,
                     std::nullopt, std::nullopt, std::nullopt, "1. e4 e5 *", QDateTime::currentDateTimeUtc());
    game.analysisCacheKey = key;
    return game;
}

class WelcomeViewTest : public ::testing::Test {
  protected:
    // The scoped settings come first, because the account store is built on the shared settings.
    // The navigator comes last, once the state has its services.
    void SetUp() override {
        settings = std::make_unique<test::ScopedSettings>();
        db = std::make_unique<AnalysisDB>(dir.filePath("analyses.sqlite"));
        accounts = std::make_unique<OnlineAccountsStore>(Settings::shared(), OnlineAccountsStore::Services{});
        state.setServices({.settings = &Settings::shared(),
                           .batchQueue = &batchQueue,
                           .onlineAccounts = accounts.get(),
                           .toasts = &toasts,
                           .analysisDB = db.get()});
        navigator = std::make_unique<AppNavigator>(state);
    }
    // Takes things down in the opposite order: the navigator with its windows, then the events it
    // left behind, then the account store, and the settings under it last.
    void TearDown() override {
        navigator.reset();
        QApplication::processEvents();
        accounts.reset();
        settings.reset();
    }
    // Returns null when no button has that name, so tests check the result wherever the button's
    // presence is itself in question.
    QAbstractButton* button(QWidget& root, const QString& name) {
        return root.findChild<QAbstractButton*>(name);
    }

    // The folder is declared first and so destroyed last, after the database file and the data
    // folder inside it. The database, queue and toasts likewise stand before the state that points
    // to them.
    QTemporaryDir dir;
    std::unique_ptr<test::ScopedSettings> settings;
    std::unique_ptr<AnalysisDB> db;
    BatchAnalysisQueue batchQueue;
    std::unique_ptr<OnlineAccountsStore> accounts;
    ToastCenter toasts;
    // The games a test files stay out of the next test's library.
    test::ScopedDataFolder dataFolder{dir.filePath("Corvane")};
    AppState state;
    std::unique_ptr<AppNavigator> navigator;
};

TEST_F(WelcomeViewTest, StatisticsCountEveryKeptGameAndAverageOnlyRecordedAccuracies) {
    // An accuracy of 0 means that none was recorded. Of the four figures only 90 counts, so the
    // mean is 90 and not 22.5, while both games are still counted.
    EXPECT_EQ(WelcomeModel::statsOf({row("a", 90, 0), row("b", 0, 0)}), (LibraryStats{2, 90.0}));
    EXPECT_EQ(WelcomeModel::statsOf({}), (LibraryStats{0, 0.0}));
    EXPECT_EQ(WelcomeModel::statsOf({row("a", 80, 70)}), (LibraryStats{1, 75.0}));
    // The key joins the library's revision and the accounts, here none. With accounts, each adds
    // platform, name and active flag, so switching an account off changes the key as much as
    // adding one.
    EXPECT_EQ(WelcomeModel::statsTaskID(12, {}), "12|");
    OnlineAccount anna;
    anna.username = "anna";
    OnlineAccount bob;
    bob.platform = OnlinePlatform::chesscom;
    bob.username = "bob";
    bob.isActive = false;
    EXPECT_EQ(WelcomeModel::statsTaskID(12, {anna, bob}), "12|lichess:anna:true,chesscom:bob:false");

    // A database that cannot be opened, or none, gives nothing rather than failing.
    db->upsert(row("a", 90, 0));
    // The parent folders do not exist, and SQLite does not create folders, so this database cannot
    // be opened.
    AnalysisDB unopened(dir.filePath("missing/folder/analyses.sqlite"));
    // The cast gives both elements of the braced list one type, without which the loop's list
    // could not be deduced.
    for (AnalysisDB* analyses : {&unopened, static_cast<AnalysisDB*>(nullptr)}) {
        WelcomeModel model(state, navigator.get(), analyses);
        model.refreshLibraryStats();
        EXPECT_EQ(model.libraryStats(), (LibraryStats{0, 0.0}));
    }
}

TEST_F(WelcomeViewTest, StatisticsKeepLibraryGamesAndTheAccountsOwnGames) {
    // The name has spaces around it and a capital, and must still match the account "anna". The
    // stranger's row differs from it in the player, and "gone" belongs to no library game and no
    // account.
    AnalyzedGameRow online = row("online", 70, 80);
    online.platform = "lichess";
    online.white = " Anna ";
    AnalyzedGameRow stranger = row("stranger", 10, 10);
    stranger.platform = "lichess";
    stranger.white = "carl";
    for (const AnalyzedGameRow& r : {row("mine", 90, 0), row("gone", 5, 5), online, stranger})
        db->upsert(r);
    state.gameLibrary().addGames({libraryGame("mine")});
    accounts->addAccount(OnlinePlatform::lichess, "anna");

    // Constructing the model is enough to start a first pass; the test asks for none itself.
    WelcomeModel model(state, navigator.get(), db.get());
    QSignalSpy passes(&model, &WelcomeModel::statsPassFinished);
    ASSERT_TRUE(passes.wait());
    // The mean runs over single accuracies, not over games: 90, 70 and 80 give 80. Averaging each
    // game first would give 90 and 75, hence 82.5. The 0 of "mine" is left out.
    EXPECT_EQ(model.libraryStats(), (LibraryStats{2, 80.0}));
    EXPECT_EQ(model.statsTaskID(), QString::number(state.gameLibrary().revision()) + "|lichess:anna:true");
}

// One analysed game reads in the singular on the hub's footer.
TEST_F(WelcomeViewTest, OneAnalysedGameReadsInTheSingularOnTheFooter) {
    Settings::shared().setValue(WelcomeModel::onboardingSeenKey, true);
    db->upsert(row("mine", 89.1, 88.9));
    state.gameLibrary().addGames({libraryGame("mine")});
    navigator->showHub();
    auto* view = navigator->panel()->findChild<WelcomeView*>("corvane.welcome");
    ASSERT_TRUE(view && view->footer());
    QLabel* analysed = view->footer()->analysedLabel();
    // The footer is filled when the pass ends, after the hub has opened, so its text is awaited.
    ASSERT_TRUE(test::waitUntil([&] { return analysed->text() == "1 partie analysée"; }))
        << analysed->text().toStdString();
    using Figure = std::pair<QString, QString>;
    // French uses the singular for zero as well as for one, so the plural starts at 2.
    EXPECT_EQ(WelcomeModel::analysedFigure(0), (Figure{"0", "partie"}));
    EXPECT_EQ(WelcomeModel::analysedFigure(1), (Figure{"1", "partie"}));
    EXPECT_EQ(WelcomeModel::analysedFigure(2), (Figure{"2", "parties"}));
    EXPECT_EQ(WelcomeModel::analysedFigure(1000), (Figure{QStringLiteral("1\u202F000"), "parties"}));
    const QString shots = QStringLiteral(CORVANE_BINARY_DIR "/screenshots");
    QDir().mkpath(shots);
    navigator->panel()->resize(AppNavigator::hubSize);
    QApplication::processEvents();
    EXPECT_TRUE(navigator->panel()->grab().save(shots + "/hub-one-analysed.png"));
}

TEST_F(WelcomeViewTest, StatisticsPassRunsOncePerKeyChange) {
    WelcomeModel model(state, navigator.get(), db.get());
    QSignalSpy passes(&model, &WelcomeModel::statsPassFinished);
    ASSERT_TRUE(passes.wait());
    // Counts are compared with this starting value, so the test does not depend on how many passes
    // the construction took.
    const int first = model.statsPasses();
    QApplication::processEvents();
    EXPECT_EQ(model.statsPasses(), first) << "an unchanged key runs nothing";

    state.gameLibrary().addGames({libraryGame("k1")});
    ASSERT_TRUE(passes.wait());
    EXPECT_EQ(model.statsPasses(), first + 1);
    // Two changes in one turn of the event loop make one pass.
    state.gameLibrary().addGames({libraryGame("k2")});
    // This change touches the other half of the key. Both happen before control returns to the
    // event loop, and the extra processEvents() after the pass gives a second one the chance to
    // show itself.
    accounts->addAccount(OnlinePlatform::chesscom, "bob");
    ASSERT_TRUE(passes.wait());
    QApplication::processEvents();
    EXPECT_EQ(model.statsPasses(), first + 2);
}

TEST_F(WelcomeViewTest, StatisticsPassReadsResultFilesOffTheUiThread) {
    // Work sent to the main thread is queued on the application object, so results from the worker
    // arrive through the event loop and cannot appear before the test lets it run.
    mainThreadPoster().install([](std::function<void()> fn) {
        QMetaObject::invokeMethod(qApp, std::move(fn), Qt::QueuedConnection);
    });
    // A complete analysis on disk whose mark only the pass can find.
    LibraryGame analysed = libraryGame({});
    const auto document = PGNDocumentImporter::parse(analysed.pgn);
    QHash<QUuid, MoveAnnotation> annotations;
    for (const auto& node : document->mainLine())
        annotations.insert(node->id(), MoveAnnotation{});
    // The saved analysis has an annotation for each node of the main line and one evaluation more
    // than there are nodes.
    AnalysisCache::save(annotations, std::vector<double>(document->mainLine().size() + 1, 50.0), *document);
    // The same key must be on the file, the database row and the library game, since it is what
    // links the three.
    analysed.analysisCacheKey = AnalysisCache::cacheKey(*document);
    db->upsert(row(*analysed.analysisCacheKey, 80, 60));
    state.gameLibrary().addGames({analysed});
    LibraryAnalysisStatus status(dir.filePath("analysisStatusKeys.json"));
    // The services are copied, completed and set again, so those installed by the fixture stay in
    // place.
    AppServices services = state.services();
    services.libraryAnalysisStatus = &status;
    state.setServices(services);

    WelcomeModel model(state, navigator.get(), db.get());
    QSignalSpy passes(&model, &WelcomeModel::statsPassFinished);
    model.refreshLibraryStats();
    // Back on the UI thread before anything was read or published.
    EXPECT_TRUE(model.isStatsPassRunning());
    EXPECT_EQ(status.revision(), 0);
    EXPECT_EQ(model.statsPasses(), 0);
    ASSERT_TRUE(passes.wait());
    EXPECT_EQ(model.statsPasses(), 1);
    EXPECT_FALSE(model.isStatsPassRunning());
    EXPECT_TRUE(status.analyzedGameIDs().contains(analysed.id()));
    // The single game has 80 and 60, hence 70. Its mark in the status file's object was set by the
    // pass, not by the test.
    EXPECT_EQ(model.libraryStats(), (LibraryStats{1, 70.0}));

    // Changes and a forced refresh during a pass make one more pass, after it.
    db->upsert(row("k1", 90, 90));
    db->upsert(row("k2", 50, 50));
    // Starts the second pass. The two additions and the second refresh below fall while it runs
    // and must be folded into one third pass.
    model.refreshLibraryStats();
    LibraryGame other = libraryGame("k1");
    // Different moves from those of the other games, so the three are distinct by content and not
    // just by id.
    other.pgn = "1. d4 d5 *";
    state.gameLibrary().addGames({other});
    model.refreshLibraryStats();
    other = libraryGame("k2");
    other.pgn = "1. c4 c5 *";
    state.gameLibrary().addGames({other});
    ASSERT_TRUE(test::waitUntil([&] { return passes.count() == 3; }));
    // One more turn of the event loop, in which a needless fourth pass would get its chance before
    // the count is read.
    QApplication::processEvents();
    EXPECT_EQ(model.statsPasses(), 3);
    // The six accuracies 80, 60, 90, 90, 50 and 50 add up to 420, hence 70 over three games. A
    // pass that had missed "k2" would give 80 over two.
    EXPECT_EQ(model.libraryStats(), (LibraryStats{3, 70.0})) << "the last pass saw both new games";
    EXPECT_EQ(model.statsTaskID(), QString::number(state.gameLibrary().revision()) + "|");
    // The poster is shared by the whole process, so it must not stay installed for the next test.
    mainThreadPoster().reset();
}

// The status takes the analysed count first and the library's size second. Analysed games win when
// there are any, then the library's size, then the invitation to import.
TEST_F(WelcomeViewTest, CardTextsFollowTheLibrary) {
    EXPECT_EQ(WelcomeModel::statsSubtitle(0), "Importez des parties pour démarrer");
    EXPECT_EQ(WelcomeModel::openGamesStatus(0, 0), "Connectez un compte ou importez un PGN");
    EXPECT_EQ(WelcomeModel::statsSubtitle(5), "Précision · ouvertures · adversaires · activité");
    EXPECT_EQ(WelcomeModel::openGamesStatus(0, 5), "5 parties dans votre bibliothèque");
    EXPECT_EQ(WelcomeModel::openGamesStatus(3, 5), "3 analysées");
    // One decimal, rounded: 87.26 becomes 87.3. The separator is a point even though the rest of
    // the text is French.
    EXPECT_EQ(WelcomeModel::accuracyText(87.26), "87.3%");
    EXPECT_EQ(WelcomeModel::accuracyText(0), "0.0%");
}

TEST_F(WelcomeViewTest, HoverStaysOnTheLastEnteredElementWhateverTheEventOrder) {
    WelcomeModel model(state, navigator.get(), db.get());
    model.setHovered(true, "verb-new");
    model.setHovered(true, "verb-myStudies");
    // The late leave names an element that is no longer the hovered one, so it changes nothing.
    // When the leave comes first, as below, it clears the hover before the next element takes it.
    model.setHovered(false, "verb-new");
    EXPECT_EQ(model.hoveredCardID(), "verb-myStudies");
    model.setHovered(false, "verb-myStudies");
    model.setHovered(true, "stats");
    EXPECT_EQ(model.hoveredCardID(), "stats");
    model.setHovered(false, "stats");
    EXPECT_FALSE(model.hoveredCardID());
}

TEST_F(WelcomeViewTest, TourShowsUntilStartedAndWhenRaised) {
    // Built without the navigator's panel and without marking the tour as seen, unlike most tests
    // here, so the tour covers the hub.
    WelcomeView view(state, *navigator);
    EXPECT_EQ(view.findChild<QWidget*>("corvane.onboarding")->isVisibleTo(&view), true);
    QTest::mouseClick(button(view, "corvane.onboarding.start"), Qt::LeftButton);
    EXPECT_TRUE(Settings::shared().boolean(WelcomeModel::onboardingSeenKey, false));
    EXPECT_FALSE(view.model().showsTour());
    EXPECT_TRUE(view.hub()->isVisibleTo(&view));
    // The hub fades in over the tour's place, then draws without the effect.
    auto* fade = view.hub()->findChild<QPropertyAnimation*>();
    // The animation exists as soon as the click has returned, so it can be looked up without
    // waiting. The effect is gone only when the fade ends, and that has to be awaited.
    ASSERT_TRUE(fade);
    EXPECT_EQ(fade->duration(), 350);
    EXPECT_TRUE(test::waitUntil([&] { return !view.hub()->graphicsEffect(); }));

    // The tour has been seen by now, yet a request through the navigator brings it back in the
    // open view.
    navigator->setShowOnboardingTour(true);
    EXPECT_TRUE(view.tour()->isVisibleTo(&view));
}

TEST_F(WelcomeViewTest, VerbsCarryTheirIdentifiersAndLeadWhereTheySay) {
    Settings::shared().setValue(WelcomeModel::onboardingSeenKey, true);
    navigator->showHub();
    AppWindow* hub = navigator->panel();
    ASSERT_TRUE(hub);
    QWidget* view = hub->findChild<QWidget*>("corvane.welcome");
    ASSERT_TRUE(view);
    // Listed from top to bottom, the order that the positions are checked against. The indexes
    // used further down refer to this list.
    const char* ids[] = {"new",           "myStudies",       "exercises",  "openURL",
                         "importLichess", "importStudyFile", "installPack"};
    QList<QAbstractButton*> rows;
    for (const char* id : ids) {
        rows << button(*view, QStringLiteral("corvane.welcome.verb.") + id);
        ASSERT_TRUE(rows.back()) << id;
    }
    // Positions are mapped to the page before they are compared, because the rows may sit in
    // different containers.
    for (int i = 1; i < rows.size(); ++i)
        EXPECT_LT(rows[i - 1]->mapTo(view, QPoint()).y(), rows[i]->mapTo(view, QPoint()).y()) << ids[i];
    EXPECT_TRUE(rows[3]->isEnabled()) << "the link sheet";
    for (int i = 4; i < 6; ++i)
        EXPECT_TRUE(rows[i]->isEnabled()) << ids[i] << ": the study import sheet";
    ASSERT_TRUE(rows[6]->isEnabled()) << "the pack panel";
    int packPanels = 0;
    // Returns no file, as a cancelled panel does, so the click is counted without anything being
    // installed.
    state.panels().openPack = [&]() -> std::optional<QString> {
        ++packPanels;
        return std::nullopt;
    };
    QTest::mouseClick(rows[6], Qt::LeftButton);
    EXPECT_EQ(packPanels, 1);

    // A new game leaves the hub open: two clicks make two windows and the panel is still the same
    // object. The studies verb, in contrast, closes it.
    QTest::mouseClick(rows[0], Qt::LeftButton);
    QTest::mouseClick(rows[0], Qt::LeftButton);
    EXPECT_EQ(navigator->sessionWindows().size(), 2u);
    EXPECT_EQ(navigator->panel(), hub);

    QTest::mouseClick(rows[1], Qt::LeftButton);
    EXPECT_FALSE(navigator->panel());
    EXPECT_EQ(navigator->mode(), MainWindowMode::browser(BrowserZone::myStudies));
}

TEST_F(WelcomeViewTest, InstalledSeamsEnableTheirVerbs) {
    Settings::shared().setValue(WelcomeModel::onboardingSeenKey, true);
    QStringList calls;
    // The navigator hands its seams to this function to be filled in, so it is set before the hub
    // is shown.
    navigator->welcomeSeams = [&](WelcomeSeams& seams) {
        seams.promptOpenGameURL = [&] { calls << "url"; };
        seams.importLichessStudySheet = [](QWidget* parent, const LichessStudyImporter::Preview*) {
            return new QWidget(parent, Qt::Dialog);
        };
        seams.chooseStudyFileToImport = [&] { calls << "studyFile"; };
        seams.choosePackToInstall = [&] { calls << "pack"; };
    };
    navigator->showHub();
    QWidget* view = navigator->panel()->findChild<QWidget*>("corvane.welcome");
    for (const char* id : {"openURL", "importStudyFile", "installPack"}) {
        QAbstractButton* verb = button(*view, QStringLiteral("corvane.welcome.verb.") + id);
        ASSERT_TRUE(verb->isEnabled()) << id;
        QTest::mouseClick(verb, Qt::LeftButton);
    }
    // The exact list shows that each verb reached its own seam, once, in the order of the clicks.
    EXPECT_EQ(calls, (QStringList{"url", "studyFile", "pack"}));
}

TEST_F(WelcomeViewTest, CardsLeadToTheirZonesAndCloseTheHub) {
    Settings::shared().setValue(WelcomeModel::onboardingSeenKey, true);
    const std::pair<const char*, BrowserZone> cases[] = {
        {"corvane.welcome.stats", BrowserZone::insights},
        {"corvane.welcome.openGames", BrowserZone::allGames},
        {"corvane.welcome.verb.exercises", BrowserZone::exercises}};
    for (const auto& [name, zone] : cases) {
        SCOPED_TRACE(name);
        // Starts each case in a zone that none of them leads to, so a mode left over from the
        // previous case cannot pass for the right one.
        navigator->setMode(MainWindowMode::browser(BrowserZone::myStudies));
        navigator->showHub();
        QWidget* view = navigator->panel()->findChild<QWidget*>("corvane.welcome");
        QTest::mouseClick(button(*view, name), Qt::LeftButton);
        EXPECT_FALSE(navigator->panel());
        EXPECT_EQ(navigator->mode(), MainWindowMode::browser(zone));
    }
}

// The sheet mirrors the state: a flag opens it empty, a preview opens it on a study, and
// destroying it resets whichever one opened it.
TEST_F(WelcomeViewTest, ImportSheetsFollowTheirFlagAndValueAndDismissingClearsThem) {
    Settings::shared().setValue(WelcomeModel::onboardingSeenKey, true);
    int sheets = 0;
    QPointer<QWidget> sheet;
    std::optional<QString> shownStudy;
    WelcomeSeams seams;
    // A null preview means the plain Lichess import. The study's name is copied, so it can be
    // compared after the call without keeping the pointer.
    seams.importLichessStudySheet = [&](QWidget* parent, const LichessStudyImporter::Preview* preview) {
        ++sheets;
        shownStudy = preview ? std::optional(preview->studyName) : std::nullopt;
        return sheet = new QWidget(parent, Qt::Dialog);
    };
    WelcomeView view(state, *navigator, seams);
    QTest::mouseClick(button(view, "corvane.welcome.verb.importLichess"), Qt::LeftButton);
    EXPECT_EQ(sheets, 1);
    QSignalSpy changes(&state.ui(), &UIFlagsStore::showImportLichessStudyChanged);
    // The flag is already up, so a second click neither signals a change nor stacks another sheet
    // on the first.
    QTest::mouseClick(button(view, "corvane.welcome.verb.importLichess"), Qt::LeftButton);
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(sheets, 1);
    EXPECT_FALSE(shownStudy);
    // Deleting the sheet stands for dismissing it. The view must notice and lower the flag, or the
    // verb could not open the sheet again.
    delete sheet.data();
    EXPECT_FALSE(state.ui().showImportLichessStudy());

    // A PGN file read by the study-file verb: the same sheet, on its preview.
    state.ui().setStudyFileImportPreview(
        LichessStudyImporter::Preview{QUuid::createUuid(), "Gambit dame", {}});
    EXPECT_EQ(sheets, 2);
    EXPECT_EQ(shownStudy, "Gambit dame");
    delete sheet.data();
    EXPECT_FALSE(state.ui().studyFileImportPreview());
}

TEST_F(WelcomeViewTest, EscapeIsSwallowedAndParticlesStandStillUnderReduceMotion) {
    WelcomeView view(state, *navigator);
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&view, &escape);
    EXPECT_TRUE(escape.isAccepted());

    const QSizeF canvas(1000, 700);
    // A particle's place scales with the canvas: at time 0 the first lies at 0.12 of the width and
    // 0.18 of the height, which is 120 and 126 here.
    const ParticleFrame one = WelcomeParticles::frame(WelcomeParticles::particles[0], canvas, 0);
    EXPECT_NEAR(one.centre.x(), 120, 1e-9);
    EXPECT_NEAR(one.centre.y(), 126, 1e-9);
    EXPECT_NEAR(one.opacity, 0.19, 1e-9);
    const ParticleFrame five = WelcomeParticles::frame(WelcomeParticles::particles[4], canvas, 0);
    EXPECT_NEAR(five.centre.x(), 600, 1e-9);
    EXPECT_NEAR(five.centre.y(), 140 - 7, 1e-9);
    EXPECT_NEAR(five.opacity, 0.19, 1e-9);

    setReduceMotionOverride(true);
    view.resize(1000, 700);
    view.show();
    auto* particles = view.findChild<WelcomeParticles*>();
    ASSERT_TRUE(particles);
    EXPECT_FALSE(particles->isAnimating());
    EXPECT_TRUE(particles->testAttribute(Qt::WA_TransparentForMouseEvents));
    view.hide();
    // The preference changes while the view is hidden and is taken up when it shows again.
    setReduceMotionOverride(false);
    view.show();
    EXPECT_TRUE(particles->isAnimating());
    view.hide();
    EXPECT_FALSE(particles->isAnimating()) << "no frame is drawn for a hidden hub";
    // The override is global, so it is withdrawn at the end, which lets later tests see the
    // system's own preference.
    setReduceMotionOverride(std::nullopt);
}

// The dots are drawn as the layer's blur softens them: each fades out over a
// few pixels past its edge instead of stopping there.
TEST_F(WelcomeViewTest, TheParticlesAreDrawnBlurred) {
    // With motion reduced, the particles stand where they are at time 0, so the drawing can be
    // compared with a frame computed for that time.
    setReduceMotionOverride(true);
    WelcomeParticles particles;
    particles.resize(1000, 700);
    const QColor ground(22, 22, 22);
    QImage canvas(particles.size(), QImage::Format_ARGB32_Premultiplied);
    canvas.fill(ground);
    // Empty render flags leave out the widget's own background, so the pixels around the dots keep
    // the colour of the ground.
    particles.render(&canvas, QPoint(), QRegion(), QWidget::RenderFlags());
    setReduceMotionOverride(std::nullopt);
    // Particle 5, the largest, along the line through its centre.
    const ParticleFrame five = WelcomeParticles::frame(WelcomeParticles::particles[4], particles.size(), 0);
    const int cx = qRound(five.centre.x()), cy = qRound(five.centre.y());
    // How much a pixel on that line is brighter than the ground, measured in the blue channel.
    const auto lift = [&](int x) { return canvas.pixelColor(x, cy).blue() - ground.blue(); };
    const int peak = lift(cx);
    ASSERT_GT(peak, 20);
    int edge = 0;
    // Walks from the centre to 8 pixels past the radius and counts those between a tenth and nine
    // tenths of the peak. With a peak of 40 that is 5 to 35. A hard edge has hardly any such
    // pixel, a blurred one several.
    for (int x = cx; x <= cx + int(five.radius) + 8; ++x)
        edge += lift(x) > peak / 10 && lift(x) < peak * 9 / 10;
    EXPECT_GE(edge, 3) << "an edge " << edge << " px wide is a sharp one";
    EXPECT_LE(lift(cx + int(five.radius) + 8), 1) << "the blur reaches a few pixels, not more";
}

// A frame of the particles repaints where they were and where they go, not
// the whole backdrop, which would repaint every card above it each frame.
TEST_F(WelcomeViewTest, AParticleFrameRepaintsOnlyWhereTheParticlesAre) {
    // Watches the widget's paint events and keeps the last region. Returning false lets each event
    // go on to the widget, which still paints.
    struct PaintRegions : QObject {
        int count = 0;
        QRegion last;
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Paint) {
                ++count;
                last = static_cast<QPaintEvent*>(event)->region();
            }
            return false;
        }
    } painted;
    setReduceMotionOverride(false);
    WelcomeView view(state, *navigator);
    view.resize(1000, 700);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    auto* particles = view.findChild<WelcomeParticles*>();
    ASSERT_TRUE(particles);
    particles->installEventFilter(&painted);
    // The first may be the whole window's; the later ones are frames.
    ASSERT_TRUE(QTest::qWaitFor([&] { return painted.count >= 3; }));
    qint64 area = 0;
    // The rectangles of a QRegion do not overlap, so their areas can simply be added.
    for (const QRect& rect : painted.last)
        area += qint64(rect.width()) * rect.height();
    EXPECT_GT(area, 0);
    // The limit is a fiftieth of the 700,000 pixels, or 14,000.
    EXPECT_LT(area, 1000 * 700 / 50) << "a frame repainted " << area << " pixels";
    setReduceMotionOverride(std::nullopt);
}

TEST_F(WelcomeViewTest, HubDrawsDarkUnderTheLightAppearanceAndClicksPassThroughTheBackdrop) {
    Settings::shared().setValue(WelcomeModel::onboardingSeenKey, true);
    // Chosen before the hub opens, so the page is built under the light appearance and has to stay
    // dark in spite of it.
    Settings::shared().setValue("tessalt.appearance", "light");
    navigator->showHub();
    auto* view = navigator->panel()->findChild<WelcomeView*>("corvane.welcome");
    ASSERT_TRUE(view);
    EXPECT_EQ(view->size(), QSize(1000, 700));
    const QImage picture = view->grab().toImage();
    // A corner of the backdrop, the statistics card's inside and a stretch of the left column.
    for (const QPoint probe : {QPoint(990, 690), QPoint(850, 150), QPoint(300, 600)}) {
        const QColor c = picture.pixelColor(probe);
        // The brightest of the three channels is tested, so a strong tint fails as well as a light
        // grey. The points must stay on bare surface, as a pixel of text could exceed the limit.
        EXPECT_LT(std::max({c.red(), c.green(), c.blue()}), 60)
            << probe.x() << "," << probe.y() << " " << qPrintable(c.name());
    }
    EXPECT_LT(view->palette().color(QPalette::Window).lightness(), 80);

    QAbstractButton* verb = button(*view, "corvane.welcome.verb.exercises");
    const QPoint centre = verb->mapTo(view, verb->rect().center());
    // childAt() passes over widgets that are transparent to the mouse, so it finds what a real
    // click would reach: the verb or something inside it, but not the particles.
    QWidget* hit = view->childAt(centre);
    EXPECT_TRUE(hit == verb || verb->isAncestorOf(hit));
    EXPECT_FALSE(qobject_cast<WelcomeParticles*>(view->childAt(QPoint(990, 690))));
    // Clicks the widget that was hit and not the verb itself, so the way up from a child to the
    // button is tested too.
    QTest::mouseClick(hit, Qt::LeftButton);
    EXPECT_FALSE(navigator->panel());
}

} // namespace
} // namespace corvane

namespace corvane {
namespace {

// Opens the hub with one inactive and two active accounts, reads the footer's pills, then adds an
// account while the hub is open.
TEST_F(WelcomeViewTest, TheFooterShowsTheVersionTheActiveAccountsAndTheAnalysedCount) {
    Settings::shared().setValue(WelcomeModel::onboardingSeenKey, true);
    accounts->setActive(accounts->addAccount(OnlinePlatform::chesscom, "zed").id, false);
    accounts->addAccount(OnlinePlatform::lichess, "anna");
    accounts->addAccount(OnlinePlatform::lichess, "bea");
    AppTooltips tooltips(Settings::shared());
    AppServices services = state.services();
    // Set before the hub is shown, so the tooltip service is there when the pills are built.
    services.tooltips = &tooltips;
    state.setServices(services);
    navigator->showHub();
    auto* view = navigator->panel()->findChild<WelcomeView*>("corvane.welcome");
    ASSERT_TRUE(view && view->footer());
    WelcomeFooter& footer = *view->footer();
    EXPECT_EQ(footer.versionLabel()->text(), "v" CORVANE_PROJECT_VERSION);
    EXPECT_EQ(WelcomeFooter::versionText(""), "v?");
    // No analysed game is in the library, and zero takes the singular.
    EXPECT_EQ(footer.analysedLabel()->text(), "0 partie analysée");

    AccountPill* chessCom = footer.pill(OnlinePlatform::chesscom);
    AccountPill* lichess = footer.pill(OnlinePlatform::lichess);
    EXPECT_LT(chessCom->x(), lichess->x());
    EXPECT_FALSE(chessCom->username()) << "an inactive account is none";
    EXPECT_FALSE(chessCom->isEnabled());
    EXPECT_EQ(appTooltipText(chessCom), "Pas de compte · clic pour en ajouter un");
    EXPECT_EQ(lichess->username(), QString("anna")) << "the first stored active account";
    EXPECT_TRUE(lichess->isEnabled());
    EXPECT_EQ(appTooltipText(lichess), "Compte connecté · clic pour ouvrir Charger en ligne");

    // Only a connected pill hovers, and leaving it lets go of the hover.
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QEvent leave(QEvent::Leave);
    // The pill without an account is disabled and must not claim the hover that the connected one
    // takes below.
    QApplication::sendEvent(chessCom, &enter);
    EXPECT_EQ(view->model().hoveredCardID(), std::nullopt);
    QApplication::sendEvent(lichess, &enter);
    EXPECT_EQ(view->model().hoveredCardID(), QString("footer-lichess"));
    EXPECT_EQ(lichess->cursor().shape(), Qt::PointingHandCursor);
    QApplication::sendEvent(lichess, &leave);
    EXPECT_EQ(view->model().hoveredCardID(), std::nullopt);

    // The accounts change under the open hub.
    accounts->addAccount(OnlinePlatform::chesscom, "Carl");
    // Read without running the event loop, so the pill has to follow the account store at once.
    // The inactive "zed" was stored earlier and is still passed over in favour of "Carl".
    EXPECT_EQ(chessCom->username(), QString("Carl"));
    EXPECT_TRUE(chessCom->isEnabled());

    const QString shots = QStringLiteral(CORVANE_BINARY_DIR "/screenshots");
    QDir().mkpath(shots);
    QApplication::processEvents();
    EXPECT_TRUE(navigator->panel()->grab().save(shots + "/hub-footer.png"));

    // The pill was disabled when the hub opened, so this also shows that a newly connected account
    // makes it work without reopening the hub.
    QTest::mouseClick(chessCom, Qt::LeftButton);
    EXPECT_FALSE(navigator->panel()) << "the hub closes";
    EXPECT_EQ(navigator->mode(), MainWindowMode::browser(BrowserZone::allGames));
}

} // namespace
} // namespace corvane
