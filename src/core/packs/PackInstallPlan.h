#pragma once

#include "core/packs/CorvanePack.h"
#include "core/packs/PackPGNMarks.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <array>
#include <optional>

namespace corvane {

// A local study, exercise or library game whose PGN carries pack marks.
struct InstalledPackItem {
    PackPGNMarks::Marks marks;
    // PackContentHash::compute of the copy's text as it is now.
    QString currentContentHash;
    // By the store the copy was found in.
    PackItemKind kind = PackItemKind::study;
    QString localTitle;
    std::optional<QUuid> localID;

    // Edited since it was installed.
    bool isLocallyModified() const { return currentContentHash != marks.contentHash; }

    bool operator==(const InstalledPackItem&) const = default;
};

// Where a local study or exercise is filed.
struct PackLocalFiling {
    bool inFolder = false;
    QStringList tagNames;

    bool operator==(const PackLocalFiling&) const = default;
};

// What the planner knows of the user's side.
struct PackLocalState {
    // Every local item with pack marks, of any pack.
    QList<InstalledPackItem> installed;
    // The content hash of every readable local text, marked or not.
    QSet<QString> knownContentHashes;
    // The studies and exercises among the installed items, by local id.
    QHash<QUuid, PackLocalFiling> filings;

    bool operator==(const PackLocalState&) const = default;
};

// The raw value of each case below is its name.
enum class PackItemVerdict { new_, update, identical, locallyModified };
enum class PackConflictResolution { keepMine, takeTheirs, keepBoth };
enum class PackItemAction { install, replace, skip, installAlongside };

namespace PackItemVerdicts {
inline constexpr std::array<PackItemVerdict, 4> allCases{PackItemVerdict::new_, PackItemVerdict::update,
                                                         PackItemVerdict::identical,
                                                         PackItemVerdict::locallyModified};
QString rawValue(PackItemVerdict verdict);
std::optional<PackItemVerdict> fromRawValue(QStringView raw);
} // namespace PackItemVerdicts

namespace PackConflictResolutions {
inline constexpr std::array<PackConflictResolution, 3> allCases{
    PackConflictResolution::keepMine, PackConflictResolution::takeTheirs, PackConflictResolution::keepBoth};
QString rawValue(PackConflictResolution resolution);
std::optional<PackConflictResolution> fromRawValue(QStringView raw);
} // namespace PackConflictResolutions

namespace PackItemActions {
inline constexpr std::array<PackItemAction, 4> allCases{
    PackItemAction::install, PackItemAction::replace, PackItemAction::skip, PackItemAction::installAlongside};
QString rawValue(PackItemAction action);
std::optional<PackItemAction> fromRawValue(QStringView raw);
} // namespace PackItemActions

// One pack item in a plan; its identity is the item's id.
struct PackItemPlan {
    PackItem item;
    PackItemVerdict verdict = PackItemVerdict::new_;
    // The installed copy of this item, when there is one.
    std::optional<InstalledPackItem> existing;
    bool isIncluded = true;
    // Only a locally modified entry's matters.
    PackConflictResolution resolution = PackConflictResolution::keepMine;
    // An identical copy this pack made that lost its pack folder (it is in
    // none) or some of its tags: installing files it again, writing nothing.
    bool refiles = false;

    QUuid id() const { return item.id; }
    PackItemAction action() const;
    // The installed copy's title when there is one: the name the user knows.
    QString displayTitle() const;

    bool operator==(const PackItemPlan&) const = default;
};

struct PackVerdictCounts {
    qsizetype new_ = 0;
    qsizetype update = 0;
    qsizetype identical = 0;
    qsizetype locallyModified = 0;

    qsizetype total() const { return new_ + update + identical + locallyModified; }
    bool isEmpty() const { return total() == 0; }

    bool operator==(const PackVerdictCounts&) const = default;
};

// What installing a pack would do, item by item. It is edited only through
// the copies settingIncluded and settingResolution give.
struct PackInstallPlan {
    PackMetadata metadata;
    QList<PackFolder> folders;
    QList<PackTag> tags;
    // One per pack item, in the pack's order.
    QList<PackItemPlan> entries;
    // The highest pack version installed from this pack, never below 0; none
    // when nothing of it is installed.
    std::optional<qint64> installedPackVersion;

    QUuid id() const { return metadata.id; }
    // Over the entries of that kind, left-out ones included.
    PackVerdictCounts verdictCounts(PackItemKind kind) const;
    PackVerdictCounts totalCounts() const;
    // The locally modified entries, left-out ones included.
    QList<PackItemPlan> conflicts() const;
    // Every entry's action is skip and none is filed again (also when there is none).
    bool changesNothing() const;
    // The entries of that kind filed again.
    qsizetype refileCount(PackItemKind kind) const;
    PackInstallPlan settingIncluded(bool included, const QUuid& itemID) const;
    // For every locally modified entry, included or not.
    PackInstallPlan settingResolution(PackConflictResolution resolution) const;

    bool operator==(const PackInstallPlan&) const = default;
};

namespace PackInstallPlanner {

// Each pack item against the installed copies of this pack (matched by item
// id in their marks) and the hashes the user already has. Linear; never fails.
PackInstallPlan plan(const CorvanePack& pack, const PackLocalState& local);

} // namespace PackInstallPlanner

} // namespace corvane
