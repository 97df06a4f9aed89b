/*
 * Turns study entries and library games into uniform items, then sorts them into places for the
 * composer's side column. The two item builders settle folder names, display texts and the folded
 * search key up front, so later filtering needs only the item. build then makes groups that point
 * at items by index, so the item vector must not be reordered or shortened without building again.
 */
#include "core/packs/composer/PackComposerCatalogue.h"

#include "core/studies/StudiesStore.h"
#include "core/util/TextFolding.h"

#include <QCollator>
#include <QCoreApplication>
#include <QLocale>

#include <algorithm>

namespace corvane {

namespace {

// The context string is part of the lookup key, so changing it detaches these texts from their
// translations. Without a translation Qt returns the source text itself.
QString translated(const char* text) {
    return QCoreApplication::translate("PackComposer", text);
}

// None has two causes: the item has no folder, or its folder id has no known name. In the second
// case the item keeps its placeID and is still grouped by it.
std::optional<QString> placeNameOf(const std::optional<QUuid>& placeID, const QHash<QUuid, QString>& names) {
    if (!placeID)
        return std::nullopt;
    const auto found = names.constFind(*placeID);
    if (found == names.constEnd())
        return std::nullopt;
    return *found;
}

// Only for display; code that needs the outcome must compare the stored result, as fromGame does
// for the winner. Other values pass through unchanged.
QString resultText(const QString& stored) {
    if (stored == u"*")
        return QStringLiteral("—");
    if (stored == u"1/2-1/2")
        return QStringLiteral("½-½");
    return stored;
}

// The one short-date formatter of the game rows. Libraries hold many games
// per day, and formatting is slow next to a lookup; a locale change starts afresh.
QString shortDate(const QDate& date) {
    struct Formatter {
        QLocale locale;
        QHash<QDate, QString> texts;
    };
    // One cache per thread, so no lock is needed.
    thread_local Formatter formatter;
    // A default-constructed QLocale reflects the current default, so comparing it on each call
    // catches a locale change before any old text is returned.
    if (const QLocale current; !(current == formatter.locale)) {
        formatter.locale = current;
        formatter.texts.clear();
    }
    auto found = formatter.texts.constFind(date);
    if (found == formatter.texts.constEnd())
        found = formatter.texts.insert(date, formatter.locale.toString(date, QLocale::ShortFormat));
    return *found;
}

// Treats a present but empty text like a missing one, so it adds no stray separator to the
// opening.
std::optional<QString> nonEmpty(const std::optional<QString>& text) {
    if (text && !text->isEmpty())
        return text;
    return std::nullopt;
}

} // namespace

PackComposerItem PackComposerItem::fromStudy(const StudyEntry& entry,
                                             const QHash<QUuid, QString>& folderNames,
                                             const QHash<QUuid, PackComposerStudyMeta>& metas) {
    PackComposerItem item;
    item.id = entry.id;
    item.placeID = entry.folderID;
    item.placeName = placeNameOf(entry.folderID, folderNames);
    item.tagIDs = entry.tagIDs;
    Study study{entry.title, entry.studyColor, std::nullopt};
    // A study without an entry keeps meta unset, which stays distinct from a summary whose counts
    // are zero.
    if (const auto meta = metas.constFind(entry.id); meta != metas.constEnd())
        study.meta = *meta;
    item.detail = std::move(study);
    // The folder name is part of the key, so an item can be found by its folder too. The key must
    // use the same folding as the query it is searched with.
    item.searchKey = text::foldForSearch(entry.title + u' ' + item.placeName.value_or(QString()));
    return item;
}

PackComposerItem PackComposerItem::fromGame(const LibraryGame& game,
                                            const QHash<QUuid, QString>& folderNames) {
    PackComposerItem item;
    item.id = game.id();
    item.placeID = game.folderID;
    item.placeName = placeNameOf(game.folderID, folderNames);
    item.tagIDs = QList<QUuid>(game.tagIDs.begin(), game.tagIDs.end());
    Game detail;
    detail.white = game.white.isEmpty() ? QStringLiteral("?") : game.white;
    detail.black = game.black.isEmpty() ? QStringLiteral("?") : game.black;
    detail.whiteElo = game.whiteElo;
    detail.blackElo = game.blackElo;
    detail.result = resultText(game.result);
    // The winner stays unset for draws, unfinished games and any other result, so unset does not
    // mean that Black won.
    if (game.result == u"1-0")
        detail.winnerIsWhite = true;
    else if (game.result == u"0-1")
        detail.winnerIsWhite = false;
    if (game.date)
        detail.dateText = shortDate(game.date->date());
    // Code and name are joined as "B90 · Najdorf"; with only one of them there is no separator,
    // and with neither the opening stays unset.
    QStringList opening;
    if (const auto eco = nonEmpty(game.ecoCode))
        opening << *eco;
    if (const auto name = nonEmpty(game.ecoName))
        opening << *name;
    if (!opening.isEmpty())
        detail.opening = opening.join(QStringLiteral(" · "));
    if (game.platform)
        detail.platform = detectOnlinePlatform(*game.platform);
    // Built before detail is moved into the item below, as it reads the names and opening from it.
    // The ecoFamily is searchable although the item does not store it separately.
    item.searchKey = text::foldForSearch(
        QStringList{detail.white, detail.black, item.placeName.value_or(QString()),
                    detail.opening.value_or(QString()), game.ecoFamily.value_or(QString())}
            .join(u' '));
    item.detail = std::move(detail);
    return item;
}

// One shared instance that lives until the program ends, so callers may hold the reference. It has
// no groups at all, unlike a built catalogue, which has at least the group of everything.
const PackComposerCatalogue& PackComposerCatalogue::empty() {
    static const PackComposerCatalogue none;
    return none;
}

// Files the items in one pass: each index goes into the full group and into exactly one of the
// unfiled group or a folder group. Folders appear only through their items, so a folder without
// items gets no group.
PackComposerCatalogue PackComposerCatalogue::build(PackComposerNature nature,
                                                   std::vector<PackComposerItem> items,
                                                   const QHash<QUuid, QString>& folderNames) {
    PackComposerCatalogue catalogue;
    PackComposerPlaceGroup all{
        PackComposerPlace::everything(), everythingLabel(nature), everythingIcon(nature), {}};
    PackComposerPlaceGroup unfiled{
        PackComposerPlace::unfiled(), unfiledLabel(nature), unfiledIcon(nature), {}};
    std::vector<PackComposerPlaceGroup> folders;
    // Holds positions rather than pointers, because adding a folder may move the vector's
    // elements.
    QHash<QUuid, size_t> folderAt;
    all.members.reserve(items.size());
    for (int i = 0; i < int(items.size()); ++i) {
        all.members.push_back(i);
        const auto& placeID = items[size_t(i)].placeID;
        if (!placeID) {
            unfiled.members.push_back(i);
            continue;
        }
        auto at = folderAt.constFind(*placeID);
        if (at == folderAt.constEnd()) {
            // Groups are keyed by id, so two folders missing from folderNames share the fallback
            // label but stay separate groups.
            folders.push_back({PackComposerPlace::folder(*placeID),
                               folderNames.value(*placeID, translated("Dossier sans nom")),
                               QStringLiteral("folder"),
                               {}});
            at = folderAt.insert(*placeID, folders.size() - 1);
        }
        folders[*at].members.push_back(i);
    }
    // Numeric mode compares digit runs as numbers, which puts "Lot 2" before "Lot 10".
    QCollator collator{QLocale()};
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Folders that compare equal keep the order in which their first items appeared. The positions
    // in folderAt no longer hold after this sort.
    std::stable_sort(folders.begin(), folders.end(), [&](const auto& a, const auto& b) {
        return compareAsFileBrowsers(collator, a.name, b.name) < 0;
    });
    catalogue.groups.push_back(std::move(all));
    if (!unfiled.members.empty())
        catalogue.groups.push_back(std::move(unfiled));
    // Must be computed before the folders are appended, while the last group is still a fixed one:
    // row 1 with an unfiled group, row 0 without.
    if (!folders.empty())
        catalogue.separatorRow = catalogue.groups.size() - 1;
    std::move(folders.begin(), folders.end(), std::back_inserter(catalogue.groups));
    catalogue.items = std::move(items);
    return catalogue;
}

QString everythingLabel(PackComposerNature nature) {
    switch (nature) {
    case PackComposerNature::studies:
        return translated("Toutes les études");
    case PackComposerNature::exercises:
        return translated("Tous les exercices");
    case PackComposerNature::games:
        break;
    }
    return translated("Toutes les parties");
}

QString unfiledLabel(PackComposerNature nature) {
    return nature == PackComposerNature::exercises ? translated("Hors lot") : translated("Sans dossier");
}

QString everythingIcon(PackComposerNature nature) {
    switch (nature) {
    case PackComposerNature::studies:
        return QStringLiteral("books.vertical.fill");
    case PackComposerNature::exercises:
        return QStringLiteral("square.grid.2x2.fill");
    case PackComposerNature::games:
        break;
    }
    return QStringLiteral("tray.full");
}

QString unfiledIcon(PackComposerNature nature) {
    return nature == PackComposerNature::exercises ? QStringLiteral("tray")
                                                   : QStringLiteral("folder.badge.minus");
}

// The pointer leads into the caller's vector and is valid only while that vector is unchanged.
// Null means that the place has no group, as when a folder's last item has gone.
const PackComposerPlaceGroup* groupForPlace(const PackComposerPlace& place,
                                            const std::vector<PackComposerPlaceGroup>& groups) {
    const auto found =
        std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.place == place; });
    return found == groups.end() ? nullptr : &*found;
}

} // namespace corvane
