#pragma once

#include <QSet>
#include <QString>
#include <QUuid>

namespace corvane {

class GameDocument;

// The position index of one store's studies, kept in "positions-index.json"
// in the store's folder. A disabled index never indexes anything, and
// flushing or refreshing it does nothing.
class StudyPositionIndex {
  public:
    StudyPositionIndex(QString folder, bool enabled) : folder_(std::move(folder)), enabled_(enabled) {}

    const QString& folder() const { return folder_; }
    bool isEnabled() const { return enabled_; }
    // Indexed studies; none until study indexing exists.
    int indexedStudyCount() const { return 0; }
    bool hasUnwrittenChanges() const { return false; }
    // With nothing indexed yet, the index is always settled.
    bool isReady() const { return true; }
    bool isBuilding() const { return false; }

    // Writes unwritten changes at once; nothing when disabled or clean.
    void flush();
    // Brings the index in line with the folder's files; nothing when disabled.
    void refresh();
    // The study's positions after a save; nothing until study indexing exists.
    void update(const GameDocument& document, const QUuid& studyID, const QString& studyFile);
    // Drops the studies' positions; nothing until study indexing exists.
    void remove(const QSet<QUuid>& studyIDs, bool scheduleWrite);

  private:
    QString folder_;
    bool enabled_;
};

} // namespace corvane
