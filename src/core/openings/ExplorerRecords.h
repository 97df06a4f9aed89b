#pragma once

#include "core/openings/ECOEntry.h"

#include <QJsonObject>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

// The opening explorer's answers and the application's own explorer results.
// Answers of the service decode leniently where it may omit or change a field;
// everything else is strict: a missing or mistyped required field gives nothing.

namespace corvane {

// Explorer statistics kept for a move of a game.
struct OpeningStats {
    std::int64_t totalGames = 0;
    std::int64_t whiteWins = 0;
    std::int64_t draws = 0;
    std::int64_t blackWins = 0;
    std::int64_t moveRank = 0;
    double moveFrequency = 0;

    QJsonObject toJson() const;
    static std::optional<OpeningStats> fromJson(const QJsonValue& value);

    friend bool operator==(const OpeningStats&, const OpeningStats&) = default;
};

// A game listed by the explorer.
struct ExplorerGameRef {
    struct Player {
        QString name;
        std::optional<std::int64_t> rating;

        QJsonObject toJson() const;
        static std::optional<Player> fromJson(const QJsonValue& value);

        friend bool operator==(const Player&, const Player&) = default;
    };

    QString id;
    QString uci;
    Player white{};
    Player black{};
    std::optional<QString> winner{};
    std::optional<std::int64_t> year{};
    std::optional<QString> month{};
    std::optional<QString> speed{};

    QJsonObject toJson() const;
    // Only "id" and "uci" are required; a bad player becomes "?" without a
    // rating, any other bad optional field is absent.
    static std::optional<ExplorerGameRef> fromJson(const QJsonValue& value);

    friend bool operator==(const ExplorerGameRef&, const ExplorerGameRef&) = default;
};

// The explorer's answer for one position.
struct OpeningExplorerResponse {
    struct ExplorerMove {
        QString uci;
        QString san;
        std::int64_t white = 0;
        std::int64_t draws = 0;
        std::int64_t black = 0;

        QJsonObject toJson() const;
        static std::optional<ExplorerMove> fromJson(const QJsonValue& value);

        friend bool operator==(const ExplorerMove&, const ExplorerMove&) = default;
    };

    std::int64_t white = 0;
    std::int64_t draws = 0;
    std::int64_t black = 0;
    std::vector<ExplorerMove> moves;
    std::optional<std::vector<ExplorerGameRef>> topGames;
    std::optional<std::vector<ExplorerGameRef>> recentGames;

    QJsonObject toJson() const;
    static std::optional<OpeningExplorerResponse> fromJson(const QJsonValue& value);

    friend bool operator==(const OpeningExplorerResponse&, const OpeningExplorerResponse&) = default;
};

enum class LichessExplorerDB { masters, lichess };

QString rawText(LichessExplorerDB db);
std::optional<LichessExplorerDB> lichessExplorerDB(const QString& raw);

// One move of an explorer position, as the application shows it.
struct ExplorerMoveStat {
    QString uci;
    QString san;
    std::int64_t whiteWins = 0;
    std::int64_t draws = 0;
    std::int64_t blackWins = 0;
    std::vector<ExplorerGameRef> games;

    std::int64_t total() const { return whiteWins + draws + blackWins; }

    QJsonObject toJson() const;
    // "games" missing or not a list of games gives an empty list.
    static std::optional<ExplorerMoveStat> fromJson(const QJsonValue& value);

    friend bool operator==(const ExplorerMoveStat&, const ExplorerMoveStat&) = default;
};

struct ExplorerPositionStats {
    std::int64_t totalGames = 0;
    std::vector<ExplorerMoveStat> moves;

    QJsonObject toJson() const;
    static std::optional<ExplorerPositionStats> fromJson(const QJsonValue& value);

    friend bool operator==(const ExplorerPositionStats&, const ExplorerPositionStats&) = default;
};

// The outcome of an explorer request; stats only with success.
struct ExplorerResult {
    enum class Kind { success, notFound, needsToken, failed };

    Kind kind = Kind::failed;
    std::optional<ExplorerPositionStats> stats;

    static ExplorerResult success(ExplorerPositionStats stats) { return {Kind::success, std::move(stats)}; }
    static ExplorerResult notFound() { return {Kind::notFound, std::nullopt}; }
    static ExplorerResult needsToken() { return {Kind::needsToken, std::nullopt}; }
    static ExplorerResult failed() { return {Kind::failed, std::nullopt}; }

    friend bool operator==(const ExplorerResult&, const ExplorerResult&) = default;
};

} // namespace corvane
