/*
 * Builds library games and folders, converts them to and from JSON, and hashes them. toJson and
 * fromJson work as a pair over the same keys: reading insists on the fields that are written
 * unconditionally, except the tags, and lets the others be absent. One unreadable field rejects
 * the entire record, so a caller gets a complete value or nothing. A new stored field has to be
 * added in both directions, and a field that equality ignores must stay out of the hash.
 */
#include "core/library/LibraryGame.h"

#include "core/library/RecordHashing.h"
#include "core/util/JsonCoding.h"

namespace corvane {

using namespace json;
using RecordHashing::combine;

// The parameters share the members' names: inside each initialiser's parentheses the name means
// the parameter, which is then moved from. Code added to the body would therefore see the emptied
// parameter under that name, not the member. lastMatchedAt is not a parameter, so a caller that
// has one assigns it afterwards, as fromJson does.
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

// The shorter form for a game that is filed in a folder. The folder is wrapped in an optional that
// is always set, so even a null UUID counts as a folder here. Ratings, time control, opening
// family, opening version and analysis key start out empty.
LibraryGame::LibraryGame(QUuid id, QUuid folderID, QSet<QUuid> tagIDs, QString white, QString black,
                         QString result, std::optional<QDateTime> date, std::optional<QString> ecoCode,
                         std::optional<QString> ecoName, std::optional<QString> platform,
                         std::optional<QUrl> url, QString pgn, QDateTime addedAt)
    : LibraryGame(id, std::optional<QUuid>(folderID), std::move(tagIDs), std::move(white), std::move(black),
                  std::nullopt, std::nullopt, std::nullopt, std::move(result), std::move(date),
                  std::move(ecoCode), std::move(ecoName), std::nullopt, std::nullopt, std::move(platform),
                  std::move(url), std::move(pgn), std::move(addedAt), std::nullopt) {}

// The address wins whenever there is one: two games with the same address share a key even if
// their PGN texts differ. Without an address the key rests on the exact text, so an extra space is
// enough to make another key. As it is a hash, equal keys do not strictly prove equal texts.
QString LibraryGame::sourceKey(const std::optional<QUrl>& url, const QString& pgn) {
    if (url)
        return urlText(*url);
    // Seeded per process: the key only compares games within one run.
    const auto hash = static_cast<qint64>(qHash(pgn, QHashSeed::globalSeed()));
    // The hash is printed as a signed number, so one with the top bit set shows a minus: on a
    // 64-bit build the largest value gives "pgn:-1".
    return QStringLiteral("pgn:") + QString::number(hash);
}

QString LibraryGame::displayTitle() const {
    return white + QStringLiteral(" \u2013 ") + black;
}

// Replaces the three opening texts and the version together, so that the version tells which
// classification the texts came from. Setting a text without it would leave the two out of step.
// Only the fields change; nothing is saved from here.
void LibraryGame::applyOpening(const OpeningIdentity& opening) {
    ecoCode = opening.ecoCode;
    ecoName = opening.name;
    ecoFamily = opening.family.name;
    openingClassVersion = currentOpeningClassVersion;
}

// The plain inserts write their key even for an empty text or an empty tag set. Fields that may be
// missing go through insertIfPresent, and fromJson accepts their absence, so a game without
// ratings survives the round trip without them.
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

std::optional<LibraryGame> LibraryGame::fromJson(const QJsonValue& value) {
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject json = value.toObject();
    const auto id = uuidValue(json.value(QStringLiteral("id")));
    auto white = requiredString(json, QStringLiteral("white"));
    auto black = requiredString(json, QStringLiteral("black"));
    auto result = requiredString(json, QStringLiteral("result"));
    auto pgn = requiredString(json, QStringLiteral("pgn"));
    auto addedAt = dateValue(json.value(QStringLiteral("addedAt")));
    // An empty name or PGN is still a value: the test is whether the field could be read, not
    // whether it holds any text.
    if (!id || !white || !black || !result || !pgn || !addedAt)
        return std::nullopt;
    std::optional<QDateTime> date, lastMatchedAt;
    std::optional<QString> ecoCode, ecoName, ecoFamily, platform, timeControl, analysisCacheKey;
    std::optional<qint64> classVersion, whiteElo, blackElo;
    std::optional<QUrl> url;
    std::optional<QUuid> folderID;
    std::optional<QSet<QUuid>> tagIDs;
    // Each reader answers false for a field it cannot accept, which is kept apart from an absent
    // one: that passes and leaves the local empty. The chain stops at the first refusal.
    // Everything lands in locals, so a rejected record leaves no half-filled game behind.
    if (!optionalField(json, QStringLiteral("date"), date, dateValue) ||
        !optionalString(json, QStringLiteral("ecoCode"), ecoCode) ||
        !optionalString(json, QStringLiteral("ecoName"), ecoName) ||
        !optionalString(json, QStringLiteral("ecoFamily"), ecoFamily) ||
        !optionalField(json, QStringLiteral("openingClassVersion"), classVersion, integerValue<qint64>) ||
        !optionalString(json, QStringLiteral("platform"), platform) ||
        !optionalField(json, QStringLiteral("url"), url, urlValue) ||
        !optionalField(json, QStringLiteral("folderID"), folderID, uuidValue) ||
        !optionalField(json, QStringLiteral("tagIDs"), tagIDs, uuidSetValue) ||
        !optionalField(json, QStringLiteral("whiteElo"), whiteElo, integerValue<qint64>) ||
        !optionalField(json, QStringLiteral("blackElo"), blackElo, integerValue<qint64>) ||
        !optionalString(json, QStringLiteral("timeControl"), timeControl) ||
        !optionalField(json, QStringLiteral("lastMatchedAt"), lastMatchedAt, dateValue) ||
        !optionalString(json, QStringLiteral("analysisCacheKey"), analysisCacheKey))
        return std::nullopt;
    // The legacy key is only looked at when the current one is absent.
    if (!folderID && !optionalField(json, QStringLiteral("collectionID"), folderID, uuidValue))
        return std::nullopt;

    // Absent tags become an empty set, so the game itself does not remember whether the key was
    // there. The texts, dates and address are moved out of the locals, which must not be read
    // after this call.
    LibraryGame game(*id, folderID, tagIDs.value_or(QSet<QUuid>()), std::move(*white), std::move(*black),
                     whiteElo, blackElo, std::move(timeControl), std::move(*result), std::move(date),
                     std::move(ecoCode), std::move(ecoName), std::move(ecoFamily), classVersion,
                     std::move(platform), std::move(url), std::move(*pgn), std::move(*addedAt), std::nullopt);
    // Not covered by the constructor, so it has to be set here or a reload would lose it.
    game.lastMatchedAt = std::move(lastMatchedAt);
    game.analysisCacheKey = std::move(analysisCacheKey);
    return game;
}

// Feeds every stored field, the whole PGN included, through a running seed, so the cost grows with
// the text. The order of the steps is part of the result: swapping white and black gives another
// hash. Changing any of these fields while the game is a key in a hash container would make it
// unfindable.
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

std::optional<GameFolder> GameFolder::fromJson(const QJsonValue& value) {
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject json = value.toObject();
    const auto id = uuidValue(json.value(QStringLiteral("id")));
    auto name = requiredString(json, QStringLiteral("name"));
    std::optional<QUuid> parentID;
    // Kept as a separate flag because an empty parentID is valid: it means a folder without a
    // parent, while a false flag means a parent that could not be read, which rejects the folder.
    const bool parentRead = optionalField(json, QStringLiteral("parentID"), parentID, uuidValue);
    auto createdAt = dateValue(json.value(QStringLiteral("createdAt")));
    if (!id || !name || !parentRead || !createdAt)
        return std::nullopt;
    return GameFolder(*id, std::move(*name), std::move(parentID), std::move(*createdAt));
}

// Takes in the name and the parent as well as the id, so a renamed or moved folder hashes
// differently from its earlier copy.
size_t qHash(const GameFolder& folder, size_t seed) {
    seed = combine(seed, folder.id());
    seed = combine(seed, folder.name);
    seed = combine(seed, folder.parentID);
    return combine(seed, folder.createdAt);
}

} // namespace corvane
