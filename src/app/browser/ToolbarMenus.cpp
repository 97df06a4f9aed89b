/*
 * Works out the texts, choices and enabled states behind the toolbar's menus, and the criteria a
 * new saved view starts from. The functions keep no state: they read the view model, the accounts
 * or tags passed in, and a BrowserViewFilters with the place and the analysis filter. Two private
 * predicates define "narrowed" for time classes and results, and the filter count, proposed name,
 * saved criteria and savable test share them. The savable test follows the fields the criteria
 * function fills, so a filter added to one belongs in the other.
 */
#include "app/browser/ToolbarMenus.h"

#include "app/browser/AllGamesBrowserViewModel.h"
#include "core/library/SmartFolderEditor.h"
#include "core/util/TextTrimming.h"

#include <QDate>
#include <QLocale>
#include <QStringList>

namespace corvane {

namespace {

// An emptied set narrows too.
bool narrowsTimeClasses(const AllGamesBrowserViewModel& vm) {
    // Only the sizes are compared, which relies on the model's set holding nothing but classes
    // from allTimeClasses().
    return vm.includeTimeClasses().size() < AllGamesBrowserViewModel::allTimeClasses().size();
}

bool narrowsResults(const AllGamesBrowserViewModel& vm) {
    return vm.showOnlyResults().size() < AllGamesBrowserViewModel::allResults().size();
}

} // namespace

qint64 narrowedFilterCount(const AllGamesBrowserViewModel& vm, const BrowserViewFilters& view) {
    // Each group adds 0 or 1, however much it leaves out: two time classes switched off plus "not
    // imported" give 2.
    return qint64(narrowsTimeClasses(vm)) + qint64(narrowsResults(vm)) +
           qint64(view.analysisFilterID != u"all") + qint64(vm.showOnlyNonImported()) +
           qint64(vm.showOnlyInAnalysisQueue());
}

QString filtersMenuTitle(qint64 narrowed) {
    return narrowed == 0 ? QStringLiteral("Filtres") : QStringLiteral("Filtres (%1)").arg(narrowed);
}

QList<YearMonth> monthMenuChoices(YearMonth current) {
    QList<YearMonth> months;
    // The month is stored before stepping back, so the list starts with `current` itself: from
    // March 2024 it ends with April 2022.
    for (int i = 0; i < 24; ++i) {
        months.push_back(current);
        current = current.previous();
    }
    return months;
}

QString monthMenuLabel(const std::optional<YearMonth>& selected) {
    return selected ? QStringLiteral("Mois : ") + selected->displayName(QLocale())
                    : QStringLiteral("Tous les mois");
}

QString accountsMenuLabel(const QList<OnlineAccount>& accounts) {
    if (accounts.isEmpty())
        return QStringLiteral("Comptes");
    // Inactive accounts count in the total only: two active out of three read "Comptes (2/3)".
    const qsizetype active =
        std::count_if(accounts.cbegin(), accounts.cend(), [](const OnlineAccount& a) { return a.isActive; });
    return QStringLiteral("Comptes (%1/%2)").arg(active).arg(accounts.size());
}

QString accountMenuTitle(const OnlineAccount& account) {
    // Any platform other than Lichess is labelled Chess.com here, so a further platform needs its
    // own case.
    QString title = account.username + QStringLiteral(" · ") +
                    (account.platform == OnlinePlatform::lichess ? QStringLiteral("Lichess")
                                                                 : QStringLiteral("Chess.com"));
    if (account.isEphemeral)
        title += QStringLiteral(" — session");
    return title;
}

QString defaultSaveViewName(const AllGamesBrowserViewModel& vm, const BrowserViewFilters& view,
                            const QList<Tag>& tags) {
    QStringList segments;
    // A segment of an emptied set is kept, empty: the name then starts with " · ".
    if (narrowsTimeClasses(vm))
        segments << SmartFolderEditor::chipLabels(SmartFolderEditor::timeClassChips(),
                                                  vm.includeTimeClasses())
                        .join(u'/');
    if (narrowsResults(vm))
        segments << SmartFolderEditor::chipLabels(SmartFolderEditor::resultChips(), vm.showOnlyResults())
                        .join(u'/');
    if (view.place.kind() == BrowserPlace::Kind::tag) {
        // A tag no longer in the list adds no segment: "#Finales · Analysées" becomes "Analysées".
        const auto tag =
            std::find_if(tags.cbegin(), tags.cend(), [&](const Tag& t) { return t.id == view.place.id(); });
        if (tag != tags.cend())
            segments << QStringLiteral("#") + tag->name;
    }
    if (view.analysisFilterID == u"analyzed")
        segments << QStringLiteral("Analysées");
    if (const std::optional<YearMonth>& month = vm.selectedMonth())
        segments << month->displayName(QLocale());
    return segments.isEmpty() ? QStringLiteral("Ma vue") : segments.join(QStringLiteral(" · "));
}

SmartFolderCriteria currentViewCriteria(const AllGamesBrowserViewModel& vm, const BrowserViewFilters& view) {
    SmartFolderCriteria criteria;
    if (const std::optional<YearMonth>& month = vm.selectedMonth()) {
        const QDate first(int(month->year), int(month->month), 1);
        // A month that gives no valid date leaves both bounds unset.
        if (first.isValid()) {
            // startOfDay() gives the first moment that exists on that day, which is not midnight
            // where a clock change skips it.
            const QDateTime start = first.startOfDay();
            criteria.dateFrom = start;
            // The end is derived from the next month's start, so month lengths and leap years need
            // no table: February 2024 runs from the 1st at 00:00:00 to the 29th at 23:59:59.
            const QDateTime next = first.addMonths(1).startOfDay();
            if (next.isValid())
                criteria.dateTo = next.addSecs(-1);
        }
    }
    if (narrowsTimeClasses(vm))
        criteria.timeClasses = vm.includeTimeClasses();
    if (narrowsResults(vm))
        criteria.results = vm.showOnlyResults();
    // "notAnalyzed" leaves this false, just like "all": only "analyzed" is carried into the view.
    criteria.analyzedOnly = view.analysisFilterID == u"analyzed";
    if (view.place.kind() == BrowserPlace::Kind::tag)
        criteria.requiredTagIDs = {view.place.id()};
    if (const QString search = text::trimSpacesAndTabs(vm.searchText()); !search.isEmpty())
        criteria.searchText = search;
    return criteria;
}

// Narrower than narrowedFilterCount(): "notAnalyzed", "not imported" and the analysis queue do not
// count, as currentViewCriteria() writes nothing for them.
bool hasSavableFilters(const AllGamesBrowserViewModel& vm, const BrowserViewFilters& view) {
    return vm.selectedMonth() || narrowsTimeClasses(vm) || narrowsResults(vm) ||
           view.analysisFilterID == u"analyzed" || view.place.kind() == BrowserPlace::Kind::tag ||
           !vm.searchText().trimmed().isEmpty();
}

bool saveViewAllowed(const BrowserPlace& place, bool savable) {
    const BrowserPlace::Kind kind = place.kind();
    // From a tag the place alone makes the view savable, by hasSavableFilters(); from all games at
    // least one filter must be set.
    return savable && (kind == BrowserPlace::Kind::all || kind == BrowserPlace::Kind::tag);
}

QString saveViewTooltip(const BrowserPlace& place, bool savable) {
    // The first two kinds must stay those saveViewAllowed() accepts, or the tooltip would
    // contradict the button's state.
    switch (place.kind()) {
    case BrowserPlace::Kind::all:
    case BrowserPlace::Kind::tag:
        return savable ? QStringLiteral("Sauvegarde les filtres actifs en vue réutilisable")
                       : QStringLiteral("Activez au moins un filtre pour sauvegarder cette vue");
    case BrowserPlace::Kind::position:
        return QStringLiteral("Une vue sauvegardée ne sait pas encoder une position — ses critères parlent "
                              "d'ouverture, de joueur et de date, pas de pièces sur des cases");
    default:
        return QStringLiteral("Une vue sauvegardée se crée depuis Toutes les parties ou depuis un tag");
    }
}

} // namespace corvane
