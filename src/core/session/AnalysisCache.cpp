/*
 * Keeps one JSON file of analysis results for each distinct game, named by a hash of the starting
 * position and the main-line moves. Annotations are held by node id in memory but by SAN path on
 * disk; mainLinePaths translates in both directions, for save and loadAnalysis alike. Since the
 * name follows from the game's content, changing the main line leads to another file.
 */
#include "core/session/AnalysisCache.h"

#include "core/analysis/CachedAnalysis.h"
#include "core/storage/AppDataDirectory.h"
#include "core/util/AtomicFile.h"
#include "core/util/SHA256Portable.h"

#include <QDir>
#include <QFile>

namespace corvane::AnalysisCache {

namespace {

QString resultPath(const GameDocument& document) {
    const QString folder = QDir(appDataDirectory()).filePath(QStringLiteral("AnalysisCache"));
    // Runs on every use of the path, so loading and deleting create the folder as well.
    QDir().mkpath(folder);
    return QDir(folder).filePath(cacheKey(document) + QStringLiteral(".json"));
}

// Main-line nodes with a move, passing over preview children, with their SAN paths.
std::vector<std::pair<QUuid, QString>> mainLinePaths(const GameDocument& document) {
    std::vector<std::pair<QUuid, QString>> paths;
    QStringList sans;
    MoveNode::Ptr node = document.root();
    while (node) {
        MoveNode::Ptr next;
        for (const auto& child : node->children())
            if (!child->isEphemeral()) {
                next = child;
                break;
            }
        if (!next)
            break;
        // Each path holds all the moves so far: e4, then e4 e5, then e4 e5 Nf3. A missing SAN
        // still adds a separator from the second move on, so no two nodes share a path.
        sans << next->san().value_or(QString());
        paths.emplace_back(next->id(), sans.join(u' '));
        node = next;
    }
    return paths;
}

} // namespace

QString cacheKey(const GameDocument& document) {
    QStringList sans;
    for (const auto& node : document.mainLine())
        sans << node->san().value_or(QString());
    // The literal prefix is hashed with the game, so changing any part of it gives every game a
    // new file name and earlier results are no longer found.
    const QString text = QStringLiteral("v46|d15|pv3|stockfish-19-r6|") +
                         QString::fromStdString(document.root()->position().fen()) + u'|' + sans.join(u' ');
    return SHA256Portable::hexDigest(text.toUtf8()).left(32);
}

std::optional<LoadedAnalysis> loadAnalysis(const GameDocument& document) {
    QFile file(resultPath(document));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const auto record = CachedAnalysis::fromJson(file.readAll());
    if (!record)
        return std::nullopt;
    QHash<QString, QUuid> idByPath;
    const auto paths = mainLinePaths(document);
    for (const auto& [id, path] : paths)
        idByPath.insert(path, id);
    LoadedAnalysis loaded;
    // An entry whose path is not on the present main line is dropped.
    for (const auto& entry : record->entries)
        if (const auto id = idByPath.constFind(entry.sanPath); id != idByPath.cend())
            loaded.annotations.insert(*id, entry.annotation);
    loaded.evalHistory = record->evalHistory;
    // The record must call itself complete and every main-line node must have found its
    // annotation. With 38 of 40 matched, the 38 are still returned but complete is false.
    loaded.complete = record->isComplete() && loaded.annotations.size() == qsizetype(paths.size());
    return loaded;
}

void save(const QHash<QUuid, MoveAnnotation>& annotations, const std::vector<double>& evalHistory,
          const GameDocument& document) {
    CachedAnalysis record;
    const auto paths = mainLinePaths(document);
    for (const auto& [id, path] : paths)
        if (const auto annotation = annotations.constFind(id); annotation != annotations.cend())
            record.entries.push_back({path, *annotation});
    record.startingFEN = QString::fromStdString(document.root()->position().fen());
    // Counts all main-line moves, including those without an annotation, so a partial analysis is
    // stored with fewer entries than this number.
    record.expectedMoveCount = std::int64_t(paths.size());
    record.evalHistory = evalHistory;
    // When the record gives no JSON nothing is written, and an earlier file stays in place.
    if (const auto bytes = record.toJson())
        writeFileAtomically(resultPath(document), *bytes);
}

void deleteResult(const GameDocument& document) {
    // The path comes from the document as it is now, so this must run before the moves change if
    // the old result is to be removed.
    QFile::remove(resultPath(document));
}

} // namespace corvane::AnalysisCache
