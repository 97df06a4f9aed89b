#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace corvane {

// A dated copy of the user's library and caches, written into a folder the
// user chose. It is copied into a hidden folder of its own and named when
// whole, so a backup never overwrites another, and one cut short is cleared
// by the next.
struct DataBackup {
    // What is copied: the data folder's items and the analysis cache, wherever it lives.
    QString dataFolder;
    QString analysisCacheFolder;

    struct Outcome {
        // The backup folder; after a failure, the name it would have had.
        QString folder;
        // French, with the system's reason after " : "; none when it succeeded.
        std::optional<QString> error;
    };

    // "Corvane-backup-" and the local time as "yyyy-MM-dd_HHmm".
    static QString folderName(const QDateTime& when);

    // "Library", then "AnalysisCache", "Studies", "Exercices" and "tags.json"
    // when they exist, stopping at the first failure, which leaves nothing;
    // "LichessCache" last, when it exists, its failure ignored. The folder is
    // named after the minute, "-2", "-3"… after it when that name is taken.
    Outcome write(const QString& destination, const QDateTime& when) const;
};

} // namespace corvane
