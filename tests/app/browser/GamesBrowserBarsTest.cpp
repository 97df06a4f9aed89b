/*
 * Checks the bars around the games table: the footer with its count and its button for older
 * games, the banner that names a statistics filter, and the banner that counts down rate limits.
 * The fixture answers online requests itself, recording every month asked for and keeping the
 * answers back when a test wants to look at the loading state. Rate limits run on a fake clock, so
 * their countdowns move only when a test advances it. The last test stacks the bars in one window,
 * measures them and saves a picture.
 */
#include "app/browser/GamesBrowserBars.h"
#include "app/look/AppTooltip.h"
#include "app/look/Appearance.h"
#include "app/look/BusyIndicator.h"
#include "app/state/OnlineAccountsStore.h"
#include "core/settings/Settings.h"
#include "support/FakeClock.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace corvane {
namespace {

using namespace std::chrono_literals;

class GamesBrowserBarsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The expected texts are French, plurals and month names included, so the default locale
        // must be set before a test builds its widgets.
        QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
        vm.setOnlineSources({.fetch =
                                 [this](OnlinePlatform, const QString&, YearMonth month,
                                        std::function<void(OnlineSources::Answer)> done) {
                                     asked.push_back(month);
                                     // A held answer leaves the load unfinished until the test
                                     // calls it; otherwise the empty answer arrives before fetch
                                     // even returns.
                                     if (holdAnswers)
                                         held.push_back(std::move(done));
                                     else
                                         done({});
                                 },
                             .accounts = &accounts,
                             .currentMonth =
                                 [] {
                                     // A fixed month keeps the expected list of requests the same
                                     // whatever day the tests run.
                                     return YearMonth{2024, 3};
                                 }});
    }
    void TearDown() override { QLocale::setDefault(before); }

    // Copied when the fixture is constructed, before SetUp changes the default, so TearDown can
    // put the earlier locale back.
    const QLocale before;
    test::ScopedSettings scoped;
    OnlineAccountsStore accounts{Settings::shared(), OnlineAccountsStore::Services{}};
    AppTooltips tooltips{Settings::shared()};
    AllGamesBrowserViewModel vm;
    std::vector<YearMonth> asked;
    bool holdAnswers = false;
    std::vector<std::function<void(OnlineSources::Answer)>> held;
};

TEST_F(GamesBrowserBarsTest, TheFooterOffersOlderGamesOnlyWhileThereAreAccountsAndHistoryLeft) {
    GamesTableFooter footer(vm, &accounts, &tooltips);
    footer.setCounts(1, 1);
    EXPECT_EQ(footer.countLabel()->text(), "1 partie");
    // isHidden reads the widget's own flag and so can answer before the footer is shown; isVisible
    // would be false until then.
    EXPECT_TRUE(footer.loadMoreButton()->isHidden()) << "no active account";
    EXPECT_TRUE(footer.spinner()->isHidden());

    // The footer gets no call here: it has to notice the new account through the store it was
    // given.
    accounts.addAccount(OnlinePlatform::lichess, QStringLiteral("alix"));
    ASSERT_FALSE(footer.loadMoreButton()->isHidden());
    EXPECT_EQ(footer.loadMoreButton()->text(), "Charger plus");
    EXPECT_EQ(appTooltipText(footer.loadMoreButton()), "Charger les parties en ligne d'avant maintenant");

    holdAnswers = true;
    QTest::mouseClick(footer.loadMoreButton(), Qt::LeftButton);
    EXPECT_FALSE(footer.spinner()->isHidden()) << "loading";
    footer.show();
    EXPECT_TRUE(footer.spinner()->isTurning()) << "a mark that turns, not a bar that looks full";
    EXPECT_TRUE(footer.loadMoreButton()->isHidden());
    // Cleared before the loop, so a request made while the held answers run is answered on the
    // spot and the vector does not grow under the function being called.
    holdAnswers = false;
    for (std::size_t i = 0; i < held.size(); ++i)
        held[i]({});
    // One click walks back from the current month: March, February, then January 2024, all
    // answered with nothing.
    EXPECT_EQ(asked, (std::vector<YearMonth>{{2024, 3}, {2024, 2}, {2024, 1}})) << "one page";
    EXPECT_TRUE(footer.spinner()->isHidden());
    EXPECT_TRUE(footer.loadMoreButton()->isHidden()) << "three empty months end the history";

    // History is declared open again by hand, with December 2023 as the oldest month loaded, so
    // the button returns and its tooltip names that month instead of now.
    vm.setReachedEndOfOnlineHistory(false);
    vm.setOldestLoadedMonth(YearMonth{2023, 12});
    ASSERT_FALSE(footer.loadMoreButton()->isHidden());
    EXPECT_EQ(appTooltipText(footer.loadMoreButton()), "Charger les parties en ligne d'avant Décembre 2023");
}

TEST_F(GamesBrowserBarsTest, TheStatisticsBannerNamesThePrefilterAndAsksToClearIt) {
    StatisticsFilterBanner banner;
    EXPECT_TRUE(banner.isHidden());
    SmartFolderCriteria criteria;
    // Given as C50 then B20 but expected as B20 then C50: the banner's text does not follow the
    // order of insertion.
    criteria.ecoCodes = {QStringLiteral("C50"), QStringLiteral("B20")};
    criteria.playerColor = QStringLiteral("white");
    banner.setPrefilter(criteria);
    EXPECT_FALSE(banner.isHidden());
    EXPECT_EQ(banner.textLabel()->text(), "Filtré depuis les Statistiques : B20, C50 · Blancs");
    int cleared = 0;
    QObject::connect(&banner, &StatisticsFilterBanner::clearRequested, [&] { ++cleared; });
    QTest::mouseClick(banner.clearButton(), Qt::LeftButton);
    EXPECT_EQ(cleared, 1);
    // An absent filter is what hides the banner, as opposed to criteria with nothing set.
    banner.setPrefilter(std::nullopt);
    EXPECT_TRUE(banner.isHidden());
}

TEST_F(GamesBrowserBarsTest, TheRateLimitBannerCountsDownAndGoesAwayWithItsTimer) {
    test::FakeClock clock;
    OnlineRateLimitStatus status(clock);
    RateLimitBanner banner(&status, [&clock] { return clock.wallNow(); });
    EXPECT_TRUE(banner.isHidden());
    EXPECT_FALSE(banner.timer().isActive());

    // The fraction is dropped, not rounded: 42.7 seconds left reads 42s.
    status.markLimited(OnlinePlatform::lichess, 42.7);
    EXPECT_FALSE(banner.isHidden());
    EXPECT_TRUE(banner.timer().isActive());
    EXPECT_EQ(banner.entriesLabel()->text(), "Lichess dans 42s");

    status.markLimited(OnlinePlatform::chesscom, 3.5);
    // After one second 41.7 and 2.5 remain, shown as 41s and 2s. tick is called by hand so the
    // test need not wait for the real timer.
    clock.advance(1s);
    banner.tick();
    const QString both = banner.entriesLabel()->text();
    // Either order of the two platforms is accepted; only the texts and the separator are fixed.
    EXPECT_TRUE(both == "Lichess dans 41s · Chess.com dans 2s" ||
                both == "Chess.com dans 2s · Lichess dans 41s")
        << both.toStdString();

    // Four seconds have now passed: 42.7 leaves 38.7, while the limit of 3.5 is over.
    clock.advance(3s);
    banner.tick();
    EXPECT_EQ(banner.entriesLabel()->text(), "Lichess dans 38s") << "a passed limit leaves";

    // At 44 seconds both limits are past, so the banner hides and its timer must stop as well.
    clock.advance(40s);
    banner.tick();
    EXPECT_TRUE(banner.isHidden());
    EXPECT_FALSE(banner.timer().isActive());
}

// The footer, both banners and the three source marks in a real window.
TEST_F(GamesBrowserBarsTest, ScreenshotOfTheFooterBannersAndSourceMarks) {
    accounts.addAccount(OnlinePlatform::lichess, QStringLiteral("alix"));
    // Clock and status are declared before the window, hence destroyed after it: the banner inside
    // keeps a pointer to one and a lambda reading the other.
    test::FakeClock clock;
    OnlineRateLimitStatus status(clock);
    status.markLimited(OnlinePlatform::lichess, 42.7);

    // A window of no managed appearance is drawn dark, the application's default.
    QWidget window;
    window.setPalette(paletteFor(ColorScheme::dark));
    window.setAutoFillBackground(true);
    window.resize(720, 260);
    auto* column = new QVBoxLayout(&window);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Built after the limit was marked, unlike in the countdown test, so the banner must pick up a
    // limit already running.
    auto* limits = new RateLimitBanner(
        &status, [&clock] { return clock.wallNow(); }, &window);
    column->addWidget(limits);
    auto* statistics = new StatisticsFilterBanner(&window);
    SmartFolderCriteria criteria;
    criteria.ecoCodes = {QStringLiteral("C50"), QStringLiteral("B20")};
    criteria.playerColor = QStringLiteral("white");
    statistics->setPrefilter(criteria);
    column->addWidget(statistics);
    auto* marks = new QHBoxLayout();
    marks->setContentsMargins(12, 8, 12, 8);
    std::vector<QLabel*> icons;
    for (auto source : {UnifiedGameItem::SourceKind::local, UnifiedGameItem::SourceKind::lichess,
                        UnifiedGameItem::SourceKind::chesscom}) {
        auto* icon = new QLabel(&window);
        icon->setPixmap(sourceIconPixmap(source, &window));
        marks->addWidget(icon);
        icons.push_back(icon);
    }
    marks->addStretch();
    column->addLayout(marks);
    column->addStretch();
    auto* footer = new GamesTableFooter(vm, &accounts, &tooltips, &window);
    footer->setCounts(30, 30);
    column->addWidget(footer);
    window.show();
    // Visibility and label widths below mean something only once the window is shown and laid out.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    EXPECT_EQ(footer->countLabel()->text(), "30 parties");
    EXPECT_TRUE(footer->loadMoreButton()->isVisible());
    EXPECT_TRUE(statistics->isVisible());
    EXPECT_TRUE(limits->isVisible());
    EXPECT_EQ(limits->entriesLabel()->text(), "Lichess dans 42s");
    // The size is compared in device-independent units, so a high-density screen gives 18 by 18 as
    // well.
    for (QLabel* icon : icons)
        EXPECT_EQ(icon->pixmap().deviceIndependentSize(), QSizeF(18, 18));
    // Nothing clipped: each text fits its label.
    for (QLabel* label : window.findChildren<QLabel*>())
        if (!label->text().isEmpty()) {
            EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->width())
                << label->text().toStdString();
        }
    const QString shots = QStringLiteral(CORVANE_BINARY_DIR "/screenshots");
    // Saving a pixmap does not create missing folders, so the path is made first.
    QDir().mkpath(shots);
    EXPECT_TRUE(window.grab().save(shots + "/games-browser-footer-banners.png"));
}

} // namespace
} // namespace corvane
