// The ghost line operations of GameViewModel.

#include "core/session/GameViewModel.h"

#include "core/settings/Settings.h"
#include "core/util/JsonCoding.h"

#include <algorithm>

namespace corvane {

namespace {

// Sets the order ghostZones sorts by: engine, tree, review. All other keys share rank 3, so their
// relative order is left to the stable sort.
int zoneRank(const QString& key) {
    if (key == QLatin1String("engine"))
        return 0;
    if (key == QLatin1String("tree"))
        return 1;
    if (key == QLatin1String("review"))
        return 2;
    return 3;
}

// Brings value into 0 to count - 1, negatives included. The second modulo is needed because %
// keeps the sign of the dividend: wrap(-1, 3) goes from -1 to 2 and stays 2. count must be
// positive, as zero would divide by zero.
int wrap(int value, int count) {
    return ((value % count) + count) % count;
}

bool validIndex(int index, const GhostLines& lines) {
    return index >= 0 && index < static_cast<int>(lines.size());
}

} // namespace

void GameViewModel::enterGhostMode() {
    if (ghostMode_)
        return;
    ghostMode_ = true;
    emit ghostStateChanged();
}

// Keeps the current step, so the depth carries over to the new line. Callers that want to start
// the line afresh use setGhostCursor with step -1.
void GameViewModel::setGhostLineIndex(int index) {
    setGhostCursor(index, ghostStepIndex_);
}

void GameViewModel::setGhostStepIndex(int index) {
    setGhostCursor(ghostLineIndex_, index);
}

// One settings key per collection, so a player stored for one is not read back for another.
QString GameViewModel::collectionPlayerKey(const QUuid& collectionID) {
    return QStringLiteral("ghost.collectionPlayer.") + json::uuidText(collectionID);
}

void GameViewModel::setGhostSource(const GhostSource& source) {
    setGhostZone(source.zoneKey());
    GhostSource effective = source;
    // The open file's own study would only repeat the game's tree.
    if (source.kind() == GhostSource::Kind::study && document_.fileURL() &&
        *document_.fileURL() == source.url())
        effective = GhostSource::engine();
    // Stays empty unless the source is a collection with a stored player, so moving to another
    // kind of source also drops the previous player.
    std::optional<QString> player;
    if (effective.kind() == GhostSource::Kind::collection) {
        const QString key = collectionPlayerKey(effective.id());
        if (settings_ && settings_->contains(key))
            player = settings_->string(key);
    }
    // Must be worked out before the assignments below, which would make the comparisons equal. A
    // source found among the extras counts as a change too, because it leaves them on becoming the
    // primary.
    const bool changed = !ghostMode_ || ghostSource_ != effective || ghostCollectionPlayer_ != player ||
                         ghostExtraSources_.contains(effective);
    ghostCollectionPlayer_ = player;
    ghostMode_ = true;
    ghostSource_ = effective;
    ghostExtraSources_.remove(effective);
    ghostPreferences_.saveExtraSources(ghostExtraSources_);
    if (changed)
        emit ghostStateChanged();
    // Selects the first line with no move of it entered, which is what step -1 stands for.
    setGhostCursor(0, -1);
    // toggleExtraGhostSource reloads this saved source when ghost mode is off. A review is not
    // saved, so the earlier choice stays stored.
    if (effective.kind() != GhostSource::Kind::review)
        ghostPreferences_.saveLastSource(effective);
}

void GameViewModel::toggleExtraGhostSource(const GhostSource& source) {
    const auto kind = source.kind();
    // The primary source is refused because the same lines would otherwise be gathered twice, once
    // as primary and once as extra.
    if (source == ghostSource_ || kind == GhostSource::Kind::engine || kind == GhostSource::Kind::review ||
        kind == GhostSource::Kind::tree)
        return;
    // remove() tells whether the source was present, so a failed removal means it has to be added.
    if (!ghostExtraSources_.remove(source))
        ghostExtraSources_.insert(source);
    emit ghostStateChanged();
    // An extra needs a primary beside it, and setGhostSource also turns ghost mode on. If the
    // reloaded source is the one just added, it is taken out of the extras again and becomes the
    // primary.
    if (!ghostExtraSources_.isEmpty() && !ghostMode_)
        setGhostSource(ghostPreferences_.loadLastSource());
    setGhostCursor(0, -1);
    ghostPreferences_.saveExtraSources(ghostExtraSources_);
}

void GameViewModel::clearExtraGhostSources() {
    if (ghostExtraSources_.isEmpty())
        return;
    ghostExtraSources_.clear();
    emit ghostStateChanged();
    setGhostCursor(0, -1);
    ghostPreferences_.saveExtraSources(ghostExtraSources_);
}

void GameViewModel::setGhostCollectionPlayer(const std::optional<QString>& player,
                                             const QUuid& collectionID) {
    if (ghostCollectionPlayer_ != player) {
        ghostCollectionPlayer_ = player;
        emit ghostStateChanged();
    }
    if (settings_)
        settings_->setValue(collectionPlayerKey(collectionID), player.value_or(QString()));
}

int GameViewModel::defaultGhostLineIndex(const GhostLines& lines) const {
    const auto indexOfZone = [&lines](const QString& key) {
        for (int i = 0; i < static_cast<int>(lines.size()); ++i)
            if (lines[i].zoneKey() == key)
                return i;
        return -1;
    };
    if (ghostZone_)
        return indexOfZone(*ghostZone_);
    const int index = indexOfZone(document_.isStudy() ? QStringLiteral("tree") : QStringLiteral("engine"));
    if (index >= 0)
        return index;
    return lines.empty() ? -1 : 0;
}

// An index that is already set is accepted without checking it against lines. On false the cursor
// has not been touched.
bool GameViewModel::ensureGhostLine(const GhostLines& lines) {
    if (ghostLineIndex_ >= 0)
        return true;
    const int index = defaultGhostLineIndex(lines);
    if (index < 0)
        return false;
    setGhostLineIndex(index);
    return true;
}

// Returns to the default line with no step entered, and reports true only when the cursor had to
// be set. The new line index can be -1, if the chosen zone has no line.
bool GameViewModel::reselectGhostLine(const GhostLines& lines) {
    if (!ghostMode_ || (ghostLineIndex_ < 0 && ghostStepIndex_ < 0))
        return false;
    const int index = defaultGhostLineIndex(lines);
    if (ghostStepIndex_ < 0 && index == ghostLineIndex_)
        return false;
    setGhostCursor(index, -1);
    return true;
}

void GameViewModel::toggleGhostStep(const GhostLines& lines) {
    // A step left over while ghost mode is off also takes this branch, so the toggle then enters
    // at step 0. The line is settled first: without one, the mode stays off.
    if (!ghostMode_ || ghostStepIndex_ < 0) {
        if (!ensureGhostLine(lines))
            return;
        if (!ghostMode_) {
            ghostMode_ = true;
            emit ghostStateChanged();
        }
        setGhostStepIndex(0);
    } else {
        setGhostStepIndex(-1);
    }
}

void GameViewModel::moveGhostStep(int step, int lineLength) {
    if (!ghostMode_ || lineLength <= 0)
        return;
    // The range runs from -1, no move entered, to the last move. In a line of 5 moves, step 3 plus
    // 4 stops at 4, and step 1 minus 3 stops at -1.
    setGhostStepIndex(std::max(-1, std::min(ghostStepIndex_ + step, lineLength - 1)));
}

std::vector<std::pair<QString, int>> GameViewModel::ghostZones(const GhostLines& lines) const {
    std::vector<std::pair<QString, int>> zones;
    for (int i = 0; i < static_cast<int>(lines.size()); ++i) {
        const QString key = lines[i].zoneKey();
        // A zone is recorded only at its first line, and that index is where cycleGhostZone puts
        // the cursor.
        if (std::none_of(zones.begin(), zones.end(), [&key](const auto& zone) { return zone.first == key; }))
            zones.emplace_back(key, i);
    }
    // Stability keeps zones of equal rank in line order. Tree, study A, engine, study B have ranks
    // 1, 3, 0, 3 and come out as engine, tree, A, B.
    std::stable_sort(zones.begin(), zones.end(),
                     [](const auto& a, const auto& b) { return zoneRank(a.first) < zoneRank(b.first); });
    return zones;
}

// The chosen zone, or the engine outside a study, counts only if it has lines. Otherwise the
// selected line decides, and nullopt means that there is no valid line either.
std::optional<QString> GameViewModel::currentGhostZone(const std::vector<std::pair<QString, int>>& zones,
                                                       const GhostLines& lines) const {
    std::optional<QString> key = ghostZone_;
    if (!key && !document_.isStudy())
        key = QStringLiteral("engine");
    if (key &&
        std::any_of(zones.begin(), zones.end(), [&key](const auto& zone) { return zone.first == *key; }))
        return key;
    if (validIndex(ghostLineIndex_, lines))
        return lines[ghostLineIndex_].zoneKey();
    return std::nullopt;
}

void GameViewModel::syncGhostZone(const GhostLines& lines) {
    if (!ghostMode_ || lines.empty())
        return;
    if (ghostPreferredZone_ && ghostPreferredZone_ != ghostZone_) {
        for (int i = 0; i < static_cast<int>(lines.size()); ++i) {
            if (lines[i].zoneKey() != *ghostPreferredZone_)
                continue;
            // Raised for this one setGhostZone call, as in cycleGhostZone, and lowered at once so
            // that later zone changes do not run under it.
            traverseeDeZoneAbsente = true;
            setGhostZone(ghostPreferredZone_);
            traverseeDeZoneAbsente = false;
            setGhostLineIndex(i);
            return;
        }
    }
    std::optional<QString> zone = ghostZone_;
    if (!zone) {
        // A study with no chosen zone keeps whatever line is selected.
        if (document_.isStudy())
            return;
        zone = QStringLiteral("engine");
    }
    if (validIndex(ghostLineIndex_, lines) && lines[ghostLineIndex_].zoneKey() == *zone)
        return;
    // Remains -1 when the zone has no line, so the cursor is not moved into a zone nobody chose.
    int first = -1;
    for (int i = 0; i < static_cast<int>(lines.size()) && first < 0; ++i)
        if (lines[i].zoneKey() == *zone)
            first = i;
    setGhostLineIndex(first);
}

bool GameViewModel::cycleGhostZone(int step, const GhostLines& lines) {
    const auto zones = ghostZones(lines);
    if (zones.empty())
        return false;
    const int n = static_cast<int>(zones.size());
    int target = 0;
    bool keepPreferred = false;
    if (const auto current = currentGhostZone(zones, lines)) {
        const auto it = std::find_if(zones.begin(), zones.end(),
                                     [&current](const auto& z) { return z.first == *current; });
        // With three zones, the last one current and step 1, wrap(3, 3) leads back to the first.
        target = wrap(static_cast<int>(it - zones.begin()) + step, n);
    } else if (!ghostZone_) {
        // With no chosen zone and no valid line there is nothing to step from, so the default zone
        // itself is the target whatever the step, or the first zone if it is absent.
        const QString key = document_.isStudy() ? QStringLiteral("tree") : QStringLiteral("engine");
        const auto it =
            std::find_if(zones.begin(), zones.end(), [&key](const auto& z) { return z.first == key; });
        target = it == zones.end() ? 0 : static_cast<int>(it - zones.begin());
    } else {
        // The chosen zone has no line here: move to its neighbours in rank order
        // and keep it preferred, to come back when its lines do.
        const int rank = zoneRank(*ghostZone_);
        // Also the index of the first zone not ranked before the absent one. With engine and
        // review present and tree absent, below is 1: forward goes to index 1, review, and
        // backward to index 0, engine.
        const int below = static_cast<int>(std::count_if(
            zones.begin(), zones.end(), [rank](const auto& z) { return zoneRank(z.first) < rank; }));
        target = step >= 0 ? wrap(below, n) : wrap(below - 1, n);
        keepPreferred = true;
    }
    traverseeDeZoneAbsente = keepPreferred;
    setGhostZone(zones[target].first);
    traverseeDeZoneAbsente = false;
    setGhostCursor(zones[target].second, -1);
    return true;
}

bool GameViewModel::ghostZoneCycleEnds(int step, const GhostLines& lines) const {
    const auto zones = ghostZones(lines);
    const auto current = currentGhostZone(zones, lines);
    if (!ghostMode_ || !current)
        return false;
    const auto it =
        std::find_if(zones.begin(), zones.end(), [&current](const auto& z) { return z.first == *current; });
    if (it == zones.end())
        return false;
    // True when the step would wrap round. A single zone is an end in both directions.
    return step >= 0 ? it == zones.end() - 1 : it == zones.begin();
}

bool GameViewModel::cycleGhostLineInZone(int step, const GhostLines& lines) {
    // May move ghostLineIndex_, so the index is checked only afterwards.
    syncGhostZone(lines);
    if (!validIndex(ghostLineIndex_, lines))
        return false;
    const QString zone = lines[ghostLineIndex_].zoneKey();
    std::vector<int> members;
    for (int i = 0; i < static_cast<int>(lines.size()); ++i)
        if (lines[i].zoneKey() == zone)
            members.push_back(i);
    if (members.size() < 2)
        return false;
    const int position =
        static_cast<int>(std::find(members.begin(), members.end(), ghostLineIndex_) - members.begin());
    const int next = members[wrap(position + step, static_cast<int>(members.size()))];
    setGhostZone(zone);
    setGhostCursor(next, -1);
    return true;
}

bool GameViewModel::playGhostLine(const GhostLines& lines) {
    if (mode_ != GameMode::analysis || !ghostMode_ || ghostStepIndex_ < 0 ||
        !validIndex(ghostLineIndex_, lines))
        return false;
    const GhostLine& ghost = lines[ghostLineIndex_];
    const int count = static_cast<int>(ghost.line.moves.size());
    if (count == 0)
        return false;
    MoveNode::Ptr start = document_.currentNode();
    // A review line replaces the current move: it starts before it.
    if (ghost.source.kind() == GhostSource::Kind::review && start->parent())
        start = start->parent();
    // The step counts from 0, so step 2 plays three moves. The minimum keeps a step taken on a
    // longer line within this one.
    const int last = std::min(ghostStepIndex_, count - 1);
    const auto reached = document_.addMoves(ghost.line.moves.mid(0, last + 1), start);
    if (!reached)
        return false;
    goToNode(reached);
    return true;
}

} // namespace corvane
