/*
 * Converts a game's PGN tags between the chess library's tag record, the GameTags value and JSON.
 * Coming from the library, gaps take defaults and an unknown result becomes ongoing; coming from
 * JSON, one missing or malformed part rejects the whole object. Result texts go through one table
 * in both directions, so writing and reading agree. The date and the platform are worked out from
 * the tags on each call and nothing is cached.
 */
#include "core/model/GameTags.h"

#include "chess/TagRecord.h"
#include "core/util/JsonCoding.h"

#include <QTimeZone>

namespace corvane {

namespace {

// Indexed by the numeric value of GameResult, so the order must follow the enum: draw is 2 and
// reads "1/2-1/2". Reordering only one of the two would swap results both when writing and when
// reading.
const char* const resultTexts[] = {"1-0", "0-1", "1/2-1/2", "*"};

const QLatin1String lichessHost("lichess.org");
const QLatin1String chessComHost("chess.com");

QString textOr(const std::string& text, const QString& fallback) {
    return text.empty() ? fallback : QString::fromStdString(text);
}

} // namespace

QString GameResultInfo::rawValue(GameResult r) {
    return QString::fromLatin1(resultTexts[static_cast<int>(r)]);
}

std::optional<GameResult> GameResultInfo::fromRawValue(const QString& raw) {
    for (int i = 0; i < 4; ++i)
        if (raw == QLatin1String(resultTexts[i]))
            return static_cast<GameResult>(i);
    return std::nullopt;
}

// Each entry ties a PGN name to a pointer to member, which fromRulesTags applies to a record to
// reach the field. Adding a tag also means raising the array size here and in the header.
const std::array<RulesNamedTag, 8>& rulesNamedTags() {
    using chess::TagRecord;
    static const std::array<RulesNamedTag, 8> tags = {{
        {"Annotator", &TagRecord::annotator},
        {"PlyCount", &TagRecord::plyCount},
        {"TimeControl", &TagRecord::timeControl},
        {"Time", &TagRecord::time},
        {"Termination", &TagRecord::termination},
        {"Mode", &TagRecord::mode},
        {"FEN", &TagRecord::fen},
        {"SetUp", &TagRecord::setUp},
    }};
    return tags;
}

const GameTags& GameTags::blank() {
    static const GameTags tags;
    return tags;
}

GameTags GameTags::fromRulesTags(const chess::TagRecord& record) {
    GameTags tags;
    // The fresh value already holds its defaults, so passing a field as its own fallback keeps "?"
    // when the record's text is empty.
    tags.event = textOr(record.event, tags.event);
    tags.site = textOr(record.site, tags.site);
    tags.date = textOr(record.date, tags.date);
    tags.round = textOr(record.round, tags.round);
    tags.white = textOr(record.white, tags.white);
    tags.black = textOr(record.black, tags.black);
    tags.result =
        GameResultInfo::fromRawValue(QString::fromStdString(record.result)).value_or(GameResult::ongoing);
    for (const auto& [name, value] : record.other)
        tags.other.insert(QString::fromStdString(name), QString::fromStdString(value));
    // Comes after the copy of record.other because insert replaces an existing value: if both
    // carry the same name, the non-empty field wins.
    for (const auto& [name, field] : rulesNamedTags())
        if (!(record.*field).empty())
            tags.other.insert(QString::fromLatin1(name), QString::fromStdString(record.*field));
    return tags;
}

std::optional<QDateTime> GameTags::utcDate() const {
    const QString utcDay = other.value(QStringLiteral("UTCDate"));
    const QString utcTime = other.value(QStringLiteral("UTCTime"));
    // Comparing with u'?' catches only a lone question mark. The UTC pair counts only when both
    // halves parse; otherwise control falls through to the Date tag.
    if (!utcDay.isEmpty() && utcDay != u'?' && !utcTime.isEmpty() && utcTime != u'?') {
        const QDate day = QDate::fromString(utcDay, QStringLiteral("yyyy.MM.dd"));
        const QTime time = QTime::fromString(utcTime, QStringLiteral("HH:mm:ss"));
        if (day.isValid() && time.isValid())
            return QDateTime(day, time, QTimeZone::utc());
    }
    if (!date.isEmpty() && date != u'?') {
        const QDate day = QDate::fromString(date, QStringLiteral("yyyy.MM.dd"));
        if (day.isValid())
            return day.startOfDay();
    }
    return std::nullopt;
}

std::optional<QString> GameTags::platform(const QString& host) const {
    if (host.contains(lichessHost))
        return QStringLiteral("lichess");
    if (host.contains(chessComHost))
        return QStringLiteral("chesscom");
    if (site == u'?')
        return std::nullopt;
    const QString lower = site.toLower();
    if (lower.contains(QLatin1String("lichess")))
        return QStringLiteral("lichess");
    if (lower.contains(chessComHost))
        return QStringLiteral("chesscom");
    return std::nullopt;
}

QJsonObject GameTags::toJson() const {
    // Kept as a nested object so that a tag named like one of the seven fixed keys cannot
    // overwrite it.
    QJsonObject others;
    for (auto it = other.cbegin(); it != other.cend(); ++it)
        others.insert(it.key(), it.value());
    return QJsonObject{
        {"event", event},
        {"site", site},
        {"date", date},
        {"round", round},
        {"white", white},
        {"black", black},
        {"result", GameResultInfo::rawValue(result)},
        {"other", others},
    };
}

std::optional<GameTags> GameTags::fromJson(const QJsonObject& object) {
    GameTags tags;
    // The pointers lead into the local value, so the loop fills its fields directly; a failure
    // midway discards that value with everything read so far.
    const std::pair<const char*, QString*> texts[] = {
        {"event", &tags.event}, {"site", &tags.site},   {"date", &tags.date},
        {"round", &tags.round}, {"white", &tags.white}, {"black", &tags.black},
    };
    for (const auto& [key, field] : texts) {
        auto text = json::requiredString(object, QLatin1String(key));
        if (!text)
            return std::nullopt;
        *field = std::move(*text);
    }
    const auto result = json::requiredString(object, QStringLiteral("result"));
    if (!result)
        return std::nullopt;
    // Stricter than fromRulesTags: an unknown result text is refused here and not read as ongoing.
    const auto parsed = GameResultInfo::fromRawValue(*result);
    if (!parsed)
        return std::nullopt;
    tags.result = *parsed;
    const QJsonValue others = object.value(QLatin1String("other"));
    if (!others.isObject())
        return std::nullopt;
    const QJsonObject o = others.toObject();
    for (auto it = o.begin(); it != o.end(); ++it) {
        auto text = json::stringValue(it.value());
        if (!text)
            return std::nullopt;
        tags.other.insert(it.key(), std::move(*text));
    }
    return tags;
}

} // namespace corvane
