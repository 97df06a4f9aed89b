#pragma once

#include "core/gamelibrary/LibraryAnalysisStatus.h"
#include "core/gamelibrary/RecentFilesManager.h"
#include "core/library/LibraryGame.h"
#include "core/session/BatchAnalysisQueue.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>
#include <vector>

namespace corvane {

// What the hub's right pane decides about the recent items, without widgets.
namespace WelcomeRecents {

using AccuracyPair = BatchAnalysisQueue::AccuracyPair;
using RecentFile = RecentFilesManager::RecentFile;

// The pane reads no more of a recent PGN file than this.
inline constexpr qint64 headBytes = 4096;

// "lichess:<id>" or "chesscom:<id>" from a game page's address; none for
// another site or an address ending in "/".
std::optional<QString> onlineSourceKey(const QUrl& url);
// The entry's accuracies: a library game's stored analysis first, as the
// games table reads it, else the batch queue's map by the first key that hits.
std::optional<AccuracyPair>
recentAccuracy(const RecentFile& file, const QList<LibraryGame>& games,
               const QHash<QString, AccuracyPair>& accuracyBySourceID,
               const QHash<QUuid, LibraryAnalysisStatus::Accuracy>& storedByGameID = {});
// True when the first game's tag section, in the file's first bytes, has a
// "*" result. Bytes that are not UTF-8 give false.
bool headIsUnfinished(const QByteArray& head);
// The newest recent item when it is an unfinished game; older ones never count.
std::optional<RecentFile> resumeCandidate(const std::vector<RecentFile>& recents,
                                          const QList<LibraryGame>& games);
// The text of an entry's source: its path, UUID or address.
QString sourceText(const RecentFile& file);
// "recent-" and a hash of the source, stable while the process runs.
QString hoverID(const RecentFile& file);
// Forgets one entry, by its kind.
void remove(const RecentFile& file);

} // namespace WelcomeRecents

} // namespace corvane
