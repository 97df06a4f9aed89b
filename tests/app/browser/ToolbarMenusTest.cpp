/*
 * Checks the pure functions behind the browser toolbar's menus: titles, labels, the proposed name
 * of a saved view, the criteria it stores, and whether saving is allowed. Each takes the view
 * model's filters, the view's place and analysis filter, or plain values, and returns a text, a
 * flag or criteria, so no widget is needed. Several results depend on the default locale or the
 * local time zone, which are process-wide; the tests that change them put them back at the end.
 */
#include "app/browser/ToolbarMenus.h"
#include "app/browser/AllGamesBrowserViewModel.h"
#include "core/positions/PositionQuery.h"

#include <QLocale>
#include <QTimeZone>
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace corvane {
namespace {

const QSet<QString> allClasses = AllGamesBrowserViewModel::allTimeClasses();

TEST(ToolbarMenus, TheFiltersTitleCountsTheNarrowedGroupsButNeverTheMonthOrTheSearch) {
    AllGamesBrowserViewModel vm;
    BrowserViewFilters view;
    EXPECT_EQ(filtersMenuTitle(narrowedFilterCount(vm, view)), "Filtres");
    vm.setSelectedMonth(YearMonth{2024, 3});
    vm.setSearchText(QStringLiteral("carlsen"));
    EXPECT_EQ(filtersMenuTitle(narrowedFilterCount(vm, view)), "Filtres");

    vm.setIncludeTimeClasses({});
    // No class at all is also a departure from the neutral state, in which all classes are ticked.
    EXPECT_EQ(filtersMenuTitle(narrowedFilterCount(vm, view)), "Filtres (1)") << "an empty set counts once";
    // Back to the full set, so the time classes stop counting. The four groups set below make the
    // 4 by themselves.
    vm.setIncludeTimeClasses(allClasses);
    vm.setShowOnlyResults({QStringLiteral("win")});
    view.analysisFilterID = QStringLiteral("notAnalyzed");
    vm.setShowOnlyNonImported(true);
    vm.setShowOnlyInAnalysisQueue(true);
    EXPECT_EQ(filtersMenuTitle(narrowedFilterCount(vm, view)), "Filtres (4)");
    vm.setIncludeTimeClasses({QStringLiteral("blitz"), QStringLiteral("rapid"), QStringLiteral("classical")});
    // Three classes out of the full set still add only one: groups are counted, not ticked boxes.
    EXPECT_EQ(filtersMenuTitle(narrowedFilterCount(vm, view)), "Filtres (5)");
}

TEST(ToolbarMenus, MonthChoicesAndAccountLabels) {
    // QLocale() copies the current default, which is put back below.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    // Newest first, going back over the year's end: from January 2025, 23 steps lead to February
    // 2023, so 24 entries in all.
    const QList<YearMonth> months = monthMenuChoices(YearMonth{2025, 1});
    ASSERT_EQ(months.size(), 24);
    EXPECT_EQ(months.front(), (YearMonth{2025, 1}));
    EXPECT_EQ(months[1], (YearMonth{2024, 12}));
    EXPECT_EQ(months.back(), (YearMonth{2023, 2}));
    // French month names are written in lower case, so the capital is added for display.
    EXPECT_EQ(months.front().displayName(QLocale()), "Janvier 2025");
    EXPECT_EQ(monthMenuLabel(std::nullopt), "Tous les mois");
    EXPECT_EQ(monthMenuLabel(YearMonth{2024, 3}), "Mois : Mars 2024");
    QLocale::setDefault(before);

    const auto account = [](const char* name, OnlinePlatform platform, bool active, bool ephemeral) {
        OnlineAccount made;
        made.username = QString::fromUtf8(name);
        made.platform = platform;
        made.isActive = active;
        made.isEphemeral = ephemeral;
        return made;
    };
    EXPECT_EQ(accountsMenuLabel({}), "Comptes");
    const QList<OnlineAccount> three{account("Magnus", OnlinePlatform::lichess, true, false),
                                     account("Hikaru", OnlinePlatform::chesscom, false, true),
                                     account("Alireza", OnlinePlatform::lichess, false, false)};
    // Active accounts over all accounts: only the first of the three is active.
    EXPECT_EQ(accountsMenuLabel(three), "Comptes (1/3)");
    EXPECT_EQ(accountMenuTitle(three[0]), "Magnus · Lichess");
    // An ephemeral account is marked as a session one, whether it is active or not.
    EXPECT_EQ(accountMenuTitle(three[1]), "Hikaru · Chess.com — session");
}

TEST(ToolbarMenus, TheProposedNameJoinsItsSegmentsInOrder) {
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    const Tag openings{QUuid::createUuid(), QStringLiteral("Ouvertures"), std::nullopt, {}};
    struct Case {
        const char* name;
        std::function<void(AllGamesBrowserViewModel&, BrowserViewFilters&)> set;
        QString proposal;
    };
    const Case cases[] = {
        {"neutral", [](auto&, auto&) {}, "Ma vue"},
        {"two classes",
         [](AllGamesBrowserViewModel& vm, auto&) {
             // Given as rapid then blitz, yet named Blitz/Rapide. A QSet has no order, so the name
             // must take its order from elsewhere.
             vm.setIncludeTimeClasses({QStringLiteral("rapid"), QStringLiteral("blitz")});
         },
         "Blitz/Rapide"},
        {"five segments",
         [&](AllGamesBrowserViewModel& vm, BrowserViewFilters& view) {
             // All five segments together, which fixes their order: class, result, tag, analysis,
             // month. The order of the calls here has no influence on it.
             vm.setIncludeTimeClasses({QStringLiteral("bullet")});
             vm.setShowOnlyResults({QStringLiteral("win")});
             view.place = BrowserPlace::tag(openings.id);
             view.analysisFilterID = QStringLiteral("analyzed");
             vm.setSelectedMonth(YearMonth{2024, 3});
         },
         "Bullet · Gagnées · #Ouvertures · Analysées · Mars 2024"},
        {"no class", [](AllGamesBrowserViewModel& vm, auto&) { vm.setIncludeTimeClasses({}); }, ""},
        {"no class, results narrowed",
         [](AllGamesBrowserViewModel& vm, auto&) {
             // An empty class set gives an empty segment, not a missing one. That is why the name
             // is blank when it stands alone, and starts with the separator when results follow.
             // The fallback name is for no segments at all.
             vm.setIncludeTimeClasses({});
             vm.setShowOnlyResults({QStringLiteral("draw"), QStringLiteral("loss")});
         },
         " · Perdues/Nulles"},
        {"tag gone, not analysed",
         [](auto&, BrowserViewFilters& view) {
             // An id missing from the given tags adds no segment, and neither does the filter for
             // games not analysed. Nothing is left, so the fallback name is used.
             view.place = BrowserPlace::tag(QUuid::createUuid());
             view.analysisFilterID = QStringLiteral("notAnalyzed");
         },
         "Ma vue"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh filters for each case, so nothing carries over from the one before.
        AllGamesBrowserViewModel vm;
        BrowserViewFilters view;
        c.set(vm, view);
        EXPECT_EQ(defaultSaveViewName(vm, view, {openings}), c.proposal);
    }
    QLocale::setDefault(before);
}

TEST(ToolbarMenus, TheCurrentViewKeepsTheMonthInLocalTimeAndOnlyWhatASavedViewCanHold) {
    const QByteArray zone = qgetenv("TZ");
    // A zone away from UTC, so that a month built in UTC would not match. tzset() makes the C
    // library read the variable again.
    qputenv("TZ", "America/New_York");
    tzset();
    AllGamesBrowserViewModel vm;
    BrowserViewFilters view;
    EXPECT_EQ(currentViewCriteria(vm, view), SmartFolderCriteria()) << "a neutral view matches every game";

    vm.setSelectedMonth(YearMonth{2024, 2});
    vm.setSearchText(QStringLiteral("   "));
    // This filter and the two below cannot be held by a saved view. The expected criteria have
    // only the dates, so all three must leave no trace, and so must the blank search above.
    vm.setShowOnlyNonImported(true);
    vm.setShowOnlyInAnalysisQueue(true);
    view.analysisFilterID = QStringLiteral("notAnalyzed");
    SmartFolderCriteria month;
    month.dateFrom = QDateTime(QDate(2024, 2, 1), QTime(0, 0));
    // 2024 is a leap year, so February ends on the 29th. The range closes on the month's last
    // second.
    month.dateTo = QDateTime(QDate(2024, 2, 29), QTime(23, 59, 59));
    const SmartFolderCriteria got = currentViewCriteria(vm, view);
    EXPECT_EQ(got, month);
    EXPECT_EQ(got.dateFrom->toString(Qt::ISODate), "2024-02-01T00:00:00");
    // New York is five hours behind UTC in February: -18000 seconds.
    EXPECT_EQ(got.dateFrom->offsetFromUtc(), -5 * 3600) << "local time";

    const QUuid tag = QUuid::createUuid();
    vm.setSelectedMonth(std::nullopt);
    vm.setSearchText(QStringLiteral(" \tcarlsen  "));
    // The expected criteria say nothing about classes, so an empty class set is not carried into
    // the saved view.
    vm.setIncludeTimeClasses({});
    vm.setShowOnlyResults({QStringLiteral("win"), QStringLiteral("draw")});
    view = {QStringLiteral("analyzed"), BrowserPlace::tag(tag)};
    SmartFolderCriteria narrowed;
    narrowed.results = {QStringLiteral("win"), QStringLiteral("draw")};
    narrowed.analyzedOnly = true;
    // The tag comes from the place being viewed, not from a filter.
    narrowed.requiredTagIDs = {tag};
    narrowed.searchText = QStringLiteral("carlsen");
    EXPECT_EQ(currentViewCriteria(vm, view), narrowed);

    // A null value means the variable was not set, which differs from set but empty, so it is
    // removed again instead of being written back as an empty string.
    if (zone.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", zone);
    tzset();
}

TEST(ToolbarMenus, TheSaveViewButtonNeedsAllGamesOrATagAndAFilterASavedViewKeeps) {
    const BrowserPlace tag = BrowserPlace::tag(QUuid::createUuid());
    const QString needFilter = QStringLiteral("Activez au moins un filtre pour sauvegarder cette vue");
    const QString elsewhere =
        QStringLiteral("Une vue sauvegardée se crée depuis Toutes les parties ou depuis un tag");
    struct Case {
        const char* name;
        BrowserPlace place;
        std::function<void(AllGamesBrowserViewModel&)> set;
        QString analysis;
        bool enabled;
        QString tooltip;
    };
    const Case cases[] = {
        {"all, not analysed only", BrowserPlace::all(), [](auto& vm) { vm.setShowOnlyNonImported(true); },
         "notAnalyzed", false, needFilter},
        {"all, blank search", BrowserPlace::all(), [](auto& vm) { vm.setSearchText(QStringLiteral(" \t ")); },
         "all", false, needFilter},
        {"all, a month", BrowserPlace::all(),
         [](auto& vm) {
             // A single filter that can be saved is enough. The two cases above fail because their
             // filters would be lost on saving.
             vm.setSelectedMonth(YearMonth{2024, 5});
         },
         "all", true, "Sauvegarde les filtres actifs en vue réutilisable"},
        {"all, analysed", BrowserPlace::all(), [](auto&) {}, "analyzed", true,
         "Sauvegarde les filtres actifs en vue réutilisable"},
        {"a tag alone", tag, [](auto&) {}, "all", true, "Sauvegarde les filtres actifs en vue réutilisable"},
        {"online", BrowserPlace::online(), [](auto& vm) { vm.setSearchText(QStringLiteral("x")); }, "all",
         false, elsewhere},
        {"a folder", BrowserPlace::folder(QUuid::createUuid()), [](auto& vm) { vm.setSearchText("x"); },
         "all", false, elsewhere},
        {"a position", BrowserPlace::position(PositionQuery(QStringLiteral("8/8/8/8/8/8/8/K6k w - - 0 1"))),
         [](auto& vm) { vm.setSearchText("x"); }, "all", false,
         "Une vue sauvegardée ne sait pas encoder une position — ses critères parlent d'ouverture, de joueur "
         "et de "
         "date, pas de pièces sur des cases"},
    };
    for (const Case& c : cases) {
        // The places further down have a search set, so their refusal comes from the place and not
        // from a missing filter. A tag needs no filter, as the place itself is one.
        SCOPED_TRACE(c.name);
        AllGamesBrowserViewModel vm;
        c.set(vm);
        const BrowserViewFilters view{c.analysis, c.place};
        // Two steps: first whether the filters leave anything to save, then whether the place
        // allows it. The button and its tooltip get the same flag, so the text explains the state
        // shown.
        const bool savable = hasSavableFilters(vm, view);
        EXPECT_EQ(saveViewAllowed(c.place, savable), c.enabled);
        EXPECT_EQ(saveViewTooltip(c.place, savable), c.tooltip);
    }
}

} // namespace
} // namespace corvane
