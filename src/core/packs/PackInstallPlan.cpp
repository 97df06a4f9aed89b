/*
 * Works out what installing a pack would do, without installing anything. PackInstallPlanner::plan
 * compares each pack item with the local state and gives it a verdict and default choices. The two
 * setters return changed copies of the plan, and PackItemPlan::action combines inclusion, verdict
 * and resolution when asked. Counts are likewise worked out from the entries at each call, so
 * there are no stored totals to keep in step.
 */
#include "core/packs/PackInstallPlan.h"

#include <QHash>

#include <algorithm>

namespace corvane {

namespace {

// Finds the case whose rawValue equals the text, so the spellings stand in one place only. The
// match is case-sensitive, unknown text gives none, and a new enum value can be read back only
// once it is in allCases.
template <typename Enum, std::size_t N>
std::optional<Enum> fromRaw(QStringView raw, const std::array<Enum, N>& cases, QString (*rawValue)(Enum)) {
    for (const Enum value : cases)
        if (raw == rawValue(value))
            return value;
    return std::nullopt;
}

} // namespace

namespace PackItemVerdicts {
QString rawValue(PackItemVerdict verdict) {
    switch (verdict) {
    // The enumerator has an underscore because new is a C++ keyword; the raw text has none.
    case PackItemVerdict::new_:
        return QStringLiteral("new");
    case PackItemVerdict::update:
        return QStringLiteral("update");
    case PackItemVerdict::identical:
        return QStringLiteral("identical");
    case PackItemVerdict::locallyModified:
        return QStringLiteral("locallyModified");
    }
    return {};
}
std::optional<PackItemVerdict> fromRawValue(QStringView raw) {
    return fromRaw(raw, allCases, rawValue);
}
} // namespace PackItemVerdicts

namespace PackConflictResolutions {
QString rawValue(PackConflictResolution resolution) {
    switch (resolution) {
    case PackConflictResolution::keepMine:
        return QStringLiteral("keepMine");
    case PackConflictResolution::takeTheirs:
        return QStringLiteral("takeTheirs");
    case PackConflictResolution::keepBoth:
        return QStringLiteral("keepBoth");
    }
    return {};
}
std::optional<PackConflictResolution> fromRawValue(QStringView raw) {
    return fromRaw(raw, allCases, rawValue);
}
} // namespace PackConflictResolutions

namespace PackItemActions {
QString rawValue(PackItemAction action) {
    switch (action) {
    case PackItemAction::install:
        return QStringLiteral("install");
    case PackItemAction::replace:
        return QStringLiteral("replace");
    case PackItemAction::skip:
        return QStringLiteral("skip");
    case PackItemAction::installAlongside:
        return QStringLiteral("installAlongside");
    }
    return {};
}
std::optional<PackItemAction> fromRawValue(QStringView raw) {
    return fromRaw(raw, allCases, rawValue);
}
} // namespace PackItemActions

// Inclusion is tested first, so an entry left out is skipped whatever its verdict. The resolution
// counts only for a locally modified copy, and an identical item is skipped even when included.
PackItemAction PackItemPlan::action() const {
    if (!isIncluded)
        return PackItemAction::skip;
    switch (verdict) {
    case PackItemVerdict::new_:
        return PackItemAction::install;
    case PackItemVerdict::update:
        return PackItemAction::replace;
    case PackItemVerdict::identical:
        return PackItemAction::skip;
    case PackItemVerdict::locallyModified:
        switch (resolution) {
        case PackConflictResolution::keepMine:
            return PackItemAction::skip;
        case PackConflictResolution::takeTheirs:
            return PackItemAction::replace;
        case PackConflictResolution::keepBoth:
            return PackItemAction::installAlongside;
        }
    }
    return PackItemAction::skip;
}

// An item with an installed copy goes by that copy's title, which may differ from the pack's.
QString PackItemPlan::displayTitle() const {
    return existing ? existing->localTitle : item.title;
}

// Counts by verdict alone: entries the user left out are included in the figures.
PackVerdictCounts PackInstallPlan::verdictCounts(PackItemKind kind) const {
    PackVerdictCounts counts;
    for (const PackItemPlan& entry : entries) {
        if (entry.item.kind != kind)
            continue;
        switch (entry.verdict) {
        case PackItemVerdict::new_:
            ++counts.new_;
            break;
        case PackItemVerdict::update:
            ++counts.update;
            break;
        case PackItemVerdict::identical:
            ++counts.identical;
            break;
        case PackItemVerdict::locallyModified:
            ++counts.locallyModified;
            break;
        }
    }
    return counts;
}

PackVerdictCounts PackInstallPlan::totalCounts() const {
    PackVerdictCounts total;
    // Sums over the listed kinds, so an item whose kind is not in allCases would be missing from
    // the total.
    for (const PackItemKind kind : PackItemKinds::allCases) {
        const PackVerdictCounts counts = verdictCounts(kind);
        total.new_ += counts.new_;
        total.update += counts.update;
        total.identical += counts.identical;
        total.locallyModified += counts.locallyModified;
    }
    return total;
}

// Returns copies; changing them does not change the plan. Entries left out are listed too.
QList<PackItemPlan> PackInstallPlan::conflicts() const {
    QList<PackItemPlan> found;
    for (const PackItemPlan& entry : entries)
        if (entry.verdict == PackItemVerdict::locallyModified)
            found.append(entry);
    return found;
}

// An identical item that would be refiled counts as a change although its action is skip. A plan
// without entries changes nothing, as all_of is true for an empty range.
bool PackInstallPlan::changesNothing() const {
    return std::all_of(entries.cbegin(), entries.cend(), [](const PackItemPlan& entry) {
        return entry.action() == PackItemAction::skip && !entry.refiles;
    });
}

qsizetype PackInstallPlan::refileCount(PackItemKind kind) const {
    return std::count_if(entries.cbegin(), entries.cend(),
                         [&](const PackItemPlan& entry) { return entry.item.kind == kind && entry.refiles; });
}

// An id that is not in the plan gives an unchanged copy.
PackInstallPlan PackInstallPlan::settingIncluded(bool included, const QUuid& itemID) const {
    PackInstallPlan copy = *this;
    for (PackItemPlan& entry : copy.entries)
        if (entry.item.id == itemID)
            entry.isIncluded = included;
    return copy;
}

// Sets one answer for all conflicts at once; other entries keep theirs, since action() does not
// read it for them.
PackInstallPlan PackInstallPlan::settingResolution(PackConflictResolution resolution) const {
    PackInstallPlan copy = *this;
    for (PackItemPlan& entry : copy.entries)
        if (entry.verdict == PackItemVerdict::locallyModified)
            entry.resolution = resolution;
    return copy;
}

namespace PackInstallPlanner {

PackInstallPlan plan(const CorvanePack& pack, const PackLocalState& local) {
    // Points into local.installed, which must stay unchanged while this function runs; the
    // returned plan holds copies instead.
    QHash<QUuid, const InstalledPackItem*> copies;
    std::optional<qint64> installedVersion;
    for (const InstalledPackItem& copy : local.installed) {
        if (copy.marks.packID != pack.pack.id)
            continue;
        // If two copies carry the same item id, the later one in the list replaces the earlier.
        // The installed version is the highest met: copies at 2 and 3 give 3, and no copy of this
        // pack leaves it none.
        copies.insert(copy.marks.itemID, &copy);
        installedVersion = std::max(installedVersion.value_or(0), copy.marks.packVersion);
    }

    QSet<QUuid> folderIDs;
    for (const PackFolder& folder : pack.folders)
        folderIDs.insert(folder.id);
    QHash<QUuid, QString> tagNames;
    // A tag with a blank name is left out here, so it can never count as missing from a copy.
    for (const PackTag& tag : pack.tags)
        if (!tag.name.trimmed().isEmpty())
            tagNames.insert(tag.id, tag.name.trimmed());
    // What an install would give the copy and it lacks: its pack folder when
    // it is in none (one the user chose stays), a tag of that name in any case.
    const auto lacksFiling = [&](const PackItem& item, const PackLocalFiling& filing) {
        // A folder id that names no folder of this pack is ignored.
        if (item.folderID && folderIDs.contains(*item.folderID) && !filing.inFolder)
            return true;
        // One missing tag is enough. A pack tag "Endgame" is not missing from a copy tagged
        // "endgame".
        return std::any_of(item.tagIDs.cbegin(), item.tagIDs.cend(), [&](const QUuid& id) {
            const auto name = tagNames.constFind(id);
            return name != tagNames.cend() &&
                   std::none_of(filing.tagNames.cbegin(), filing.tagNames.cend(), [&](const QString& own) {
                       return own.compare(*name, Qt::CaseInsensitive) == 0;
                   });
        });
    };

    PackInstallPlan plan{pack.pack, pack.folders, pack.tags, {}, installedVersion};
    plan.entries.reserve(pack.items.size());
    for (const PackItem& item : pack.items) {
        // The values are given by position, so they must follow the order of the fields in
        // PackItemPlan.
        PackItemPlan entry{item, PackItemVerdict::new_, std::nullopt, true, PackConflictResolution::keepMine,
                           false};
        // value() gives a null pointer for an id that has no copy. Equality with the pack is
        // tested before local changes, so a copy edited into the pack's own text is identical, not
        // a conflict.
        if (const InstalledPackItem* copy = copies.value(item.id)) {
            entry.existing = *copy;
            // The item's hash is never compared with the one in the marks: a
            // copy the user edited stays theirs even when the pack did not change.
            if (copy->currentContentHash == item.contentHash)
                entry.verdict = PackItemVerdict::identical;
            else if (!copy->isLocallyModified())
                entry.verdict = PackItemVerdict::update;
            else
                entry.verdict = PackItemVerdict::locallyModified;
            const auto filing =
                copy->localID ? local.filings.constFind(*copy->localID) : local.filings.cend();
            // Games are never refiled, nor are copies whose text differs from the pack's. The test
            // against cend() must come before the iterator is read, as a copy may have no local id
            // or no filing.
            entry.refiles = entry.verdict == PackItemVerdict::identical && item.kind != PackItemKind::game &&
                            filing != local.filings.cend() && lacksFiling(item, *filing);
        } else if (local.knownContentHashes.contains(item.contentHash)) {
            // The same text is known locally, but not as a copy of this item: existing stays none
            // and nothing is refiled.
            entry.verdict = PackItemVerdict::identical;
        }
        // Identical items start left out. A conflict starts included but with keepMine, so its
        // action is skip until another resolution is set.
        entry.isIncluded = entry.verdict != PackItemVerdict::identical;
        plan.entries.append(std::move(entry));
    }
    return plan;
}

} // namespace PackInstallPlanner

} // namespace corvane
