/*
 * Draws the statistics screen from a prepared report and works on grabbed pictures of it. One test
 * saves the pages as PNG files for a person to look at; the others measure pixels to check that
 * marks, squares and counts stand out from their ground. Each sets up scoped settings, accounts
 * and application state before the view, then replaces the builder, shows the view and starts the
 * build by hand. Pixels are read only once the report has arrived and pending events have run.
 */
#include "app/look/AppStyle.h"
#include "app/look/Appearance.h"
#include "app/look/Palette.h"
#include "app/look/SegmentedPicker.h"
#include "app/state/AppState.h"
#include "app/state/OnlineAccountsStore.h"
#include "app/statistics/DashboardLook.h"
#include "app/statistics/DashboardModel.h"
#include "app/statistics/DashboardView.h"
#include "app/statistics/InsightsView.h"
#include "core/settings/Settings.h"
#include "support/DashboardReport.h"
#include "support/Legibility.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QScrollBar>
#include <gtest/gtest.h>

namespace corvane {
namespace {

using namespace DashboardStats;

// Not a check of pixels: the pictures are looked at.
TEST(DashboardScreenshots, WholeDashboardInBothAppearances) {
    test::ScopedSettings settings;
    OnlineAccountsStore accounts(Settings::shared(), OnlineAccountsStore::Services{});
    accounts.addAccount(OnlinePlatform::lichess, "Alice");
    AppState state;
    state.setServices({.settings = &Settings::shared(), .onlineAccounts = &accounts});
    const QString shots = QStringLiteral(CORVANE_BINARY_DIR "/screenshots");
    // Saving a picture does not create missing folders, so the path has to exist first.
    QDir().mkpath(shots);
    Settings::shared().setValue(DashboardModel::timelineGranularityKey, "week");
    // The application's style, which marks the chosen scope.
    AppStyle style;
    for (const char* appearance : {"light", "dark"}) {
        // Written before the view is made, so that the view is built in this scheme rather than
        // switched to it.
        Settings::shared().setValue(Appearance::settingKey, appearance);
        InsightsView view(state, [] {}, {.openSettings = [] {}, .showGames = {}});
        WindowAppearance::attach(&view, &Settings::shared());
        // Replaced before the view is shown, so the pictures depend on the prepared report and not
        // on a library.
        view.model().setBuilder(
            [](const DashboardModel::Inputs&, std::stop_token) { return test::richReport(); });
        view.model().setFamilyExpanded("Sicilienne|w", true);
        view.resize(1200, 900);
        view.show();
        // The call skips the debounce. It has to follow show, because a hidden model starts no
        // build.
        view.model().startBuild();
        ASSERT_TRUE(test::waitUntil([&] { return view.model().report().has_value(); }));
        for (bool all : {true, false})
            view.dashboard()->scopeButton(all)->setStyle(&style);
        QApplication::processEvents();
        QScrollBar* bar = view.dashboard()->verticalScrollBar();
        int page = 0;
        // Moves down one viewport at a time. The scroll bar clamps the value, so the last picture
        // may overlap the one before: with a viewport of 800 and a maximum of 1000, the steps 0,
        // 800 and 1600 show 0, 800 and 1000.
        for (int at = 0;; at += view.dashboard()->viewport()->height()) {
            bar->setValue(at);
            QApplication::processEvents();
            EXPECT_TRUE(view.grab().save(
                QStringLiteral("%1/statistics-%2-%3.png").arg(shots, appearance).arg(page++)));
            if (at >= bar->maximum())
                break;
        }
        // A single page would mean that the content fits without scrolling, so the rich report was
        // not laid out in full.
        EXPECT_GE(page, 2);
    }
}

// The dashboard of a rich report, built and shown in the window's scheme.
bool showRichDashboard(InsightsView& view) {
    WindowAppearance::attach(&view, &Settings::shared());
    view.model().setBuilder(
        [](const DashboardModel::Inputs&, std::stop_token) { return test::richReport(); });
    // Much taller than a usual window, so that the parts measured later fall inside the grabbed
    // picture without scrolling.
    view.resize(1200, 2600);
    view.show();
    view.model().startBuild();
    // False means that the report did not arrive in time; callers must stop there, since the
    // widgets they look for depend on it.
    return test::waitUntil([&] { return view.model().report().has_value(); });
}

// The whites of the dashboard on the light card, and the chosen scope in both
// schemes, read from the pixels of the screen as drawn.
TEST(DashboardScreenshots, LightWhitesAndTheChosenScopeStandOut) {
    test::ScopedSettings settings;
    OnlineAccountsStore accounts(Settings::shared(), OnlineAccountsStore::Services{});
    accounts.addAccount(OnlinePlatform::lichess, "Alice");
    AppState state;
    state.setServices({.settings = &Settings::shared(), .onlineAccounts = &accounts});
    AppStyle style;
    for (const char* appearance : {"light", "dark"}) {
        SCOPED_TRACE(appearance);
        const bool light = QLatin1String(appearance) == QLatin1String("light");
        Settings::shared().setValue(Appearance::settingKey, appearance);
        InsightsView view(state, [] {}, {.openSettings = [] {}, .showGames = {}});
        ASSERT_TRUE(showRichDashboard(view));
        for (bool all : {true, false})
            view.dashboard()->scopeButton(all)->setStyle(&style);
        QApplication::processEvents();
        const QImage shot = view.grab().toImage();
        // Takes a point in the widget's own coordinates. Negative ones are allowed and read the
        // ground just beside it. The picture is indexed in the same units, which holds at a device
        // pixel ratio of 1.
        const auto at = [&](const QWidget* widget, QPoint point) {
            return shot.pixelColor(widget->mapTo(&view, point));
        };

        // The scope the settings hold ("me") against the other, beside their texts.
        QAbstractButton* chosen = view.dashboard()->scopeButton(false);
        QAbstractButton* other = view.dashboard()->scopeButton(true);
        ASSERT_TRUE(chosen->isChecked());
        // Near the left edge at mid-height, which reads the segment's fill rather than its centred
        // text.
        const QPoint inside(5, chosen->height() / 2);
        EXPECT_GE(test::colourDistance(at(chosen, inside), at(other, inside)), 150) << "more than a tint";
        auto* scope = qobject_cast<SegmentedPicker*>(chosen->parentWidget());
        ASSERT_TRUE(scope);
        for (const std::string& fault : test::segmentFaults(*scope, appearance))
            ADD_FAILURE() << fault;
        if (!light)
            continue;

        // White's dot beside "Avec les Blancs": its edge is darker than the card around it.
        SideDot* dot = nullptr;
        QWidget* column = view.findChild<QWidget*>("corvane.statistics.families.white");
        ASSERT_TRUE(column);
        // Keeps the first dot found in White's column; the cast selects it by its C++ type, as no
        // object name is used.
        for (QWidget* inner : column->findChildren<QWidget*>())
            if (!dot)
                dot = dynamic_cast<SideDot*>(inner);
        ASSERT_TRUE(dot);
        int darkest = 255;
        // Scans the whole middle row because the edge may be a single pixel wide and its exact
        // place is not known. A card at 255 with an edge at 200 gives 55, which passes the 40
        // asked for.
        for (int x = 0; x < dot->width(); ++x)
            darkest = std::min(darkest, at(dot, QPoint(x, dot->height() / 2)).lightness());
        EXPECT_GE(at(dot, QPoint(-3, dot->height() / 2)).lightness() - darkest, 40);

        // An empty day of the activity map against the card between the squares.
        const QDate empty = QDate::currentDate().addDays(-10);
        QWidget* day = nullptr;
        // The day squares share one object name, so the date property is what tells them apart.
        for (QWidget* cell : view.findChildren<QWidget*>("corvane.statistics.activity.day"))
            if (cell->property("day").toDate() == empty)
                day = cell;
        ASSERT_TRUE(day);
        // One point lies inside the square and the other two pixels to its left, in the gap where
        // the card shows.
        const QColor centre = at(day, QPoint(6, 6)), ground = at(day, QPoint(-2, 6));
        EXPECT_GE(ground.lightness() - centre.lightness(), 12) << "the empty day shows on the card";
    }
}

// The counts in the donuts' holes take the new scheme's colour at a live
// switch, both ways, as a dashboard opened in that scheme shows them.
TEST(DashboardScreenshots, TheDonutCountsFollowALiveSwitch) {
    test::ScopedSettings settings;
    OnlineAccountsStore accounts(Settings::shared(), OnlineAccountsStore::Services{});
    AppState state;
    state.setServices({.settings = &Settings::shared(), .onlineAccounts = &accounts});
    // Starting in dark makes the first step of the loop a real change to light, and the second a
    // change back.
    Settings::shared().setValue(Appearance::settingKey, "dark");
    InsightsView view(state, [] {}, {.openSettings = [] {}, .showGames = {}});
    ASSERT_TRUE(showRichDashboard(view));
    QApplication::processEvents();
    // The same labels are used through both switches, so their colour has to change in place,
    // without the dashboard being rebuilt.
    const QList<QLabel*> totals = view.findChildren<QLabel*>("corvane.statistics.distribution.total");
    ASSERT_EQ(totals.size(), 2);
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        const char* name = scheme == ColorScheme::light ? "light" : "dark";
        Settings::shared().setValue(Appearance::settingKey, name);
        QApplication::processEvents();
        const QImage shot = view.grab().toImage();
        for (QLabel* total : totals) {
            // The palette shows which colour the label was given; the contrast below checks what
            // was really painted, which a style or a stale background could change.
            EXPECT_EQ(total->palette().color(QPalette::WindowText), Palette::textTitle.resolve(scheme))
                << name << " " << total->text().toStdString();
            const QRect box(total->mapTo(&view, QPoint(0, 0)), total->size());
            // Reads the ground 30 pixels left of the label's centre, level with the digits. The
            // point has to stay inside the ring and clear of the text, so a longer count or a
            // smaller donut would need another offset.
            const QColor hole = shot.pixelColor(box.center().x() - 30, box.center().y());
            EXPECT_GE(test::inkContrast(shot, box, hole), 4.5) << name << " " << total->text().toStdString();
        }
    }
}

} // namespace
} // namespace corvane
