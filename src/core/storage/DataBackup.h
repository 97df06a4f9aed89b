#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace corvane {

// A dated copy of the user's library and caches, written into a folder the
// user chose. Each copy refuses an item already there: a backup never
// overwrites another.
struct DataBackup {
    // What is copied: the data folder's items and the analysis cache, wherever it lives.
    QString dataFolder;
    QString analysisCacheFolder;

    struct Outcome {
        // The backup folder, also after a failure that stopped it.
        QString folder;
        // French, with the system's description after " : "; none when it succeeded.
        std::optional<QString> error;
    };

    // "Corvane-backup-" and the local time as "yyyy-MM-dd_HHmm".
    static QString folderName(const QDateTime& when);

    // "Library", then "AnalysisCache", "Studies", "Exercices" and "tags.json"
    // when they exist, stopping at the first failure; "LichessCache" last, when
    // it exists, its failure ignored. What was written stays.
    Outcome write(const QString& destination, const QDateTime& when) const;
};

} // namespace corvane
