/*
 * Exercises the first-launch tour, the hub it gives way to and the buttons that lead back there.
 * The fixture joins settings, tooltips and state into one navigator, and most tests show the hub
 * through it, then send real clicks or keys to the widgets found in its panel. Results are read
 * from the navigator's panel and mode, the visible page and the stored settings. The page-size and
 * button tests build their widgets directly instead.
 */
#include "app/hub/OnboardingView.h"
#include "app/exercises/ExercisesBrowserView.h"
#include "app/hub/HubButton.h"
#include "app/hub/WelcomeView.h"
#include "app/look/AppTooltip.h"
#include "app/look/FocusMarks.h"
#include "app/look/ToastCenter.h"
#include "app/state/AppState.h"
#include "app/statistics/InsightsView.h"
#include "app/studies/MyStudiesBrowserScreen.h"
#include "app/windows/AppNavigator.h"
#include "core/settings/Settings.h"
#include "support/TestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

namespace corvane {
namespace {

// Written out as a literal, so a different key in the app makes the tests that expect it true
// fail.
constexpr const char* seenKey = "tessalt.onboarding.seen";

class OnboardingTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The scoped settings come first because the tooltips, and then the state, are given
        // Settings::shared(); the navigator comes last because it works on the state.
        settings = std::make_unique<test::ScopedSettings>();
        tooltips = std::make_unique<AppTooltips>(Settings::shared());
        state.setServices({.settings = &Settings::shared(),
                           .batchQueue = &batchQueue,
                           .toasts = &toasts,
                           .tooltips = tooltips.get()});
        navigator = std::make_unique<AppNavigator>(state);
    }
    void TearDown() override {
        // Taken down in the reverse order: the navigator goes first, and the events it leaves are
        // handled while the tooltips and settings still exist.
        navigator.reset();
        QApplication::processEvents();
        tooltips.reset();
        settings.reset();
    }
    // Looks the view up again on each call and gives null when no panel is up, as after a step has
    // opened the games browser.
    WelcomeView* hubView() {
        return navigator->panel() ? navigator->panel()->findChild<WelcomeView*>("corvane.welcome") : nullptr;
    }
    // The id is the tail of the object name: "addAccounts" finds "corvane.onboarding.addAccounts".
    // Null comes back without a hub or a matching button.
    QAbstractButton* tourButton(const char* id) {
        WelcomeView* view = hubView();
        return view ? view->tour()->findChild<QAbstractButton*>(QStringLiteral("corvane.onboarding.") + id)
                    : nullptr;
    }

    std::unique_ptr<test::ScopedSettings> settings;
    std::unique_ptr<AppTooltips> tooltips;
    // Declared before the state, which is handed their addresses, so the queue and the toasts are
    // destroyed after it.
    BatchAnalysisQueue batchQueue;
    ToastCenter toasts;
    AppState state;
    std::unique_ptr<AppNavigator> navigator;
};

TEST_F(OnboardingTest, BrowsingTheGamesMarksTheTourSeenAndOpensTheGamesBrowser) {
    // Starts on another browser zone, so that ending on allGames can only come from the click.
    navigator->setMode(MainWindowMode::browser(BrowserZone::exercises));
    navigator->setShowOnboardingTour(true);
    navigator->showHub();
    ASSERT_TRUE(hubView());
    EXPECT_TRUE(hubView()->tour()->isVisible()) << "the first launch shows the tour, not the hub";
    EXPECT_FALSE(hubView()->hub()->isVisible());

    QTest::mouseClick(tourButton("browseGames"), Qt::LeftButton);
    EXPECT_TRUE(Settings::shared().boolean(seenKey, false));
    EXPECT_FALSE(navigator->showOnboardingTour());
    // The panel is gone once the main window takes over, so hubView() would return null until the
    // next showHub().
    EXPECT_FALSE(navigator->panel());
    ASSERT_TRUE(navigator->mainWindow());
    EXPECT_TRUE(navigator->mainWindow()->isVisible());
    EXPECT_EQ(navigator->mode(), MainWindowMode::browser(BrowserZone::allGames));

    // With the tour now seen, the same call that showed the tour at first shows the hub.
    navigator->showHub();
    EXPECT_TRUE(hubView()->hub()->isVisible());
    EXPECT_FALSE(hubView()->tour()->isVisible());
}

TEST_F(OnboardingTest, SettingsButtonsOpenTheAccountsTabAndKeepTheTour) {
    Settings::shared().setValue(OnboardingView::settingsActiveTabKey, "general");
    navigator->showHub();
    // openSettingsWindow is still empty at this point, which is what disables both buttons. The
    // hub is dismissed before the callback is set, so the loop checks them on a new showing.
    EXPECT_FALSE(tourButton("addAccounts")->isEnabled()) << "no settings window to open yet";
    EXPECT_FALSE(tourButton("connectLichess")->isEnabled());
    navigator->dismissHub();

    int opened = 0;
    navigator->openSettingsWindow = [&] { ++opened; };
    for (const char* id : {"addAccounts", "connectLichess"}) {
        SCOPED_TRACE(id);
        // Put back to "general" on each pass; otherwise the second button would find the
        // "accounts" written by the first and pass without doing anything.
        Settings::shared().setValue(OnboardingView::settingsActiveTabKey, "general");
        opened = 0;
        navigator->showHub();
        QAbstractButton* button = tourButton(id);
        ASSERT_TRUE(button && button->isEnabled());
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ(opened, 1);
        EXPECT_EQ(Settings::shared().string(OnboardingView::settingsActiveTabKey), "accounts");
        EXPECT_TRUE(hubView()->tour()->isVisible());
        // Checks that the key is absent, which is stricter than reading false: opening the
        // settings must not write it at all.
        EXPECT_FALSE(Settings::shared().contains(seenKey));
        navigator->dismissHub();
    }
}

TEST_F(OnboardingTest, ReturnStartsAndTheHelpMenuBringsTheTourBack) {
    navigator->showHub();
    WelcomeView* view = hubView();
    QWidget* step = view->tour()->findChild<QAbstractButton*>("corvane.onboarding.browseGames");
    step->setFocusPolicy(Qt::StrongFocus);
    step->setFocus();
    // The key goes to the step that a click would use to open the games browser and close the
    // panel. Here the panel must stay and turn to the hub, the same result as the start button
    // gives below.
    QTest::keyClick(step, Qt::Key_Return);
    EXPECT_TRUE(Settings::shared().boolean(seenKey, false));
    EXPECT_TRUE(view->hub()->isVisible());
    EXPECT_TRUE(navigator->panel()) << "Return started the tour's host, not the games browser";

    // As "Visite guidée…" does.
    navigator->setShowOnboardingTour(true);
    // The view pointer from the first showing is used again, so this relies on the navigator
    // keeping the same view between the two calls.
    navigator->showHub();
    EXPECT_TRUE(view->tour()->isVisible());
    QTest::mouseClick(view->tour()->findChild<QAbstractButton*>("corvane.onboarding.start"), Qt::LeftButton);
    EXPECT_TRUE(view->hub()->isVisible());
    EXPECT_TRUE(Settings::shared().boolean(seenKey, false));
}

TEST_F(OnboardingTest, EveryTabMovesAVisibleMarkToTheNextButtonOfTheTour) {
    FocusMarks marks;
    // Any callback will do, as long as it is not empty: without one the two settings buttons are
    // disabled, Tab would skip them and only two stops would remain instead of four.
    navigator->openSettingsWindow = [] {};
    navigator->showHub();
    AppWindow* hub = navigator->panel();
    // The loop sends its keys to QApplication::focusWidget(), which is null while no window of the
    // application has the focus.
    ASSERT_TRUE(QTest::qWaitForWindowActive(hub));
    QWidget* tour = hubView()->tour();
    ASSERT_TRUE(tour->isVisible());
    QImage before = hub->grab().toImage();
    QSet<QWidget*> reached;
    // Eight presses over four buttons go round twice, so the step from the last button back to the
    // first is covered too.
    for (int tab = 0; tab < 8; ++tab) {
        SCOPED_TRACE(tab);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* focused = QApplication::focusWidget();
        ASSERT_TRUE(qobject_cast<QAbstractButton*>(focused));
        EXPECT_TRUE(tour->isAncestorOf(focused));
        EXPECT_EQ(marks.markedWidget(), focused);
        // Each picture is compared with the one from the previous press, so a mark that stayed in
        // place or was not painted would give two equal images.
        const QImage after = hub->grab().toImage();
        EXPECT_NE(after, before) << "the move shows";
        before = after;
        reached.insert(focused);
    }
    EXPECT_EQ(reached.size(), 4) << "the three steps and \"Commencer\"";
}

TEST_F(OnboardingTest, PageKeepsItsSizeAndTheLongestDescriptionIsShownWhole) {
    OnboardingView tour(navigator.get(), {}, &Settings::shared());
    tour.show();
    // Lets the layout settle before the sizes are measured.
    QApplication::processEvents();
    EXPECT_EQ(tour.size(), QSize(1000, 700));
    auto* longest = tour.findChild<QLabel*>("corvane.onboarding.step1.description");
    ASSERT_TRUE(longest);
    EXPECT_TRUE(longest->text().startsWith("Juste un pseudo, aucun mot de passe — "));
    // heightForWidth gives the height the wrapped text needs at the label's present width;
    // anything lower would cut off lines.
    EXPECT_GE(longest->height(), longest->heightForWidth(longest->width()));
    EXPECT_GT(longest->height(), 2 * longest->fontMetrics().height()) << "wrapped on several lines";
    const QRect inPage(longest->mapTo(&tour, QPoint()), longest->size());
    EXPECT_TRUE(tour.rect().contains(inPage));
    // The label must start at 480 or further right and end by 968. QRect::right() is left + width
    // - 1, so from 480 it can be at most 489 wide.
    EXPECT_GE(inPage.left(), 32 + 420 + 28);
    EXPECT_LE(inPage.right(), 1000 - 32);
}

TEST_F(OnboardingTest, HubButtonPressesAnywhereInItsSquareWithOrWithoutTooltip) {
    QWidget header;
    int presses = 0;
    // The header is the parent and deletes the button when it goes out of scope.
    auto* button = new HubButton([&] { ++presses; }, "Retour à l'accueil", tooltips.get(), &header);
    button->resize(button->sizeHint());
    header.show();
    EXPECT_EQ(button->objectName(), "corvane.hub");
    EXPECT_EQ(button->size(), QSize(24, 24));
    // In a square of 24 the last pixel is 23; a click at 24 would fall outside the button.
    for (const QPoint corner : {QPoint(0, 0), QPoint(23, 0), QPoint(0, 23), QPoint(23, 23)})
        QTest::mouseClick(button, Qt::LeftButton, {}, corner);
    EXPECT_EQ(presses, 4);
    EXPECT_EQ(button->toolTip(), "Retour à l'accueil");
    // The cursor belongs to the button: its header keeps its own once the pointer leaves.
    EXPECT_EQ(button->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(header.cursor().shape(), Qt::ArrowCursor);

    // The same button is asked again after the setting changes, so toolTip() has to follow it
    // without a rebuild, and presses must still count: four corners, then a fifth.
    Settings::shared().setValue(AppTooltip::enabledKey, false);
    EXPECT_TRUE(button->toolTip().isEmpty());
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(presses, 5);
}

TEST_F(OnboardingTest, BrowserPlaceholdersGoBackToTheOneHub) {
    // Makes showHub() open on the hub page rather than the tour.
    Settings::shared().setValue(seenKey, true);
    navigator->showHub();
    AppWindow* hub = navigator->panel();
    // The list builds all three screens before the first click. They have no parent, so each pass
    // deletes its own, after the click's callback has returned.
    for (QWidget* screen : std::initializer_list<QWidget*>{
             makeMyStudiesBrowserView(state, [this] { returnToHub(*navigator); }),
             new InsightsView(state, [this] { returnToHub(*navigator); }),
             new ExercisesBrowserView(state, [this] { returnToHub(*navigator); })}) {
        auto* button = screen->findChild<HubButton*>("corvane.hub");
        ASSERT_TRUE(button);
        EXPECT_EQ(appTooltipText(button), "Retour à l'accueil");
        QTest::mouseClick(button, Qt::LeftButton);
        // Compares pointers: going back must reuse the panel, not open a second one.
        EXPECT_EQ(navigator->panel(), hub) << "still one hub";
        delete screen;
    }
}

} // namespace
} // namespace corvane
