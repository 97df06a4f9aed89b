#pragma once

#include "core/library/BrowserPlace.h"
#include "core/library/SmartFolderCriteria.h"
#include "core/online/OnlineAccount.h"
#include "core/online/YearMonth.h"
#include "core/studies/StudyFolderFiles.h"

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace corvane {

class AllGamesBrowserViewModel;

// What the toolbar's menus read of the browser besides its model.
struct BrowserViewFilters {
    // "all", "analyzed" or "notAnalyzed".
    QString analysisFilterID = QStringLiteral("all");
    BrowserPlace place = BrowserPlace::all();
};

// How many of the filters menu's five groups narrow the list (0 to 5); the
// month and the search never count.
qint64 narrowedFilterCount(const AllGamesBrowserViewModel& vm, const BrowserViewFilters& view);
// "Filtres", else "Filtres (n)".
QString filtersMenuTitle(qint64 narrowed);

// `current` and the 23 months before it, newest first.
QList<YearMonth> monthMenuChoices(YearMonth current);
// "Tous les mois", else "Mois : " and the month's name.
QString monthMenuLabel(const std::optional<YearMonth>& selected);

// "Comptes", else "Comptes (active/all)", session accounts included.
QString accountsMenuLabel(const QList<OnlineAccount>& accounts);
// "name · Lichess", with " — session" for an account of this launch only.
QString accountMenuTitle(const OnlineAccount& account);

// The name the save-view popover proposes: the narrowed time classes and
// results, the tag, "Analysées" and the month, joined by " · "; "Ma vue" for none.
QString defaultSaveViewName(const AllGamesBrowserViewModel& vm, const BrowserViewFilters& view,
                            const QList<Tag>& tags);
// What a saved view made now keeps: the month as its first to last second in
// local time, the narrowed classes and results, "analysed only", the tag of a
// tag place and the search trimmed of spaces and tabs.
SmartFolderCriteria currentViewCriteria(const AllGamesBrowserViewModel& vm, const BrowserViewFilters& view);

// Whether a saved view made now would narrow anything: a month, narrowed
// classes or results, "analysed only", a tag place or a search that is not blank.
bool hasSavableFilters(const AllGamesBrowserViewModel& vm, const BrowserViewFilters& view);
// Saved views are made from all games or a tag only.
bool saveViewAllowed(const BrowserPlace& place, bool savable);
// Why the save-view button is off, or what it does.
QString saveViewTooltip(const BrowserPlace& place, bool savable);

} // namespace corvane
