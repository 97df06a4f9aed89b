/*
 * Turns a chess position into the list of moves played from it, taken from the game library, the
 * studies or a Lichess lookup. Changes of node, settings or stores pass through syncTasks, which
 * compares two task keys and starts work where a key differs, then `changed` tells listeners to
 * call content() again. Library and study rows are computed on each content() call, while a
 * Lichess answer arrives later and is kept in lichessResult_ until the next lookup clears it.
 * ExplorerRowsModel holds such rows for a list view and remembers the unfolded one by its SAN, not
 * by its index.
 */
#include "app/explorer/PositionExplorerModel.h"

#include "core/gamelibrary/GameLibrary.h"
#include "core/model/NotationStyle.h"
#include "core/settings/Settings.h"
#include "core/studies/StudiesStore.h"
#include "core/studies/StudyExplorerProjection.h"
#include "core/util/JsonCoding.h"

#include <QHash>

namespace corvane {

namespace ExplorerSources {

// These strings are what the settings store, so changing one makes a saved choice unreadable and
// source() falls back to the library. The return after the switch covers a value outside the
// enumerators.
QString rawValue(ExplorerSource source) {
    switch (source) {
    case ExplorerSource::library:
        return QStringLiteral("library");
    case ExplorerSource::studies:
        return QStringLiteral("studies");
    case ExplorerSource::lichessMasters:
        return QStringLiteral("lichessMasters");
    case ExplorerSource::lichessAllPlayers:
        return QStringLiteral("lichessAllPlayers");
    }
    return QStringLiteral("library");
}

QString label(ExplorerSource source) {
    switch (source) {
    case ExplorerSource::library:
        return QStringLiteral("Ma bibliothèque");
    case ExplorerSource::studies:
        return QStringLiteral("Mes études");
    case ExplorerSource::lichessMasters:
        return QStringLiteral("Lichess — maîtres");
    case ExplorerSource::lichessAllPlayers:
        return QStringLiteral("Lichess — tous joueurs");
    }
    return {};
}

// Goes through rawValue, so the two directions can't drift apart. A source left out of `all` would
// never be read back from the settings.
std::optional<ExplorerSource> fromRaw(const QString& raw) {
    for (ExplorerSource source : all)
        if (rawValue(source) == raw)
            return source;
    return std::nullopt;
}

bool isLichess(ExplorerSource source) {
    return source == ExplorerSource::lichessMasters || source == ExplorerSource::lichessAllPlayers;
}

} // namespace ExplorerSources

PositionExplorerModel::PositionExplorerModel(Settings& settings, PositionExplorerServices services,
                                             QObject* parent)
    : QObject(parent), settings_(settings), services_(std::move(services)) {
    // The settings are shared by every panel, so a choice made in one reaches the others here. The
    // collection is in neither task key: changing it starts no task and just makes listeners read
    // content() again.
    connect(&settings_, &Settings::changed, this, [this](const QString& key) {
        if (key == QLatin1String(sourceKey) || key == QLatin1String(collectionIDKey) ||
            key == QLatin1String(studyFolderIDKey)) {
            // Tasks go before the signal: a new key clears the old Lichess answer, so listeners
            // that read content() at once don't get the previous source's moves.
            syncTasks();
            emit changed();
        }
    });
    watchStores();
}

void PositionExplorerModel::watchStores() {
    const auto refresh = [this] { emit changed(); };
    if (GameLibrary* library = services_.library) {
        connect(library, &GameLibrary::gamesChanged, this, refresh);
        connect(library, &GameLibrary::isBuildingIndexChanged, this, refresh);
    }
    if (StudiesStore* studies = services_.studies) {
        // The study count is part of the index task's key.
        connect(studies, &StudiesStore::entriesChanged, this, [this] {
            syncTasks();
            emit changed();
        });
        connect(studies, &StudiesStore::studyFoldersChanged, this, refresh);
        connect(&studies->positionIndex(), &StudyPositionIndex::isBuildingChanged, this, refresh);
        connect(&studies->positionIndex(), &StudyPositionIndex::isReadyChanged, this, refresh);
    }
}

// Setting the same node again does nothing. A different node with the same FEN still emits
// `changed`, but the Lichess key stays equal and no second lookup starts.
void PositionExplorerModel::setNode(MoveNode::Ptr node) {
    if (node == node_)
        return;
    node_ = std::move(node);
    syncTasks();
    emit changed();
}

void PositionExplorerModel::setCollapsed(bool collapsed) {
    if (collapsed == collapsed_)
        return;
    collapsed_ = collapsed;
    // A lookup skipped while folded would otherwise leave the waiting line for good.
    if (!collapsed_ && shown_ && ExplorerSources::isLichess(source()) && !lichessResult_ &&
        !lichessLoading_) {
        // While folded, runLichess returned without asking, yet the task had already taken the
        // current key. Cancelling makes it forget that key; otherwise restart would see no
        // difference and the lookup would not run.
        lichessTask_.cancel();
        syncTasks();
    }
    emit changed();
}

void PositionExplorerModel::setMeasurementOnly(bool measuring) {
    measuring_ = measuring;
}

// shown_ starts out true, so this has an effect only after disappear(). The tasks cancelled there
// have no key left, so both start again even for an unchanged position.
void PositionExplorerModel::appear() {
    if (shown_)
        return;
    shown_ = true;
    syncTasks();
}

void PositionExplorerModel::disappear() {
    shown_ = false;
    lichessTask_.cancel();
    studyIndexTask_.cancel();
}

QString PositionExplorerModel::fen() const {
    return node_ ? QString::fromStdString(node_->position().fen()) : QString();
}

QString PositionExplorerModel::sourceRaw() const {
    return settings_.string(QLatin1String(sourceKey), QStringLiteral("library"));
}

ExplorerSource PositionExplorerModel::source() const {
    return ExplorerSources::fromRaw(sourceRaw()).value_or(ExplorerSource::library);
}

QString PositionExplorerModel::collectionIDString() const {
    return settings_.string(QLatin1String(collectionIDKey));
}

QString PositionExplorerModel::studyFolderIDString() const {
    return settings_.string(QLatin1String(studyFolderIDKey));
}

// Empty text and text that QUuid can't parse both give no collection, which leaves the library
// lookup unrestricted by one.
std::optional<QUuid> PositionExplorerModel::selectedCollectionID() const {
    const QString text = collectionIDString();
    if (text.isEmpty())
        return std::nullopt;
    const QUuid id(text);
    if (id.isNull())
        return std::nullopt;
    return id;
}

// A folder stands for its whole tree. When the stored id is empty, malformed or no longer among
// the folders, the scope widens to all the studies instead of becoming empty.
QList<StudyEntry> PositionExplorerModel::scopedStudies() const {
    StudiesStore* studies = services_.studies;
    if (!studies)
        return {};
    const QUuid folder(studyFolderIDString());
    if (!folder.isNull()) {
        for (const StudyFolder& f : studies->studyFolders())
            if (f.id == folder) {
                const std::vector<StudyEntry> tree = studies->studiesInFolderTree(folder);
                return QList<StudyEntry>(tree.begin(), tree.end());
            }
    }
    return studies->entries();
}

// With the studies as source, no folder and 12 studies the key is "studies||12"; adding one gives
// "studies||13" and the index is refreshed.
QString PositionExplorerModel::studyScopeKey() const {
    const qsizetype count = services_.studies ? services_.studies->entries().size() : 0;
    return sourceRaw() + QLatin1Char('|') + studyFolderIDString() + QLatin1Char('|') + QString::number(count);
}

// The source is part of the key even when it is a local one: going from Lichess to the library
// changes the key, and runLichess then drops the old answer. The whole FEN counts, so the same
// placement with other move counters is a new lookup.
QString PositionExplorerModel::lichessTaskKey() const {
    return sourceRaw() + QLatin1Char('|') + fen();
}

// Hands over every study, not the chosen folder's; studiesContent narrows the scope later through
// the ids it passes to the query.
void PositionExplorerModel::refreshStudyIndex() {
    if (source() != ExplorerSource::studies || !services_.studies)
        return;
    services_.studies->positionIndex().refresh(services_.studies->entries());
}

void PositionExplorerModel::syncTasks() {
    if (!shown_)
        return;
    if (studyIndexTask_.restart(studyScopeKey()))
        refreshStudyIndex();
    if (std::optional<KeyedTask::Run> run = lichessTask_.restart(lichessTaskKey()))
        runLichess(*run);
}

void PositionExplorerModel::runLichess(const KeyedTask::Run& run) {
    // Measuring leaves the result and the loading flag as they are and sends no request.
    if (measuring_)
        return;
    const ExplorerSource src = source();
    // Nothing to ask: clearing both fields keeps an answer for an earlier position from showing up
    // later. lichessContent then reads as loading, which setCollapsed relies on to know a lookup
    // is still owed.
    if (collapsed_ || !ExplorerSources::isLichess(src) || !node_ || !services_.lichessExplorer) {
        lichessResult_.reset();
        lichessLoading_ = false;
        return;
    }
    lichessResult_.reset();
    // Set before the call, so that an answer delivered during the call itself isn't overwritten by
    // the waiting state.
    lichessLoading_ = true;
    const LichessExplorerDB db =
        src == ExplorerSource::lichessMasters ? LichessExplorerDB::masters : LichessExplorerDB::lichess;
    services_.lichessExplorer(fen(), db, run.stop,
                              [self = QPointer<PositionExplorerModel>(this),
                               generation = run.generation](const ExplorerResult& result) {
                                  // The answer may come after the model is destroyed, or after a
                                  // newer key or a cancel has replaced this run. The guarded
                                  // pointer catches the first and the generation the second, so a
                                  // late answer can't replace the current one.
                                  if (!self || !self->lichessTask_.isCurrent(generation))
                                      return;
                                  self->lichessResult_ = result;
                                  self->lichessLoading_ = false;
                                  emit self->changed();
                              });
}

// Nothing is cached for the local sources: each call queries the store again, so callers should
// read once per `changed` and keep the result.
ExplorerContent PositionExplorerModel::content() const {
    switch (source()) {
    case ExplorerSource::studies:
        return studiesContent();
    case ExplorerSource::lichessMasters:
    case ExplorerSource::lichessAllPlayers:
        return lichessContent();
    case ExplorerSource::library:
        break;
    }
    return libraryContent();
}

ExplorerContent PositionExplorerModel::libraryContent() const {
    GameLibrary* library = services_.library;
    if (!library || library->games().isEmpty())
        return ExplorerContent::message(ExplorerTexts::emptyLibrary);
    // Tested before the lookup, so a half-built index doesn't pass for a position without games.
    // isBuildingIndexChanged triggers another read when the state changes.
    if (library->isBuildingIndex())
        return ExplorerContent::loading();
    if (!node_)
        return ExplorerContent::message(ExplorerTexts::notInLibrary);
    const PositionMatches matches = library->moveStats(fen(), selectedCollectionID(), std::nullopt, true);
    // A position where games only end has no moves but still deserves its row, so both lists must
    // be empty for the message.
    if (matches.moves.isEmpty() && matches.endings.sources.isEmpty())
        return ExplorerContent::message(ExplorerTexts::notInLibrary);
    QList<ExplorerRow> rows;
    // One more than the moves, for the row of the games that end here: 3 moves and some endings
    // make 4 rows.
    rows.reserve(matches.moves.size() + 1);
    const auto rowOf = [](const MoveStat& move) {
        return ExplorerRow{.san = move.san,
                           .count = move.total(),
                           .whiteWins = move.whiteWins,
                           .draws = move.draws,
                           .blackWins = move.blackWins,
                           .sources = move.sources,
                           .studyEntries = {},
                           .lichessGames = {}};
    };
    for (const MoveStat& move : matches.moves)
        rows.append(rowOf(move));
    // After the moves: the games that stop here.
    if (!matches.endings.sources.isEmpty())
        rows.append(rowOf(matches.endings));
    return ExplorerContent::withRows(matches.totalGames, std::move(rows));
}

ExplorerContent PositionExplorerModel::studiesContent() const {
    const QList<StudyEntry> scope = scopedStudies();
    // A missing studies store also gives an empty scope, so this return is what makes the
    // dereference of services_.studies below valid.
    if (scope.isEmpty())
        return ExplorerContent::message(ExplorerTexts::emptyScope);
    StudyPositionIndex& index = services_.studies->positionIndex();
    if (index.isBuilding() || !index.isReady())
        return ExplorerContent::loading();
    if (!node_)
        return ExplorerContent::message(ExplorerTexts::notInStudies);
    QHash<QString, StudyEntry> byID;
    QList<QUuid> ids;
    ids.reserve(scope.size());
    for (const StudyEntry& entry : scope) {
        // The index reports studies by text id, so the keys must be written in the same form or
        // the rows lose their studies.
        byID.insert(json::uuidText(entry.id), entry);
        ids.append(entry.id);
    }
    const QList<std::pair<QString, QString>> hits = index.movesInStudies(fen(), ids);
    const RepertoireProjection::StudyExplorerResult result = RepertoireProjection::studyExplorerFromHits(
        std::vector<std::pair<QString, QString>>(hits.begin(), hits.end()));
    if (result.moves.empty())
        return ExplorerContent::message(ExplorerTexts::notInStudies);
    QList<ExplorerRow> rows;
    for (const RepertoireProjection::StudyExplorerMove& move : result.moves) {
        ExplorerRow row;
        row.san = move.san;
        row.count = move.count;
        // An id outside the scope's map is skipped, so studyEntries can be shorter than count. Win
        // and draw counts stay 0, as studies carry no results here.
        for (const QString& id : move.studyIDs)
            if (const auto found = byID.constFind(id); found != byID.cend())
                row.studyEntries.append(found.value());
        rows.append(std::move(row));
    }
    return ExplorerContent::withRows(result.matchedStudies, std::move(rows));
}

ExplorerContent PositionExplorerModel::lichessContent() const {
    // No answer yet, none asked for while folded, and no node all show the waiting line.
    if (lichessLoading_ || !lichessResult_)
        return ExplorerContent::loading();
    switch (lichessResult_->kind) {
    case ExplorerResult::Kind::notFound:
        return ExplorerContent::message(ExplorerTexts::notInLichess);
    case ExplorerResult::Kind::needsToken:
        return ExplorerContent::message(ExplorerTexts::lichessNeedsToken);
    case ExplorerResult::Kind::failed:
        return ExplorerContent::message(ExplorerTexts::lichessFailed);
    case ExplorerResult::Kind::success:
        break;
    }
    // A successful answer without moves reads the same as a position that wasn't found.
    if (!lichessResult_->stats || lichessResult_->stats->moves.empty())
        return ExplorerContent::message(ExplorerTexts::notInLichess);
    QList<ExplorerRow> rows;
    for (const ExplorerMoveStat& move : lichessResult_->stats->moves)
        rows.append(ExplorerRow{.san = move.san,
                                .count = move.total(),
                                .whiteWins = move.whiteWins,
                                .draws = move.draws,
                                .blackWins = move.blackWins,
                                .sources = {},
                                .studyEntries = {},
                                .lichessGames = move.games});
    return ExplorerContent::withRows(lichessResult_->stats->totalGames, std::move(rows));
}

ExplorerRowsModel::ExplorerRowsModel(QObject* parent) : QAbstractListModel(parent) {}

// expandedMove_ is left alone: with "e4" unfolded, a list without e4 shows nothing open, and a
// later one with it shows it open again.
void ExplorerRowsModel::setRows(QList<ExplorerRow> rows) {
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

void ExplorerRowsModel::setFrenchNotation(bool french) {
    if (french == french_)
        return;
    french_ = french;
    // Without rows index(0) would be invalid, so nothing is announced. The stored SAN doesn't
    // change, hence the display role alone.
    if (!rows_.isEmpty())
        emit dataChanged(index(0), index(int(rows_.size()) - 1), {Qt::DisplayRole});
}

void ExplorerRowsModel::toggle(int i) {
    if (i < 0 || i >= rows_.size() || !rows_.at(i).hasContent())
        return;
    const QString& san = rows_.at(i).san;
    // The ending row has an empty SAN, so an optional is needed to tell "that row is open" from
    // "nothing is open". With e4 open, toggling d4 moves the mark to d4, and toggling d4 again
    // clears it.
    if (expandedMove_ == san)
        expandedMove_.reset();
    else
        expandedMove_ = san;
    // Covers the full range because two rows can change at once: the one folded shut and the one
    // folded open.
    if (!rows_.isEmpty())
        emit dataChanged(index(0), index(int(rows_.size()) - 1), {expandedRole});
    emit expandedMoveChanged();
}

int ExplorerRowsModel::rowCount(const QModelIndex& parent) const {
    // The list is flat: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : int(rows_.size());
}

QVariant ExplorerRowsModel::data(const QModelIndex& index, int role) const {
    // Rejects invalid and out-of-range indexes, so rows_.at below stays within bounds.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const ExplorerRow& row = rows_.at(index.row());
    switch (role) {
    case Qt::DisplayRole:
        if (row.isEnding())
            return ExplorerTexts::endingRow;
        return french_ ? localizedSAN(row.san) : row.san;
    case sanRole:
        return row.san;
    case countRole:
        return row.count;
    case whiteWinsRole:
        return row.whiteWins;
    case drawsRole:
        return row.draws;
    case blackWinsRole:
        return row.blackWins;
    case hasContentRole:
        return row.hasContent();
    case expandedRole:
        return expandedMove_ == row.san;
    default:
        return {};
    }
}

QHash<int, QByteArray> ExplorerRowsModel::roleNames() const {
    // Starts from the base names so that the built-in roles, such as display, keep theirs.
    QHash<int, QByteArray> names = QAbstractListModel::roleNames();
    names.insert(sanRole, "san");
    names.insert(countRole, "count");
    names.insert(whiteWinsRole, "whiteWins");
    names.insert(drawsRole, "draws");
    names.insert(blackWinsRole, "blackWins");
    names.insert(hasContentRole, "hasContent");
    names.insert(expandedRole, "expanded");
    return names;
}

} // namespace corvane
