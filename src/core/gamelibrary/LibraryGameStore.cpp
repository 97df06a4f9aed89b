/*
 * Holds the library's games and folders in memory with what is derived from them: a search key per
 * game, a position per id, an index of source keys and a cache of parsed documents. searchKeys_
 * runs parallel to games_, and so does sourceKeys_ while sourceKeysStale_ is false, so a method
 * that changes the list must update these or mark them stale. Search keys of edited games wait in
 * staleKeys_ until a search or a removal needs them. changeCount_ rises before gamesChanged is
 * emitted, so a listener can tell its cached results are old; movesVersion_ rises when ids, PGN
 * texts or their order change.
 */
#include "core/gamelibrary/LibraryGameStore.h"

#include "core/gamelibrary/LibraryQueues.h"
#include "core/gamelibrary/LibrarySavePipeline.h"
#include "core/library/LibraryQuery.h"
#include "core/model/GameDocument.h"
#include "core/pgn/PGNDocumentImporter.h"
#include "core/settings/Settings.h"
#include "core/util/JsonCoding.h"

#include <QStringMatcher>

#include <algorithm>

namespace corvane {

namespace {

const QString untitledName = QStringLiteral("Sans titre");
// Between the joined search keys; a lower-cased name never holds it.
constexpr QChar searchSeparator = QChar(0x1F);

QString searchKeyOf(const LibraryGame& game) {
    return LibraryQuery::searchKey(game.white, game.black, game.ecoCode, game.ecoName, game.url);
}

// Must compare the same fields that searchKeyOf passes on. A field added there but not here would
// leave the old key in use after an edit.
bool sameSearchedFields(const LibraryGame& a, const LibraryGame& b) {
    return a.white == b.white && a.black == b.black && a.ecoCode == b.ecoCode && a.ecoName == b.ecoName &&
           a.url == b.url;
}

// The whole PGN text counts, so an edited header inside it is a change as well, while a new folder
// or tag is not.
bool sameMoves(const LibraryGame& a, const LibraryGame& b) {
    return a.id() == b.id() && a.pgn == b.pgn;
}

// A repeated id names its later game.
QHash<QUuid, qsizetype> positionsByID(const QList<LibraryGame>& games) {
    QHash<QUuid, qsizetype> positions;
    positions.reserve(games.size());
    for (qsizetype i = 0; i < games.size(); ++i)
        positions.insert(games[i].id(), i);
    return positions;
}

// Each source key names the first game that has it; `keys` gets every game's, in order.
QHash<QString, QUuid> dedupeIndexOf(const QList<LibraryGame>& games, QList<QString>* keys = nullptr) {
    QHash<QString, QUuid> index;
    index.reserve(games.size());
    if (keys)
        keys->reserve(games.size());
    for (const LibraryGame& game : games) {
        QString key = game.sourceKey();
        if (keys)
            keys->push_back(key);
        if (!index.contains(key))
            index.insert(std::move(key), game.id());
    }
    return index;
}

} // namespace

LibraryGameStore::LibraryGameStore(LibrarySavePipeline& saves, QObject* parent)
    : QObject(parent), saves_(saves) {}

// One hook serves the whole process and is made at first use. myNames reads it with an empty list
// as the fallback.
Hook<QStringList()>& LibraryGameStore::accountNamesSource() {
    static Hook<QStringList()> hook;
    return hook;
}

// ---- Observed members ---------------------------------------------------------------

void LibraryGameStore::setFolders(QList<GameFolder> folders) {
    // An equal list is taken over without a signal, so listeners hear of real changes alone.
    if (folders == folders_) {
        folders_ = std::move(folders);
        return;
    }
    folders_ = std::move(folders);
    emit foldersChanged();
}

// Replaces the whole list. The derived lists are redone even for an equal list, but the count and
// the signal are held back then. The dedupe index is not touched; rebuildDedupeIndex brings it in
// line.
void LibraryGameStore::setGames(QList<LibraryGame> games) {
    const bool equal = games == games_;
    // Compared place by place with both lengths known, so an insertion, a removal or a reorder
    // raises movesVersion_, while a game moved to another folder raises changeCount_ alone.
    if (!equal && !std::equal(games.cbegin(), games.cend(), games_.cbegin(), games_.cend(), sameMoves))
        ++movesVersion_;
    // The old list lives on until gamesReplaced has run, which compares it with the new one to see
    // which search keys can be kept.
    QList<LibraryGame> previous = std::exchange(games_, std::move(games));
    gamesReplaced(previous);
    if (!equal) {
        ++changeCount_;
        emit gamesChanged();
    }
}

// Does the costly part of a replacement from its argument alone, reading and writing no member of
// the store; setPreparedGames then only has to move the results in.
LibraryGameStore::PreparedGames LibraryGameStore::prepare(QList<LibraryGame> games) {
    PreparedGames prepared;
    prepared.searchKeys.reserve(games.size());
    for (const LibraryGame& game : games)
        prepared.searchKeys.push_back(searchKeyOf(game));
    prepared.positionByID = positionsByID(games);
    prepared.dedupeIndex = dedupeIndexOf(games, &prepared.sourceKeys);
    // Moved last, because the keys and indexes above are built by reading this list.
    prepared.games = std::move(games);
    return prepared;
}

// Unlike setGames, this replaces the dedupe index too. The parts of `prepared` must all come from
// the same list, since they are matched to the games by position.
void LibraryGameStore::setPreparedGames(PreparedGames prepared) {
    const bool equal = prepared.games == games_;
    if (!equal && !std::equal(prepared.games.cbegin(), prepared.games.cend(), games_.cbegin(), games_.cend(),
                              sameMoves))
        ++movesVersion_;
    games_ = std::move(prepared.games);
    searchKeys_ = std::move(prepared.searchKeys);
    // These positions belong to the list just replaced, and the keys that came with the new one
    // are already fresh.
    staleKeys_.clear();
    searchTextStale_ = true;
    positionByID_ = std::move(prepared.positionByID);
    dedupeIndex_ = std::move(prepared.dedupeIndex);
    sourceKeys_ = std::move(prepared.sourceKeys);
    // Prepared source keys that differ in number from the games cannot be matched by position, so
    // sourceKeysOf is made to work them out again.
    sourceKeysStale_ = sourceKeys_.size() != games_.size();
    if (!equal) {
        ++changeCount_;
        emit gamesChanged();
    }
}

// Brings the derived lists in line after games_ has been swapped. Search keys are reused by
// position, not by id: games added at the end cost just their own keys, while one inserted at the
// front shifts the rest and makes nearly all be worked out again.
void LibraryGameStore::gamesReplaced(const QList<LibraryGame>& previous) {
    // Must come before the reuse below. A game edited earlier and unchanged in the new list passes
    // the reuse test, and would otherwise keep its key from before the edit.
    refreshStaleKeys();
    QList<QString> keys;
    keys.reserve(games_.size());
    for (qsizetype i = 0; i < games_.size(); ++i) {
        const bool reusable =
            i < previous.size() && i < searchKeys_.size() && sameSearchedFields(previous[i], games_[i]);
        keys.push_back(reusable ? searchKeys_[i] : searchKeyOf(games_[i]));
    }
    searchKeys_ = std::move(keys);
    searchTextStale_ = true;
    positionByID_ = positionsByID(games_);
    sourceKeysStale_ = true;
}

// Keeps the rule of positionsByID without a full rebuild: with one id at positions 3 and 7,
// storing at 3 leaves 7 in the map.
void LibraryGameStore::noteGame(qsizetype position) {
    const LibraryGame& game = games_[position];
    const auto it = positionByID_.constFind(game.id());
    // A repeated id keeps naming its later game.
    if (it == positionByID_.cend() || *it <= position)
        positionByID_.insert(game.id(), position);
}

// Stores one game and returns true when its id changed. The caller must then rebuild
// positionByID_, where the old id would still lead here. Counting the change and emitting the
// signal are also left to the caller, so a batch does them once. The dedupe index stays as it was.
bool LibraryGameStore::storeGameAt(qsizetype position, LibraryGame game) {
    // A reference into the list, so all comparisons must be done before the new game is moved over
    // it. The const access keeps this read from detaching a list that is shared with a copy.
    const LibraryGame& before = std::as_const(games_)[position];
    const bool rekey = !sameSearchedFields(before, game);
    const bool sameID = before.id() == game.id();
    const bool sameSource = before.pgn == game.pgn && before.url == game.url;
    if (!sameMoves(before, game))
        ++movesVersion_;
    games_[position] = std::move(game);
    if (!sameSource && !sourceKeysStale_)
        sourceKeys_[position] = games_[position].sourceKey();
    // Worked out when a search first needs it: a pass that reclassifies
    // thousands of games at once pays nothing for it.
    if (rekey) {
        staleKeys_.push_back(position);
        searchTextStale_ = true;
    }
    if (sameID)
        noteGame(position);
    return !sameID;
}

void LibraryGameStore::changed() {
    ++changeCount_;
    emit gamesChanged();
}

void LibraryGameStore::replaceGameAt(qsizetype position, LibraryGame game) {
    if (position < 0 || position >= games_.size())
        return;
    if (storeGameAt(position, std::move(game)))
        positionByID_ = positionsByID(games_);
    changed();
}

// Stores many games for one signal and at most one rebuild of the positions. Positions outside the
// list are skipped, and a batch with no valid position changes nothing.
void LibraryGameStore::replaceGamesAt(std::vector<std::pair<qsizetype, LibraryGame>> changes) {
    bool any = false;
    bool reposition = false;
    for (auto& [position, game] : changes) {
        if (position < 0 || position >= games_.size())
            continue;
        // storeGameAt stands left of the || so that it runs for each change; the other way round,
        // the first changed id would keep the later games from being stored.
        reposition = storeGameAt(position, std::move(game)) || reposition;
        any = true;
    }
    if (!any)
        return;
    if (reposition)
        positionByID_ = positionsByID(games_);
    changed();
}

// Installs a list worked out from an earlier state, provided the store has not moved since: a list
// based on change 41 is refused at 42. `positions` must name every game that differs, because no
// others are checked or given a new search key. Ids, PGN texts and URLs must be the same as
// before, which is why the position map, the source keys and movesVersion_ can stay. On false the
// store keeps its own list.
bool LibraryGameStore::installChangedGames(QList<LibraryGame> games, qint64 basedOn,
                                           const std::vector<qsizetype>& positions) {
    if (basedOn != changeCount_ || games.size() != games_.size())
        return false;
    const QList<LibraryGame>& now = games_;
    const QList<LibraryGame>& next = std::as_const(games);
    for (const qsizetype position : positions) {
        if (position < 0 || position >= now.size() || !sameMoves(now[position], next[position]) ||
            now[position].url != next[position].url)
            return false;
        if (!sameSearchedFields(now[position], next[position])) {
            // A refusal at a later position leaves this entry behind. That costs one recomputation
            // from the game still in place and gives the same key.
            staleKeys_.push_back(position);
            searchTextStale_ = true;
        }
    }
    // The list this one replaces may be the last copy of 100,000 games, or
    // become it while a save that shares it ends.
    LibraryQueues::shared().releaseLater(std::exchange(games_, std::move(games)));
    changed();
    return true;
}

// Adds games at the end and extends the derived lists instead of rebuilding them. The dedupe index
// is left alone: the new games are found by source key after claimSourceKey or rebuildDedupeIndex.
void LibraryGameStore::appendGames(const QList<LibraryGame>& games) {
    if (games.isEmpty())
        return;
    ++movesVersion_;
    games_.reserve(games_.size() + games.size());
    for (const LibraryGame& game : games) {
        games_.push_back(game);
        if (!sourceKeysStale_)
            sourceKeys_.push_back(game.sourceKey());
        searchKeys_.push_back(searchKeyOf(game));
        // A joined text that is current grows by the new keys alone; a stale one is left for
        // refreshSearchText to build whole.
        if (!searchTextStale_) {
            // Taken before the append, so it is the offset of the key's first character.
            searchStarts_.push_back(searchText_.size());
            searchText_.append(searchKeys_.last()).append(searchSeparator);
        }
        noteGame(games_.size() - 1);
    }
    ++changeCount_;
    emit gamesChanged();
}

// ---- Lookups ----------------------------------------------------------------------

std::optional<qsizetype> LibraryGameStore::positionOf(const QUuid& id) const {
    const auto it = positionByID_.constFind(id);
    if (it == positionByID_.cend())
        return std::nullopt;
    return *it;
}

std::optional<LibraryGame> LibraryGameStore::game(const QUuid& id) const {
    const auto position = positionOf(id);
    if (!position)
        return std::nullopt;
    return games_[*position];
}

std::optional<QUuid> LibraryGameStore::gameIDForSourceKey(const QString& sourceKey) const {
    const auto it = dedupeIndex_.constFind(sourceKey);
    if (it == dedupeIndex_.cend())
        return std::nullopt;
    return *it;
}

// One pass fills both the index and the list of keys. Here the first game with a key wins, whereas
// positionByID_ names the last game with an id.
void LibraryGameStore::rebuildDedupeIndex() {
    QList<QString> keys;
    dedupeIndex_ = dedupeIndexOf(games_, &keys);
    sourceKeys_ = std::move(keys);
    sourceKeysStale_ = false;
}

// Answers for the store's own list or a copy that still shares its data. An equal but separate
// list gets null, and the caller has to work out its own keys. The pointer leads to a member that
// later changes to the store rewrite, so it should not be kept across them.
const QList<QString>* LibraryGameStore::sourceKeysOf(const QList<LibraryGame>& games) const {
    if (&games != &games_ && !games.isSharedWith(games_))
        return nullptr;
    if (sourceKeysStale_ || sourceKeys_.size() != games_.size()) {
        QList<QString> keys;
        keys.reserve(games_.size());
        for (const LibraryGame& game : games_)
            keys.push_back(game.sourceKey());
        sourceKeys_ = std::move(keys);
        sourceKeysStale_ = false;
    }
    return &sourceKeys_;
}

// The first claim stands: a second game with the same key leaves the index as it is.
void LibraryGameStore::claimSourceKey(const QString& sourceKey, const QUuid& gameID) {
    if (!dedupeIndex_.contains(sourceKey))
        dedupeIndex_.insert(sourceKey, gameID);
}

// Removes the entry just when this game holds it, so that removing a duplicate does not free the
// key of the game that came first.
void LibraryGameStore::releaseSourceKey(const QString& sourceKey, const QUuid& gameID) {
    if (dedupeIndex_.value(sourceKey) == gameID)
        dedupeIndex_.remove(sourceKey);
}

// Filters in two steps: the text search on the kept keys, then the other criteria on the games it
// found. The results stay in library order, and empty criteria give back the whole list.
QList<LibraryGame> LibraryGameStore::gamesMatching(const SmartFolderCriteria& criteria,
                                                   const QSet<QUuid>& analyzedIDs) const {
    if (criteria.isEmpty())
        return games_;
    refreshStaleKeys();
    const QString needle = LibraryQuery::searchNeedle(criteria);
    // The search needs nothing but the kept key, so it runs first and alone.
    SmartFolderCriteria rest = criteria;
    // The text is taken out because the scan below has already tested it. When nothing else
    // remains, a hit is accepted without building a subject or asking for the account names.
    rest.searchText.reset();
    const bool searchOnly = rest.isEmpty();
    const QSet<QString> handles = searchOnly ? QSet<QString>() : myNames();
    const auto accepts = [&](qsizetype i) {
        if (searchOnly)
            return true;
        const LibraryGame& game = games_[i];
        const LibraryQuery::MatchSubject subject{game.white,
                                                 game.black,
                                                 game.result,
                                                 game.date,
                                                 game.ecoCode,
                                                 game.ecoName,
                                                 game.timeControl,
                                                 std::nullopt,
                                                 game.url,
                                                 game.tagIDs,
                                                 analyzedIDs.contains(game.id()),
                                                 searchKeys_[i]};
        return LibraryQuery::matches(subject, rest, handles);
    };
    // Positions first, then the records copied once into a list of the right size.
    std::vector<qsizetype> kept;
    if (needle.isEmpty()) {
        for (qsizetype i = 0; i < games_.size(); ++i)
            if (accepts(i))
                kept.push_back(i);
    } else if (needle.contains(searchSeparator)) {
        // Such a needle could match across the border of two keys in the joined text, so each key
        // is searched alone.
        const QStringMatcher matcher(needle);
        for (qsizetype i = 0; i < games_.size(); ++i)
            if (matcher.indexIn(searchKeys_[i]) >= 0 && accepts(i))
                kept.push_back(i);
    } else {
        // One scan of the joined keys; after a hit the scan resumes at the next game's key.
        const QStringMatcher matcher(needle);
        // Must run before the scan, which relies on searchText_ and searchStarts_ describing the
        // same keys.
        refreshSearchText();
        qsizetype from = 0;
        while (true) {
            const qsizetype found = matcher.indexIn(searchText_, from);
            if (found < 0)
                break;
            // Finds the game from the offset of the hit. Keys "abc" and "de" start at 0 and 4, the
            // separator being at 3. A hit at 5 lies past both starts, so the index is 2 - 1 = 1; a
            // hit at 1 has 4 as its next start and gives 0.
            const auto next = std::upper_bound(searchStarts_.cbegin(), searchStarts_.cend(), found);
            const qsizetype i = (next - searchStarts_.cbegin()) - 1;
            if (accepts(i))
                kept.push_back(i);
            if (next == searchStarts_.cend())
                break;
            // Skipping the rest of this key lists a game once, however often the needle occurs in
            // it.
            from = *next;
        }
    }
    QList<LibraryGame> result;
    result.reserve(qsizetype(kept.size()));
    for (const qsizetype i : kept)
        result.push_back(games_[i]);
    return result;
}

// Callable from const methods because it only brings cached keys up to date. The range test is
// needed since setGames may have put in a shorter list before this runs, leaving positions past
// its end.
void LibraryGameStore::refreshStaleKeys() const {
    for (const qsizetype position : staleKeys_)
        if (position < games_.size() && position < searchKeys_.size())
            searchKeys_[position] = searchKeyOf(games_[position]);
    staleKeys_.clear();
}

void LibraryGameStore::refreshSearchText() const {
    refreshStaleKeys();
    if (!searchTextStale_)
        return;
    qsizetype length = 0;
    // One more for each key's separator, so the reserved length is exact and the appends below
    // need no new allocation.
    for (const QString& key : searchKeys_)
        length += key.size() + 1;
    searchText_.clear();
    searchText_.reserve(length);
    searchStarts_.clear();
    searchStarts_.reserve(searchKeys_.size());
    for (const QString& key : searchKeys_) {
        searchStarts_.push_back(searchText_.size());
        searchText_.append(key).append(searchSeparator);
    }
    searchTextStale_ = false;
}

// The cache is compared with the raw list on each call, so changed account names are noticed
// without a signal. Names are trimmed and lower-cased: " Anna " and "ANNA" become one entry, and
// blank ones are dropped.
QSet<QString> LibraryGameStore::myNames() const {
    const QStringList raw = accountNamesSource().callOr(QStringList());
    if (myNamesCache_ && myNamesCache_->first == raw)
        return myNamesCache_->second;
    QSet<QString> names;
    for (const QString& name : raw) {
        const QString cleaned = name.trimmed().toLower();
        if (!cleaned.isEmpty())
            names.insert(cleaned);
    }
    myNamesCache_ = std::make_pair(raw, names);
    return names;
}

// The cache goes by id alone, so after a game's PGN changes its entry must be evicted or the old
// document comes back. The document is shared with the cache and with other callers, and a holder
// keeps it alive after eviction. Text that does not parse gives null and is tried again on each
// call.
std::shared_ptr<GameDocument> LibraryGameStore::parsedDocument(const LibraryGame& game) {
    if (const auto it = parsedDocs_.constFind(game.id()); it != parsedDocs_.cend())
        return *it;
    auto document = PGNDocumentImporter::tryParse(game.pgn);
    if (!document)
        return nullptr;
    parsedDocs_.insert(game.id(), document);
    parsedDocsOrder_.push_back(game.id());
    // The oldest entry goes first; a hit above does not renew its place.
    if (parsedDocsOrder_.size() > parsedDocumentLimit)
        parsedDocs_.remove(parsedDocsOrder_.takeFirst());
    return document;
}

void LibraryGameStore::evictParsedDocuments(const QSet<QUuid>& gameIDs) {
    QSet<QUuid> evicted;
    for (const QUuid& id : gameIDs)
        if (parsedDocs_.remove(id))
            evicted.insert(id);
    // The order list must lose the same ids. Otherwise a game parsed again would stand in it
    // twice, and the older entry would push the new document out early.
    if (!evicted.isEmpty())
        parsedDocsOrder_.removeIf([&](const QUuid& id) { return evicted.contains(id); });
}

// ---- Removing and filing games -----------------------------------------------------

void LibraryGameStore::removeGames(const QSet<QUuid>& gameIDs) {
    // Pending positions must be used up before games move, since afterwards they would name other
    // games.
    refreshStaleKeys();
    // The loop moves games and search keys by the same index, so both lists must be of one length.
    if (searchKeys_.size() != games_.size())
        gamesReplaced(games_);
    // Compacted in place: a new list the size of a large library costs more
    // in fresh pages than the whole pass.
    qsizetype kept = 0;
    for (qsizetype i = 0; i < games_.size(); ++i) {
        const LibraryGame& game = games_.at(i);
        if (gameIDs.contains(game.id())) {
            // Done while the game is still in its slot, as a later one may be moved over it.
            releaseSourceKey(game.sourceKey(), game.id());
            continue;
        }
        // With [A, B, C, D] and B removed, C moves to slot 1 and D to slot 2, and the erase below
        // cuts off slot 3. Until the first removal nothing is written, so a call that matches no
        // game leaves the list and its sharing untouched.
        if (kept != i) {
            games_[kept] = std::move(games_[i]);
            searchKeys_[kept] = std::move(searchKeys_[i]);
            if (!sourceKeysStale_)
                sourceKeys_[kept] = std::move(sourceKeys_[i]);
        }
        ++kept;
    }
    if (kept == games_.size())
        return;
    games_.erase(games_.begin() + kept, games_.end());
    searchKeys_.erase(searchKeys_.begin() + kept, searchKeys_.end());
    if (!sourceKeysStale_)
        sourceKeys_.erase(sourceKeys_.begin() + kept, sourceKeys_.end());
    ++movesVersion_;
    searchTextStale_ = true;
    positionByID_ = positionsByID(games_);
    ++changeCount_;
    emit gamesChanged();
}

// An empty folderID takes the games out of their folders. Games already in the target do not count
// as moved, and false means there was no change and no signal. Scheduling a save is left to the
// caller, unlike in the folder and tag methods.
bool LibraryGameStore::moveGames(const QSet<QUuid>& gameIDs, const std::optional<QUuid>& folderID) {
    bool changed = false;
    for (qsizetype i = 0; i < games_.size(); ++i) {
        const LibraryGame& game = games_.at(i);
        if (game.folderID == folderID || !gameIDs.contains(game.id()))
            continue;
        games_[i].folderID = folderID;
        changed = true;
    }
    if (!changed)
        return false;
    // What is cached by revision (counts, rows) must see the move when told of it.
    ++changeCount_;
    emit gamesChanged();
    return true;
}

// ---- Folders --------------------------------------------------------------------------

std::optional<GameFolder> LibraryGameStore::folderWithID(const QUuid& id) const {
    for (const GameFolder& folder : folders_)
        if (folder.id() == id)
            return folder;
    return std::nullopt;
}

// A blank name becomes untitledName, while renameFolder ignores one and keeps the old name.
GameFolder LibraryGameStore::createFolder(const QString& name) {
    const QString trimmed = name.trimmed();
    GameFolder folder(QUuid::createUuid(), trimmed.isEmpty() ? untitledName : trimmed, std::nullopt,
                      QDateTime::currentDateTimeUtc());
    folders_.push_back(folder);
    emit foldersChanged();
    saves_.scheduleSave();
    return folder;
}

void LibraryGameStore::renameFolder(const QUuid& id, const QString& name) {
    const auto it = std::find_if(folders_.begin(), folders_.end(),
                                 [&](const GameFolder& folder) { return folder.id() == id; });
    const QString trimmed = name.trimmed();
    if (it == folders_.end() || trimmed.isEmpty())
        return;
    it->name = trimmed;
    emit foldersChanged();
    saves_.scheduleSave();
}

// The games stay in the library without a folder. They are cleared and announced before the folder
// goes, so no listener meets a game whose folder has just been deleted.
void LibraryGameStore::deleteFolder(const QUuid& id) {
    for (LibraryGame& game : games_)
        if (game.folderID == id)
            game.folderID.reset();
    ++changeCount_;
    emit gamesChanged();
    folders_.removeIf([&](const GameFolder& folder) { return folder.id() == id; });
    emit foldersChanged();
    saves_.scheduleSave();
}

qsizetype LibraryGameStore::gameCountInFolder(const QUuid& id) const {
    return std::count_if(games_.cbegin(), games_.cend(),
                         [&](const LibraryGame& game) { return game.folderID == id; });
}

QList<LibraryGame> LibraryGameStore::gamesInFolder(const QUuid& folderID) const {
    QList<LibraryGame> games;
    for (const LibraryGame& game : games_)
        if (game.folderID == folderID)
            games.push_back(game);
    // Newest first and undated games last; the stable sort keeps games of the same date in library
    // order.
    std::stable_sort(games.begin(), games.end(), [](const LibraryGame& a, const LibraryGame& b) {
        // Two undated games compare false both ways and so count as equal, which the sort requires
        // of its comparison.
        if (!a.date || !b.date)
            return a.date.has_value() && !b.date.has_value();
        return *a.date > *b.date;
    });
    return games;
}

// A stored choice wins over the computed player. A stored empty string means no player and stops
// the fallback, whereas a missing key lets dominantPlayer answer.
std::optional<QString> LibraryGameStore::collectionPlayer(const QUuid& folderID) const {
    const QString key = QStringLiteral("ghost.collectionPlayer.") + json::uuidText(folderID);
    if (Settings::shared().contains(key)) {
        const QString chosen = Settings::shared().string(key);
        if (chosen.isEmpty())
            return std::nullopt;
        return chosen;
    }
    return dominantPlayer(folderID);
}

qint64 LibraryGameStore::contentRevision() const {
    // Both only grow, so their sum moves whenever either does.
    return saves_.revision() + changeCount_;
}

// Gives the name that occurs in a large enough share of the folder's games, or nothing. The answer
// is cached per folder for one save revision, an empty one included, so a folder without such a
// player is not counted again either.
std::optional<QString> LibraryGameStore::dominantPlayer(const QUuid& folderID) const {
    const qint64 revision = saves_.revision();
    if (const auto cached = dominantCache_.constFind(folderID);
        cached != dominantCache_.cend() && cached->revision == revision)
        return cached->name;
    const QList<LibraryGame> games = gamesInFolder(folderID);
    std::optional<QString> result;
    if (games.size() >= dominantPlayerMinimumGames) {
        // Counted in folder order, so that a tie goes to the name met first.
        QHash<QString, int> counts;
        QStringList order;
        for (const LibraryGame& game : games)
            for (const QString& name : {game.white, game.black}) {
                if (name.isEmpty() || name == u"?")
                    continue;
                const QString folded = name.toLower();
                if (!counts.contains(folded))
                    order.push_back(folded);
                ++counts[folded];
            }
        QString best;
        int bestCount = 0;
        for (const QString& name : order)
            if (counts.value(name) > bestCount) {
                // The strict comparison above is what settles a tie: an equal count further down
                // the order does not replace the name.
                best = name;
                bestCount = counts.value(name);
            }
        // Measured against games, not names: a player who is in all of 12 games has 12 of 12,
        // although 24 names were counted.
        if (bestCount > 0 && bestCount >= dominantPlayerShare * double(games.size())) {
            // Counting used lower case, so the spelling is fetched from the first game that has
            // the name. With "ANNA" in the newest game and "Anna" in an older one, the result is
            // "ANNA".
            for (const LibraryGame& game : games) {
                if (game.white.toLower() == best) {
                    result = game.white;
                    break;
                }
                if (game.black.toLower() == best) {
                    result = game.black;
                    break;
                }
            }
        }
    }
    dominantCache_.insert(folderID, DominantEntry{revision, result});
    return result;
}

// ---- Tags and matching -------------------------------------------------------------

template <class Change> void LibraryGameStore::changeGame(const QUuid& gameID, Change change) {
    const std::optional<qsizetype> position = positionOf(gameID);
    if (!position)
        return;
    // The change is made on a copy, so that storeGameAt can still compare old and new and mark
    // what went stale.
    LibraryGame game = games_.at(*position);
    // False from the change means the game is as it was, and then there is neither a signal nor a
    // save.
    if (!change(game))
        return;
    replaceGameAt(*position, std::move(game));
    saves_.scheduleSave();
}

void LibraryGameStore::addTag(const QUuid& tagID, const QUuid& gameID) {
    changeGame(gameID, [&](LibraryGame& game) {
        if (game.tagIDs.contains(tagID))
            return false;
        game.tagIDs.insert(tagID);
        return true;
    });
}

void LibraryGameStore::removeTag(const QUuid& tagID, const QUuid& gameID) {
    // remove() tells whether the tag was there, which serves as the answer changeGame expects.
    changeGame(gameID, [&](LibraryGame& game) { return game.tagIDs.remove(tagID); });
}

// The changed copies are gathered first and stored in one batch, so removing a tag from thousands
// of games costs one signal and one scheduled save.
void LibraryGameStore::removeTagFromAllGames(const QUuid& tagID) {
    std::vector<std::pair<qsizetype, LibraryGame>> untagged;
    for (qsizetype i = 0; i < games_.size(); ++i) {
        if (!games_[i].tagIDs.contains(tagID))
            continue;
        LibraryGame game = games_[i];
        game.tagIDs.remove(tagID);
        untagged.emplace_back(i, std::move(game));
    }
    if (untagged.empty())
        return;
    replaceGamesAt(std::move(untagged));
    saves_.scheduleSave();
}

void LibraryGameStore::setLastMatchedAt(const QUuid& gameID, const QDateTime& date) {
    changeGame(gameID, [&](LibraryGame& game) {
        game.lastMatchedAt = date;
        return true;
    });
}

// Ids that are not in the library are skipped, and when none is known nothing is announced or
// saved. The whole list costs one signal, where the method for a single game emits one per call.
void LibraryGameStore::setLastMatchedAt(const QList<QUuid>& gameIDs, const QDateTime& date) {
    bool known = false;
    // In place: the date is neither searched nor part of a game's moves.
    for (const QUuid& id : gameIDs) {
        if (const std::optional<qsizetype> position = positionOf(id)) {
            games_[*position].lastMatchedAt = date;
            known = true;
        }
    }
    if (!known)
        return;
    ++changeCount_;
    emit gamesChanged();
    saves_.scheduleSave();
}

} // namespace corvane
