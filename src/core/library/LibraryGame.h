#pragma once

#include "core/library/OpeningIdentity.h"

#include <QDateTime>
#include <QJsonObject>
#include <QSet>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <optional>

namespace corvane {

// One game of the user's library, as stored in "games.json".
class LibraryGame {
  public:
    // Version of the opening classification that fills the three ECO fields.
    static constexpr qint64 currentOpeningClassVersion = 1;

    LibraryGame(QUuid id, std::optional<QUuid> folderID, QSet<QUuid> tagIDs, QString white, QString black,
                std::optional<qint64> whiteElo, std::optional<qint64> blackElo,
                std::optional<QString> timeControl, QString result, std::optional<QDateTime> date,
                std::optional<QString> ecoCode, std::optional<QString> ecoName,
                std::optional<QString> ecoFamily, std::optional<qint64> openingClassVersion,
                std::optional<QString> platform, std::optional<QUrl> url, QString pgn, QDateTime addedAt,
                std::optional<QString> analysisCacheKey);

    // A game filed in a folder.
    LibraryGame(QUuid id, QUuid folderID, QSet<QUuid> tagIDs, QString white, QString black, QString result,
                std::optional<QDateTime> date, std::optional<QString> ecoCode, std::optional<QString> ecoName,
                std::optional<QString> platform, std::optional<QUrl> url, QString pgn, QDateTime addedAt);

    const QUuid& id() const { return id_; }

    std::optional<QUuid> folderID;
    QString white;
    QString black;
    std::optional<qint64> whiteElo;
    std::optional<qint64> blackElo;
    std::optional<QString> timeControl;
    QString result;
    std::optional<QDateTime> date;
    std::optional<QString> ecoCode;
    std::optional<QString> ecoName;
    std::optional<QString> ecoFamily;
    std::optional<qint64> openingClassVersion;
    std::optional<QString> platform;
    std::optional<QUrl> url;
    QString pgn;
    QDateTime addedAt;
    QSet<QUuid> tagIDs;
    std::optional<QDateTime> lastMatchedAt;
    std::optional<QString> analysisCacheKey;

    // Identity text of a game within this run: the URL when known, else a hash of the PGN.
    static QString sourceKey(const std::optional<QUrl>& url, const QString& pgn);
    QString sourceKey() const { return sourceKey(url, pgn); }

    QString displayTitle() const;
    void applyOpening(const OpeningIdentity& opening);
    // Classified by the current version: the pass at launch passes it over.
    bool hasCurrentOpening() const {
        return openingClassVersion && *openingClassVersion >= currentOpeningClassVersion;
    }

    QJsonObject toJson() const;
    // Nothing when the record is not one.
    static std::optional<LibraryGame> fromJson(const QJsonValue& json);

    bool operator==(const LibraryGame& other) const = default;

  private:
    QUuid id_;
};

size_t qHash(const LibraryGame& game, size_t seed = 0);

// A folder of the library, as stored in "folders.json".
class GameFolder {
  public:
    GameFolder(QUuid id, QString name, std::optional<QUuid> parentID, QDateTime createdAt);

    const QUuid& id() const { return id_; }

    QString name;
    std::optional<QUuid> parentID;
    QDateTime createdAt;

    QJsonObject toJson() const;
    // Nothing when the record is not one.
    static std::optional<GameFolder> fromJson(const QJsonValue& json);

    bool operator==(const GameFolder& other) const = default;

  private:
    QUuid id_;
};

size_t qHash(const GameFolder& folder, size_t seed = 0);

} // namespace corvane
