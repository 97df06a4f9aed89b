/*
 * Holds a game's stored analysis, judges whether it covers the whole game, and converts it to and
 * from JSON. Everything rests on the SAN path as raw text: the counts compare paths as strings,
 * and the completeness test checks that they form one unbroken chain of prefixes. Reading is all
 * or nothing, so one bad entry rejects the record, but it does not check completeness; callers ask
 * isComplete for that.
 */
#include "core/analysis/CachedAnalysis.h"

#include "core/util/JsonCoding.h"

#include "chess/Position.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QSet>

namespace corvane {

// In the initialiser list the names in parentheses are the parameters. Code added to the body
// would see those same parameters, already moved from, instead of the members.
CachedAnalysis::CachedAnalysis(std::vector<CachedEntry> entries, std::vector<double> evalHistory,
                               std::optional<std::int64_t> expectedMoveCount,
                               std::optional<QString> startingFEN)
    : startingFEN(std::move(startingFEN)), expectedMoveCount(expectedMoveCount), entries(std::move(entries)),
      evalHistory(std::move(evalHistory)) {}

QStringList sanPathTokens(const QString& sanPath) {
    return sanPath.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

namespace {

// Paths are compared character by character, so the same moves written with one space and with two
// count as two paths.
QSet<QString> distinctPaths(const std::vector<CachedAnalysis::CachedEntry>& entries) {
    QSet<QString> paths;
    for (const auto& entry : entries)
        paths.insert(entry.sanPath);
    return paths;
}

// The size of sanPathTokens without building them.
qsizetype tokenCount(const QString& sanPath) {
    qsizetype count = 0;
    bool inToken = false;
    for (const QChar c : sanPath) {
        const bool space = c == QLatin1Char(' ');
        // A token is counted at its first character, when a non-space follows a space or the
        // start. Leading, trailing and doubled spaces add nothing, which matches
        // Qt::SkipEmptyParts.
        if (!space && !inToken)
            ++count;
        inToken = !space;
    }
    return count;
}

} // namespace

int CachedAnalysis::analyzedMoveCount() const {
    return static_cast<int>(distinctPaths(entries).size());
}

bool CachedAnalysis::isComplete() const {
    if (!expectedMoveCount || *expectedMoveCount < 1)
        return false;
    const QSet<QString> paths = distinctPaths(entries);
    // With N distinct paths, finding all N prefixes of one N-move path proves that nothing else is
    // in the set. For N = 3, "e4", "e4 e5" and "e4 e5 Nf3" pass; "e4", "d4" and "e4 e5" fail
    // because the longest has only 2 moves.
    if (paths.size() != *expectedMoveCount)
        return false;
    // Only the first path with the most tokens is split: splitting them all costs more than the decode.
    const QString* longestPath = nullptr;
    qsizetype longestCount = 0;
    for (const QString& path : paths) {
        const qsizetype count = tokenCount(path);
        // Which path wins a tie depends on the set's iteration order, but the answer does not: two
        // paths of full length leave too few places for all the shorter prefixes, so the lookup
        // fails either way.
        if (count > longestCount) {
            longestCount = count;
            // Points into the set, which must not change before the path is split below.
            longestPath = &path;
        }
    }
    const QStringList longest = longestPath ? sanPathTokens(*longestPath) : QStringList();
    if (longest.size() != *expectedMoveCount)
        return false;
    // Every prefix is looked up in its single-space form, so a path written with
    // a double space never completes a record.
    QString prefix;
    for (const QString& token : longest) {
        if (!prefix.isEmpty())
            prefix += QLatin1Char(' ');
        prefix += token;
        if (!paths.contains(prefix))
            return false;
    }
    return true;
}

// For a FEN with Black to move at move 12, ply 1 is Black's and carries number 12.
DocumentPly::Origin CachedAnalysis::origin() const {
    if (!startingFEN)
        return DocumentPly::Origin::standard();
    const auto position = chess::Position::fromFen(startingFEN->toStdString());
    if (!position)
        return DocumentPly::Origin::standard();
    return DocumentPly::Origin(position->sideToMove(), position->fullmoveNumber());
}

std::optional<QByteArray> CachedAnalysis::toJson() const {
    QJsonObject object;
    if (startingFEN)
        object.insert(QStringLiteral("startingFEN"), *startingFEN);
    // std::int64_t may be a different type from qint64 on some platforms; the cast selects
    // QJsonValue's integer constructor without ambiguity.
    if (expectedMoveCount)
        object.insert(QStringLiteral("expectedMoveCount"), static_cast<qint64>(*expectedMoveCount));
    QJsonArray entryArray;
    for (const CachedEntry& entry : entries) {
        QJsonObject item;
        item.insert(QStringLiteral("sanPath"), entry.sanPath);
        item.insert(QStringLiteral("annotation"), entry.annotation.toJson());
        if (entry.tablebase)
            item.insert(QStringLiteral("tablebase"), entry.tablebase->toJson());
        entryArray.append(item);
    }
    object.insert(QStringLiteral("entries"), entryArray);
    QJsonArray history;
    for (double value : evalHistory)
        history.append(value);
    object.insert(QStringLiteral("evalHistory"), history);
    // Qt writes a number that is not finite as null, so without this test the value would be lost
    // silently. The whole object is checked once, nested annotations included.
    if (!json::allNumbersFinite(object))
        return std::nullopt;
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<CachedAnalysis> CachedAnalysis::fromJson(const QByteArray& data) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    CachedAnalysis record;
    if (!json::optionalString(object, QStringLiteral("startingFEN"), record.startingFEN) ||
        !json::optionalInt64(object, QStringLiteral("expectedMoveCount"), record.expectedMoveCount))
        return std::nullopt;

    const QJsonValue entries = object.value(QStringLiteral("entries"));
    const QJsonValue history = object.value(QStringLiteral("evalHistory"));
    // A missing key gives an undefined value, which is not an array, so it fails here too. Empty
    // arrays are accepted.
    if (!entries.isArray() || !history.isArray())
        return std::nullopt;
    for (const QJsonValue& item : entries.toArray()) {
        if (!item.isObject())
            return std::nullopt;
        const QJsonObject entryObject = item.toObject();
        auto sanPath = json::requiredString(entryObject, QStringLiteral("sanPath"));
        auto annotation = MoveAnnotation::fromJson(entryObject.value(QStringLiteral("annotation")));
        if (!sanPath || !annotation)
            return std::nullopt;
        std::optional<TablebaseResult> tablebase;
        // An absent or null verdict means that none was stored. One that is present but unreadable
        // rejects the whole record instead of being dropped.
        if (const QJsonValue verdict = entryObject.value(QStringLiteral("tablebase"));
            !verdict.isUndefined() && !verdict.isNull()) {
            tablebase = TablebaseResult::fromJson(verdict);
            if (!tablebase)
                return std::nullopt;
        }
        record.entries.push_back({std::move(*sanPath), std::move(*annotation), std::move(tablebase)});
    }
    for (const QJsonValue& value : history.toArray()) {
        const auto number = json::doubleValue(value);
        if (!number)
            return std::nullopt;
        record.evalHistory.push_back(*number);
    }
    return record;
}

} // namespace corvane
