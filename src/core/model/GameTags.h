#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QMap>
#include <QString>

#include <array>
#include <optional>
#include <string>
#include <utility>

namespace corvane {

namespace chess {
struct TagRecord;
}

// The tags the chess library keeps in fields of their own, by PGN name.
using RulesNamedTag = std::pair<const char*, std::string chess::TagRecord::*>;
const std::array<RulesNamedTag, 8>& rulesNamedTags();

// The game's result; the raw value is its PGN text.
enum class GameResult { whiteWins, blackWins, draw, ongoing };

namespace GameResultInfo {
QString rawValue(GameResult r);
// Exactly "1-0", "0-1", "1/2-1/2" or "*"; nothing otherwise.
std::optional<GameResult> fromRawValue(const QString& raw);
} // namespace GameResultInfo

// The PGN tags of a game: the seven-tag roster as fields, every other tag in `other`.
struct GameTags {
    QString event = QStringLiteral("?");
    QString site = QStringLiteral("?");
    QString date = QStringLiteral("????.??.??");
    QString round = QStringLiteral("?");
    QString white = QStringLiteral("?");
    QString black = QStringLiteral("?");
    GameResult result = GameResult::ongoing;
    // Sorted by tag name, the order the PGN writer uses.
    QMap<QString, QString> other;

    // Every field at its default.
    static const GameTags& blank();

    // From the chess library's tag record: empty texts take the defaults, and its
    // separately held tags (Annotator, FEN …) join `other` when not empty.
    static GameTags fromRulesTags(const chess::TagRecord& record);

    // When the game was played: UTCDate + UTCTime, else Date at local midnight.
    std::optional<QDateTime> utcDate() const;

    // "lichess" or "chesscom" from the game's lower-cased web host, else from Site.
    std::optional<QString> platform(const QString& host) const;

    QJsonObject toJson() const;
    // Strict: all eight keys, string values and a known result.
    static std::optional<GameTags> fromJson(const QJsonObject& object);

    friend bool operator==(const GameTags&, const GameTags&) = default;
};

} // namespace corvane
