#pragma once

#include "core/library/LibraryGame.h"
#include "core/packs/PackInstallPlan.h"
#include "core/packs/composer/PackComposerCatalogue.h"
#include "core/studies/StudyEntry.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <functional>
#include <optional>
#include <vector>

namespace corvane {

class AppState;

// Turns the chosen items into a pack to export; with nothing chosen it says
// so by a toast. The source name names a whole folder being exported, else
// it is empty.
void requestPackExport(AppState& appState, const std::vector<StudyEntry>& studies,
                       const std::vector<StudyEntry>& exercises, const QList<LibraryGame>& games,
                       const QString& sourceName);

// The largest pack file read: 100 MiB.
inline constexpr qint64 packFileMaxBytes = 104857600;

// A byte count in decimal units with one fraction digit, as French writes it
// ("104,9 Mo", "850 octets").
QString packSizeText(qint64 bytes);

// A pack file's bytes, read no further than one byte past the limit whatever
// the file claims to be; or the French message the user is shown.
struct PackFileBytes {
    QByteArray bytes;
    std::optional<QString> error;
};
PackFileBytes readPackFileBytes(const QString& path);

// Writes one installed study's file; false when nothing was written.
using PackFileWriter = std::function<bool(const QString& path, const QByteArray& bytes)>;
// Atomic: a failure leaves the old file whole, or no file.
bool writePackFileAtomically(const QString& path, const QByteArray& bytes);

// Drops the pending plan first, then applies the confirmed one item by item
// and says how it went in one toast.
void installPack(AppState& appState, const PackInstallPlan& plan,
                 const PackFileWriter& write = writePackFileAtomically);

// The folder names from the root down to `folder`; a loop or an unknown
// parent ends the walk.
QStringList packFolderPath(const PackFolder& folder, const QList<PackFolder>& folders);

} // namespace corvane
