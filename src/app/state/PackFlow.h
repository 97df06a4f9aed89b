#pragma once

#include "core/library/LibraryGame.h"
#include "core/packs/PackExportDraft.h"
#include "core/packs/PackInstallPlan.h"
#include "core/packs/composer/PackComposerCatalogue.h"
#include "core/studies/StudyEntry.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <functional>
#include <optional>
#include <vector>

namespace corvane {

class AppState;

// The user default that remembers the author of the last pack written.
inline constexpr char packAuthorKey[] = "packs.auteur";

// Gathers the chosen items into a pending pack export: the stores are read
// now, the study files off the UI thread, with `packBuildInProgress` set
// meanwhile; then presentPackExportRequest. Returns at once. The suggested
// name (a folder's, else empty) is the form's first name.
void requestPackExport(AppState& appState, const std::vector<StudyEntry>& studies,
                       const std::vector<StudyEntry>& exercises, const QList<LibraryGame>& games,
                       const QString& suggestedName);

// Ends the gathering: with drafts, a new request in `packExportRequest`
// (after a warning naming the unreadable items, if any); without, an error
// toast and no request.
void presentPackExportRequest(AppState& appState, const QList<PackDraftItem>& drafts,
                              const QHash<QString, QString>& tagColors, const QStringList& unreadable,
                              const QString& suggestedName);

// The form's "Annuler": no pending request, and the composer window closes.
void cancelPackExport(AppState& appState);

// The form's create action. Consumes the pending request, asks where to save,
// then builds, checks and encodes the pack off the UI thread
// (`packBuildInProgress` meanwhile) and writes it atomically. A success closes
// the composer window, remembers the author and says so in a toast; a failure
// raises the error alert and leaves the composer open. Returns at once.
void createPackFile(AppState& appState, const PackExportDraft& draft);

// The largest pack file read: 100 MiB.
inline constexpr qint64 packFileMaxBytes = 104857600;

// A pack file's bytes, read no further than one byte past the limit whatever
// the file claims to be; or the French message the user is shown.
struct PackFileBytes {
    QByteArray bytes;
    std::optional<QString> error;
};
PackFileBytes readPackFileBytes(const QString& path);

// The stores' study files and the library's games as collectPackLocalState
// reads them, taken on the UI thread; gatherPackLocalState reads and hashes
// them on any thread.
struct PackLocalSources {
    struct StudyFile {
        QString path;
        PackItemKind kind = PackItemKind::study;
        QString title;
        QUuid id;
        bool inFolder = false;
        QList<QUuid> tagIDs;
    };
    std::vector<StudyFile> files;
    QList<LibraryGame> games;
    // The names of the application's tags, by id.
    QHash<QUuid, QString> tagNames;
};
PackLocalState gatherPackLocalState(const PackLocalSources& sources);

// Writes one installed study's file: 0 when written, else the system's error
// number. Runs off the UI thread.
using PackFileWriter = std::function<int(const QString& path, const QByteArray& bytes)>;
// Atomic: a failure leaves the old file whole, or no file.
int writePackFileAtomically(const QString& path, const QByteArray& bytes);

// How far an install has come: items handled out of those to install.
struct PackInstallProgress {
    qsizetype done = 0;
    qsizetype total = 0;
    bool operator==(const PackInstallProgress&) const = default;
};

// Drops the pending plan first, then applies the confirmed one item by item
// and says how it went in one message: a toast, or an alert that stays until
// read when something was not installed or not filed. The items' texts are
// checked, marked and written off the UI thread, with `packInstallProgress`
// set meanwhile (it counts the files written), and so are the organisation
// files. Returns at once; `finished` runs on the UI thread just before the
// message, so that a window it closes does not take the message with it.
void installPack(AppState& appState, const PackInstallPlan& plan,
                 const PackFileWriter& write = writePackFileAtomically, std::function<void()> finished = {});

// The folder names from the root down to `folder`; a loop or an unknown
// parent ends the walk.
QStringList packFolderPath(const PackFolder& folder, const QList<PackFolder>& folders);

} // namespace corvane
