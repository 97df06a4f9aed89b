#pragma once

#include "core/library/PositionOccurrence.h"
#include "core/studies/StudyEntry.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace corvane {

class GameDocument;

// The position index of one store's studies: where each position stands
// before a move, in which study and which move is played there. Kept in
// "positions-index.json" in the store's folder, so that unchanged studies are
// not parsed again; a file stamp per study (modification time and size)
// tells which ones changed. A disabled index never reads, writes or indexes
// anything. Main thread only.
class StudyPositionIndex : public QObject {
    Q_OBJECT
  public:
    struct StudyHit {
        QUuid studyID;
        qint64 ply = 0;
        std::optional<QString> path;
        QString san;

        bool operator==(const StudyHit&) const = default;
    };

    // A study file's first game; null (or a throw) when it cannot be had.
    using ParseFile = std::function<std::shared_ptr<GameDocument>(const QString& file)>;

    static constexpr int defaultWriteDelayMs = 2000;
    static constexpr qint64 entryLimit = 50000;

    StudyPositionIndex(QString folder, bool enabled, QObject* parent = nullptr);

    const QString& folder() const { return folder_; }
    QString filePath() const;
    bool isEnabled() const { return enabled_; }
    // Never false again once true.
    bool isReady() const { return isReady_; }
    bool isBuilding() const { return isBuilding_; }
    bool hasUnwrittenChanges() const { return dirty_; }
    bool hasPendingWrite() const { return writeTimer_.isActive(); }
    int indexedStudyCount() const { return int(stamps_.size()); }
    const QSet<QUuid>& truncatedStudies() const { return truncated_; }

    // Indexes, one study per turn of the event loop, every study whose file
    // changed since it was indexed, and forgets those no longer listed.
    // Ignored while a build runs.
    void refresh(const QList<StudyEntry>& entries);
    // The study just saved, from the document in memory.
    void update(const GameDocument& document, const QUuid& studyID, const QString& studyFile);
    void remove(const QSet<QUuid>& studyIDs, bool scheduleWrite);
    // Writes unwritten changes at once; nothing when disabled or clean.
    void flush();

    // At most one hit per study, the main line first, then the lowest ply.
    QList<StudyHit> hits(const QString& fen) const;
    // (study id text, SAN) for every occurrence in the listed studies, by
    // their place in the list, then by ply.
    QList<std::pair<QString, QString>> movesInStudies(const QString& fen, const QList<QUuid>& studyIDs) const;
    // Ply and path of the first stored occurrence playing exactly `san`.
    std::optional<std::pair<qint64, std::optional<QString>>>
    occurrence(const QString& fen, const QUuid& studyID, const QString& san) const;

    // "<modification ms since 1970>-<size>", read afresh; none when the
    // file's attributes cannot be read.
    static std::optional<QString> fileStamp(const QString& path);

    void setParseFile(ParseFile parse) { parseFile_ = std::move(parse); }
    void setWriteDelay(int ms) { writeTimer_.setInterval(ms); }

  signals:
    void isBuildingChanged(bool building);
    void isReadyChanged(bool ready);

  private:
    void loadOnce();
    void readFile();
    bool writeFile();
    void scheduleWrite();
    void startBuild(QList<StudyEntry> work);
    void buildStep(quint64 generation, QList<StudyEntry> work, qsizetype next);
    void indexStudy(const StudyEntry& entry);
    void addDocument(const GameDocument& document, const QUuid& studyID, const QString& studyFile);
    void setBuilding(bool building);
    void setReady();
    const QList<PositionOccurrence>* listAt(const QString& fen) const;

    QString folder_;
    bool enabled_;
    bool isBuilding_ = false;
    bool isReady_ = false;
    bool loadedFromDisk_ = false;
    bool dirty_ = false;
    QHash<QString, QList<PositionOccurrence>> occurrences_;
    QHash<QUuid, QString> stamps_;
    QSet<QUuid> truncated_;
    // A build step of another generation has been cancelled.
    quint64 buildGeneration_ = 0;
    QTimer writeTimer_;
    ParseFile parseFile_;
};

} // namespace corvane
