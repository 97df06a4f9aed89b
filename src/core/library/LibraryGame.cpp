#include "core/library/LibraryGame.h"

#include "core/library/RecordHashing.h"
#include "core/util/JsonCoding.h"

namespace corvane {

using namespace json;
using RecordHashing::combine;

LibraryGame::LibraryGame(QUuid id, std::optional<QUuid> folderID, QSet<QUuid> tagIDs, QString white,
                         QString black, std::optional<qint64> whiteElo, std::optional<qint64> blackElo,
                         std::optional<QString> timeControl, QString result, std::optional<QDateTime> date,
                         std::optional<QString> ecoCode, std::optional<QString> ecoName,
                         std::optional<QString> ecoFamily, std::optional<qint64> openingClassVersion,
                         std::optional<QString> platform, std::optional<QUrl> url, QString pgn,
                         QDateTime addedAt, std::optional<QString> analysisCacheKey)
    : folderID(std::move(folderID)), white(std::move(white)), black(std::move(black)), whiteElo(whiteElo),
      blackElo(blackElo), timeControl(std::move(timeControl)), result(std::move(result)),
      date(std::move(date)), ecoCode(std::move(ecoCode)), ecoName(std::move(ecoName)),
      ecoFamily(std::move(ecoFamily)), openingClassVersion(openingClassVersion),
      platform(std::move(platform)), url(std::move(url)), pgn(std::move(pgn)), addedAt(std::move(addedAt)),
      tagIDs(std::move(tagIDs)), analysisCacheKey(std::move(analysisCacheKey)), id_(id) {}

LibraryGame::LibraryGame(QUuid id, QUuid folderID, QSet<QUuid> tagIDs, QString white, QString black,
                         QString result, std::optional<QDateTime> date, std::optional<QString> ecoCode,
                         std::optional<QString> ecoName, std::optional<QString> platform,
                         std::optional<QUrl> url, QString pgn, QDateTime addedAt)
    : LibraryGame(id, std::optional<QUuid>(folderID), std::move(tagIDs), std::move(white), std::move(black),
                  std::nullopt, std::nullopt, std::nullopt, std::move(result), std::move(date),
                  std::move(ecoCode), std::move(ecoName), std::nullopt, std::nullopt, std::move(platform),
                  std::move(url), std::move(pgn), std::move(addedAt), std::nullopt) {}

QString LibraryGame::sourceKey(const std::optional<QUrl>& url, const QString& pgn) {
    if (url)
        return urlText(*url);
    // Seeded per process: the key only compares games within one run.
    const auto hash = static_cast<qint64>(qHash(pgn, QHashSeed::globalSeed()));
    return QStringLiteral("pgn:") + QString::number(hash);
}

QString LibraryGame::displayTitle() const {
    return white + QStringLiteral(" \u2013 ") + black;
}

void LibraryGame::applyOpening(const OpeningIdentity& opening) {
    ecoCode = opening.ecoCode;
    ecoName = opening.name;
    ecoFamily = opening.family.name;
    openingClassVersion = currentOpeningClassVersion;
}

QJsonObject LibraryGame::toJson() const {
    QJsonObject json;
    json.insert(QStringLiteral("id"), encode(id_));
    json.insert(QStringLiteral("white"), white);
    json.insert(QStringLiteral("black"), black);
    json.insert(QStringLiteral("result"), result);
    insertIfPresent(json, QStringLiteral("date"), date);
    insertIfPresent(json, QStringLiteral("ecoCode"), ecoCode);
    insertIfPresent(json, QStringLiteral("ecoName"), ecoName);
    insertIfPresent(json, QStringLiteral("ecoFamily"), ecoFamily);
    insertIfPresent(json, QStringLiteral("openingClassVersion"), openingClassVersion);
    insertIfPresent(json, QStringLiteral("platform"), platform);
    insertIfPresent(json, QStringLiteral("url"), url);
    json.insert(QStringLiteral("pgn"), pgn);
    json.insert(QStringLiteral("addedAt"), encode(addedAt));
    // The legacy "collectionID" is read, never written.
    insertIfPresent(json, QStringLiteral("folderID"), folderID);
    json.insert(QStringLiteral("tagIDs"), encode(tagIDs));
    insertIfPresent(json, QStringLiteral("whiteElo"), whiteElo);
    insertIfPresent(json, QStringLiteral("blackElo"), blackElo);
    insertIfPresent(json, QStringLiteral("timeControl"), timeControl);
    insertIfPresent(json, QStringLiteral("lastMatchedAt"), lastMatchedAt);
    insertIfPresent(json, QStringLiteral("analysisCacheKey"), analysisCacheKey);
    return json;
}

LibraryGame LibraryGame::fromJson(const QJsonValue& value) {
    const QJsonObject json = requireObject(value);
    const auto id = required<QUuid>(json, QStringLiteral("id"));
    auto white = required<QString>(json, QStringLiteral("white"));
    auto black = required<QString>(json, QStringLiteral("black"));
    auto result = required<QString>(json, QStringLiteral("result"));
    auto date = optional<QDateTime>(json, QStringLiteral("date"));
    auto ecoCode = optional<QString>(json, QStringLiteral("ecoCode"));
    auto ecoName = optional<QString>(json, QStringLiteral("ecoName"));
    auto ecoFamily = optional<QString>(json, QStringLiteral("ecoFamily"));
    auto classVersion = optional<qint64>(json, QStringLiteral("openingClassVersion"));
    auto platform = optional<QString>(json, QStringLiteral("platform"));
    auto url = optional<QUrl>(json, QStringLiteral("url"));
    auto pgn = required<QString>(json, QStringLiteral("pgn"));
    auto addedAt = required<QDateTime>(json, QStringLiteral("addedAt"));
    auto folderID = optional<QUuid>(json, QStringLiteral("folderID"));
    if (!folderID)
        folderID = optional<QUuid>(json, QStringLiteral("collectionID"));
    auto tagIDs = optional<QSet<QUuid>>(json, QStringLiteral("tagIDs")).value_or(QSet<QUuid>());

    LibraryGame game(id, folderID, std::move(tagIDs), std::move(white), std::move(black),
                     optional<qint64>(json, QStringLiteral("whiteElo")),
                     optional<qint64>(json, QStringLiteral("blackElo")),
                     optional<QString>(json, QStringLiteral("timeControl")), std::move(result),
                     std::move(date), std::move(ecoCode), std::move(ecoName), std::move(ecoFamily),
                     classVersion, std::move(platform), std::move(url), std::move(pgn), std::move(addedAt),
                     std::nullopt);
    game.lastMatchedAt = optional<QDateTime>(json, QStringLiteral("lastMatchedAt"));
    game.analysisCacheKey = optional<QString>(json, QStringLiteral("analysisCacheKey"));
    return game;
}

size_t qHash(const LibraryGame& game, size_t seed) {
    seed = combine(seed, game.id());
    seed = combine(seed, game.folderID);
    seed = combine(seed, game.white);
    seed = combine(seed, game.black);
    seed = combine(seed, game.whiteElo);
    seed = combine(seed, game.blackElo);
    seed = combine(seed, game.timeControl);
    seed = combine(seed, game.result);
    seed = combine(seed, game.date);
    seed = combine(seed, game.ecoCode);
    seed = combine(seed, game.ecoName);
    seed = combine(seed, game.ecoFamily);
    seed = combine(seed, game.openingClassVersion);
    seed = combine(seed, game.platform);
    seed = combine(seed, game.url);
    seed = combine(seed, game.pgn);
    seed = combine(seed, game.addedAt);
    seed = combine(seed, game.tagIDs);
    seed = combine(seed, game.lastMatchedAt);
    return combine(seed, game.analysisCacheKey);
}

GameFolder::GameFolder(QUuid id, QString name, std::optional<QUuid> parentID, QDateTime createdAt)
    : name(std::move(name)), parentID(std::move(parentID)), createdAt(std::move(createdAt)), id_(id) {}

QJsonObject GameFolder::toJson() const {
    QJsonObject json;
    json.insert(QStringLiteral("id"), encode(id_));
    json.insert(QStringLiteral("name"), name);
    insertIfPresent(json, QStringLiteral("parentID"), parentID);
    json.insert(QStringLiteral("createdAt"), encode(createdAt));
    return json;
}

GameFolder GameFolder::fromJson(const QJsonValue& value) {
    const QJsonObject json = requireObject(value);
    const auto id = required<QUuid>(json, QStringLiteral("id"));
    auto name = required<QString>(json, QStringLiteral("name"));
    auto parentID = optional<QUuid>(json, QStringLiteral("parentID"));
    auto createdAt = required<QDateTime>(json, QStringLiteral("createdAt"));
    return GameFolder(id, std::move(name), std::move(parentID), std::move(createdAt));
}

size_t qHash(const GameFolder& folder, size_t seed) {
    seed = combine(seed, folder.id());
    seed = combine(seed, folder.name);
    seed = combine(seed, folder.parentID);
    return combine(seed, folder.createdAt);
}

} // namespace corvane
