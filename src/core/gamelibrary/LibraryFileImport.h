#pragma once

#include "concurrency/SerialExecutor.h"
#include "core/gamelibrary/GameLibrary.h"
#include "core/pgn/PGNDocumentImporter.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUuid>

#include <atomic>
#include <deque>
#include <exception>
#include <memory>
#include <optional>
#include <vector>

namespace corvane {

class GameDocument;

// Opens PGN files into the library without holding the UI thread: the file is
// read, parsed and turned into library records on a worker thread, and only the
// records reach the library, on the UI thread. Files given while one is being
// read wait their turn.
class LibraryFileImport final : public QObject {
    Q_OBJECT

  public:
    struct Outcome {
        QString path;
        // The file's first game, living on the UI thread; none when nothing was read.
        std::shared_ptr<GameDocument> firstDocument;
        // With openFirst, the file's games as read, living on the UI thread, so
        // that one can be picked without reading the file again; only the first
        // when the file holds more than keptDocuments.
        std::vector<std::shared_ptr<GameDocument>> documents;
        // The games the library took, and for each game of the file the library
        // game that holds it (taken now or already there).
        QList<LibraryGame> added;
        QList<QUuid> heldIDs;
        PGNDocumentImporter::FileCounts counts;
        bool cancelled = false;
        // What the reader threw, for the caller to word.
        std::exception_ptr error;
        bool openFirst = false;
        // Who asked for the file, as given to start: where the caller tells its errors.
        QPointer<QObject> origin;
    };

    // How often progress reaches the UI thread, in games.
    static constexpr int progressStep = 50;
    // The most games of an opened file handed back whole.
    static constexpr int keptDocuments = 200;

    explicit LibraryFileImport(GameLibrary& library, QObject* parent = nullptr);
    ~LibraryFileImport() override;

    // Reads the file into the library; with openFirst its first game is given
    // back to be shown.
    void start(const QString& path, bool openFirst, QObject* origin = nullptr);
    // Stops the file being read and drops those waiting; games already read are kept out.
    void cancel();

    bool isRunning() const { return !runs_.empty(); }
    // The file being read: games parsed so far, and the games it will give.
    qint64 done() const { return done_; }
    qint64 total() const { return total_; }
    QString fileName() const;
    // "Importation… 1 200 / 2 000 parties"; "Importation…" before the games are counted.
    static QString progressText(qint64 done, qint64 total);
    // What a file read only up to the games' limit gave the library: "Fichier
    // tronqué : seules les 2 000 premières parties sur 10 000 ont été importées",
    // or, when some were there already, how many were added.
    static QString truncationText(const Outcome& outcome);

  signals:
    void runningChanged();
    void progressChanged();
    void finished(const corvane::LibraryFileImport::Outcome& outcome);

  private:
    struct Run;

    void startNext();
    void setProgress(qint64 done, qint64 total);
    void finishRun(const std::shared_ptr<Run>& run);

    GameLibrary& library_;
    std::deque<std::shared_ptr<Run>> runs_;
    qint64 done_ = 0;
    qint64 total_ = 0;
    // Declared last: joined first, while what its jobs post back to is still whole.
    SerialExecutor worker_{"corvane.library.fileImport"};
};

} // namespace corvane
