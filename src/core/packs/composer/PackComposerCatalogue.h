#pragma once

#include "chess/Piece.h"
#include "core/library/LibraryGame.h"
#include "core/online/OnlinePlatform.h"
#include "core/studies/StudyEntry.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <array>
#include <optional>
#include <variant>
#include <vector>

namespace corvane {

// The three kinds of item a pack holds, in the order of the composer's tabs.
enum class PackComposerNature { studies, exercises, games };
inline constexpr std::array<PackComposerNature, 3> allPackComposerNatures{
    PackComposerNature::studies, PackComposerNature::exercises, PackComposerNature::games};

inline size_t qHash(PackComposerNature nature, size_t seed = 0) {
    return ::qHash(int(nature), seed);
}

// Where the composer looks: every item, the items without a folder, or one folder (a lot for exercises).
struct PackComposerPlace {
    enum class Kind { everything, unfiled, folder };
    Kind kind = Kind::everything;
    QUuid folderID;

    static PackComposerPlace everything() { return {}; }
    static PackComposerPlace unfiled() { return {Kind::unfiled, {}}; }
    static PackComposerPlace folder(const QUuid& id) { return {Kind::folder, id}; }

    bool operator==(const PackComposerPlace&) const = default;
};

inline size_t qHash(const PackComposerPlace& place, size_t seed = 0) {
    return qHashMulti(seed, int(place.kind), place.folderID);
}

// The summary of a study's main line shown beside its title.
struct PackComposerStudyMeta {
    int mainLineCount = 0;
    int variationCount = 0;
    QStringList firstMoves;
    // Where the study starts: a set-up position may start with Black, past move 1.
    chess::Color firstSide = chess::Color::white;
    int firstMoveNumber = 1;

    bool operator==(const PackComposerStudyMeta&) const = default;
};

struct PackComposerItem {
    struct Study {
        QString title;
        std::optional<chess::Color> color;
        std::optional<PackComposerStudyMeta> meta;
    };
    struct Game {
        QString white;
        QString black;
        std::optional<qint64> whiteElo;
        std::optional<qint64> blackElo;
        QString result;
        std::optional<bool> winnerIsWhite;
        std::optional<QString> dateText;
        std::optional<QString> opening;
        std::optional<OnlinePlatform> platform;
    };

    QUuid id;
    std::optional<QUuid> placeID;
    std::optional<QString> placeName;
    QList<QUuid> tagIDs;
    std::variant<Study, Game> detail;
    // Folded once here, so filtering folds only the query.
    QString searchKey;

    const Study* study() const { return std::get_if<Study>(&detail); }
    const Game* game() const { return std::get_if<Game>(&detail); }

    // Studies and exercises alike.
    static PackComposerItem fromStudy(const StudyEntry& entry, const QHash<QUuid, QString>& folderNames,
                                      const QHash<QUuid, PackComposerStudyMeta>& metas);
    static PackComposerItem fromGame(const LibraryGame& game, const QHash<QUuid, QString>& folderNames);
};

// A place with its items, as indexes into the catalogue's items, in catalogue order.
struct PackComposerPlaceGroup {
    PackComposerPlace place;
    QString name;
    QString icon;
    std::vector<int> members;
};

struct PackComposerCatalogue {
    std::vector<PackComposerItem> items;
    std::vector<PackComposerPlaceGroup> groups;
    // The last fixed place (everything, unfiled) when a folder follows it.
    std::optional<size_t> separatorRow;

    // Whether a divider follows the group at `row`.
    bool needsSeparatorAfter(size_t row) const { return separatorRow == row; }

    static const PackComposerCatalogue& empty();
    // Every item, then the unfiled ones when there are some, then one group per folder in file-browser order.
    static PackComposerCatalogue build(PackComposerNature nature, std::vector<PackComposerItem> items,
                                       const QHash<QUuid, QString>& folderNames);
};

QString everythingLabel(PackComposerNature nature);
QString unfiledLabel(PackComposerNature nature);
QString everythingIcon(PackComposerNature nature);
QString unfiledIcon(PackComposerNature nature);

// The first group of that place, or none.
const PackComposerPlaceGroup* groupForPlace(const PackComposerPlace& place,
                                            const std::vector<PackComposerPlaceGroup>& groups);

} // namespace corvane
