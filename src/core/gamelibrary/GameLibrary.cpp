#include "core/gamelibrary/GameLibrary.h"

#include "core/analysisstore/AnalysisCache.h"
#include "core/gamelibrary/LibraryAnalysisStatus.h"
#include "core/model/GameDocument.h"
#include "core/model/GameTags.h"
#include "core/model/MoveNode.h"
#include "core/openings/ECODatabase.h"
#include "core/openings/OpeningClassifier.h"
#include "core/pgn/PGNDocumentImporter.h"
#include "core/pgn/PGNExporter.h"

#include <QStringList>

#include <algorithm>

namespace corvane {

GameLibrary::GameLibrary(std::optional<QString> folder, QObject* parent)
    : QObject(parent), files_(std::move(folder)), saves_(files_, [this] { return saveSnapshot(); }),
      store_(saves_), smartFolderStore_(saves_),
      indexStore_(files_.filePath(QStringLiteral("index.json")), store_, saves_),
      maintenance_(store_, files_, saves_) {
    connect(&store_, &LibraryGameStore::foldersChanged, this, &GameLibrary::foldersChanged);
    connect(&store_, &LibraryGameStore::gamesChanged, this, &GameLibrary::gamesChanged);
    connect(&smartFolderStore_, &SmartFolderStore::smartFoldersChanged, this,
            &GameLibrary::smartFoldersChanged);
    connect(&saves_, &LibrarySavePipeline::revisionChanged, this, &GameLibrary::revisionChanged);
    connect(&saves_, &LibrarySavePipeline::saved, &indexStore_, &PositionIndexStore::markIndexSaved);
    connect(&indexStore_, &PositionIndexStore::isBuildingIndexChanged, this,
            &GameLibrary::isBuildingIndexChanged);
    connect(&maintenance_, &LibraryMaintenance::reclassificationPaused, this,
            &GameLibrary::reclassificationPaused);
    connect(&maintenance_, &LibraryMaintenance::reclassificationFinished, this,
            &GameLibrary::reclassificationFinished);
}

GameLibrary::~GameLibrary() = default;

LibrarySaveSnapshot GameLibrary::saveSnapshot() const {
    LibrarySaveSnapshot snapshot;
    snapshot.folder = files_.folder();
    snapshot.folders = store_.folders();
    snapshot.games = store_.games();
    snapshot.smartFolders = smartFolderStore_.smartFolders();
    if (indexStore_.isIndexDirty())
        snapshot.index = indexStore_.positionIndex();
    return snapshot;
}

// ---- Files ------------------------------------------------------------------------

void GameLibrary::load() {
    LibraryFiles::Contents contents = files_.read();
    if (contents.folders)
        store_.setFolders(std::move(*contents.folders));
    if (contents.games)
        applyLoadedGames(std::move(*contents.games));
    indexStore_.unload();
    if (contents.smartFolders)
        smartFolderStore_.setSmartFolders(std::move(*contents.smartFolders));
}

void GameLibrary::applyLoadedGames(QList<LibraryGame> games) {
    store_.setGames(std::move(games));
    store_.rebuildDedupeIndex();
    LibraryAnalysisStatus::shared().refresh(store_.games());
    maintenance_.reclassifyOpenings(store_.games());
}

// ---- Operations on games --------------------------------------------------------------

QList<LibraryGame> GameLibrary::addGames(const QList<LibraryGame>& games) {
    if (games.isEmpty())
        return {};
    indexStore_.ensurePositionIndexNow();
    std::vector<PreparedGame> prepared;
    for (const LibraryGame& game : games) {
        QString key = game.sourceKey();
        if (store_.containsSourceKey(key))
            continue;
        const auto document = PGNDocumentImporter::tryParse(game.pgn);
        if (!document)
            continue;
        PreparedGame made{game, PositionIndexStore::positionsOf(*document, game.id()), std::move(key)};
        if (!made.game.analysisCacheKey)
            made.game.analysisCacheKey = AnalysisCache::cacheKey(*document);
        prepared.push_back(std::move(made));
    }
    return addPreparedGames(std::move(prepared));
}

GameLibrary::PreparedGame GameLibrary::prepareGame(const GameDocument& document, const QDateTime& now) {
    PreparedGame prepared{makeLibraryGame(document, now), {}, {}};
    prepared.game.analysisCacheKey = AnalysisCache::cacheKey(document);
    prepared.positions = PositionIndexStore::positionsOf(document, prepared.game.id());
    prepared.sourceKey = prepared.game.sourceKey();
    return prepared;
}

QList<LibraryGame> GameLibrary::addPreparedGames(std::vector<PreparedGame> games) {
    // An index not read yet no longer matches the games once they grow: it is
    // rebuilt when first used, and a rebuild under way starts over.
    const bool indexed = indexStore_.isIndexLoaded();
    QList<LibraryGame> kept;
    for (PreparedGame& prepared : games) {
        // A game without a move gives the position index nothing to find.
        if (prepared.positions.empty() || store_.containsSourceKey(prepared.sourceKey))
            continue;
        store_.claimSourceKey(prepared.sourceKey, prepared.game.id());
        if (indexed)
            indexStore_.indexPositions(std::move(prepared.positions));
        kept.push_back(std::move(prepared.game));
    }
    if (!kept.isEmpty()) {
        store_.appendGames(kept);
        saves_.scheduleSave();
    }
    return kept;
}

void GameLibrary::replacePGN(const QUuid& gameID, const QString& pgn) {
    const QList<LibraryGame>& all = store_.games();
    const auto it =
        std::find_if(all.cbegin(), all.cend(), [&](const LibraryGame& game) { return game.id() == gameID; });
    if (it == all.cend())
        return;
    const qsizetype position = it - all.cbegin();
    LibraryGame game = *it;
    store_.releaseSourceKey(game.sourceKey(), gameID);
    game.pgn = pgn;
    store_.claimSourceKey(game.sourceKey(), gameID);
    const auto document = PGNDocumentImporter::tryParse(pgn);
    game.analysisCacheKey =
        document ? std::optional<QString>(AnalysisCache::cacheKey(*document)) : std::nullopt;
    store_.replaceGameAt(position, std::move(game));
    store_.forgetParsedDocuments({gameID});
    indexStore_.removeFromPositionIndex({gameID});
    if (document)
        indexStore_.indexDocument(*document, gameID);
    if (files_.dateBackfillAttempted().remove(gameID))
        files_.saveDateBackfillAttempted();
    saves_.scheduleSave();
}

void GameLibrary::refreshFromDocument(const GameDocument& document) {
    const QString pgn = PGNExporter::exportGame(document, nullptr, false);
    const auto url = documentURL(document);
    const auto found = store_.gameIDForSourceKey(LibraryGame::sourceKey(url, pgn));
    if (!found || !store_.containsGame(*found))
        return;
    const QList<LibraryGame>& all = store_.games();
    const auto it =
        std::find_if(all.cbegin(), all.cend(), [&](const LibraryGame& game) { return game.id() == *found; });
    if (it == all.cend())
        return;
    const qsizetype position = it - all.cbegin();

    QStringList sans;
    for (const auto& node : document.mainLine())
        if (const auto san = node->san())
            sans.push_back(*san);
    const auto& other = document.tags().other;
    const auto tag = [&](const QString& name) -> std::optional<QString> {
        const auto value = other.constFind(name);
        return value == other.cend() ? std::nullopt : std::optional<QString>(*value);
    };
    const auto opening = OpeningClassifier::classify(sans, tag(QStringLiteral("ECO")),
                                                     tag(QStringLiteral("Opening")), ECODatabase::shared());
    const auto platform = document.tags().platform(url ? url->host().toLower() : QString());
    const auto date = utcDateFromTags(document.tags());
    const QString cacheKey = AnalysisCache::cacheKey(document);

    LibraryGame game = *it;
    if (game.analysisCacheKey != cacheKey)
        game.analysisCacheKey = cacheKey;
    if (date && shouldReplaceDate(game, *date))
        game.date = *date;
    if (platform && game.platform != platform)
        game.platform = platform;
    if (opening) {
        game.ecoCode = opening->ecoCode;
        game.ecoName = opening->name;
        game.ecoFamily = opening->family.name;
        game.openingClassVersion = LibraryGame::currentOpeningClassVersion;
    }
    if (game == *it)
        return;
    store_.replaceGameAt(position, std::move(game));
    saves_.scheduleSave();
}

} // namespace corvane
