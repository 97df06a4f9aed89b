#pragma once

#include "chess/Piece.h"
#include "core/library/LibraryGame.h"
#include "core/studies/RepertoireMatcher.h"
#include "core/studies/StudyEntry.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace corvane {

class AppState;
class GameDocument;
class GameLibrary;
class RepertoirePerformance;

// Feeds a study's drill statistics with the user's library games not yet
// matched since the study last changed, then marks every such game. It runs
// on the UI thread a few games per posted step, so a large library never
// freezes a window, and it outlives the sheet that asked for it.
class RepertoireIngestion : public QObject {
    Q_OBJECT
  public:
    struct Sources {
        GameLibrary* library = nullptr;
        // The user's own names, trimmed and lower-cased, blanks left out.
        std::function<QSet<QString>()> ownNames;
        RepertoirePerformance* performance = nullptr;
        // Reads and parses the study's file; throws or gives null when it cannot.
        RepertoireMatcher::StudyLoader loadStudy;
        std::function<QDateTime()> now;
        // How long the last marks wait for a save of the library in progress.
        std::chrono::milliseconds markWaitLimit{5000};
    };

    // The application's library, own accounts and drill statistics, and a
    // reader of the studies store's files.
    static Sources sourcesOf(AppState& appState);

    // The study's ingestion still running under `owner`, else a new one,
    // started at the next turn of the event loop. A second run beside a
    // running one would record each game's answers twice.
    static RepertoireIngestion* join(QObject& owner, const StudyEntry& study, Sources sources);

    const StudyEntry& study() const { return study_; }
    // "Ingestion de N parties…" while games are ingested, else nothing.
    const std::optional<QString>& progress() const { return progress_; }
    bool isFinished() const { return finished_; }

    static QString progressText(qsizetype candidates);

  signals:
    void progressChanged();
    void finished();

  private:
    RepertoireIngestion(const StudyEntry& study, Sources sources, QObject* parent);

    struct Candidate {
        QUuid id;
        // Only the user's games are kept whole, for the matcher; apart, so
        // that a library's worth of candidates stays small.
        std::unique_ptr<LibraryGame> game;
        chess::Color color = chess::Color::white;
    };

    void begin();
    void collect();
    void step();
    void finish();

    StudyEntry study_;
    Sources sources_;
    QSet<QString> ownNames_;
    QHash<QString, bool> ownByName_;
    // The library's games while the candidates are gathered from them.
    QList<LibraryGame> games_;
    qsizetype scanned_ = 0;
    std::vector<Candidate> candidates_;
    size_t next_ = 0;
    // Ingested, not yet marked in the library.
    QList<QUuid> unmarked_;
    // Since the last game was ingested.
    QElapsedTimer markWait_;
    std::shared_ptr<GameDocument> studyDocument_;
    std::optional<QString> progress_;
    bool finished_ = false;
};

} // namespace corvane
