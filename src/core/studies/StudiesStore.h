#pragma once

#include "core/studies/RepertoirePerformance.h"
#include "core/studies/StudyEntry.h"
#include "core/studies/StudyPositionIndex.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

#include <memory>
#include <optional>

namespace corvane {

// The study files of one folder, one PGN file per study, listed as entries.
// Main thread only. Study folders, tags, the read cache and saving come with
// the studies themselves; this holds the listing the application starts with.
class StudiesStore : public QObject {
    Q_OBJECT
  public:
    // The given folder, else "Studies" in the data folder; the folder is made
    // when it can be.
    StudiesStore(std::optional<QString> folder, bool positionIndexEnabled, QObject* parent = nullptr);

    const QString& folder() const { return folder_; }
    RepertoirePerformance& drillState() { return *drillState_; }
    StudyPositionIndex& positionIndex() { return positionIndex_; }

    // A write of a list with the same studies notifies nobody.
    const QList<StudyEntry>& entries() const { return entries_; }
    void setEntries(QList<StudyEntry> entries);

    // Makes the folder and its parents; a failure is ignored (later reads and writes report it).
    void ensureFolder();
    // Lists the folder again: every visible ".pgn" file, by title.
    void reload();
    StudyEntry entryForFile(const QString& path) const;

    // The first 16 bytes of the SHA-1 of the file name's UTF-8 bytes.
    static QUuid studyID(const QString& fileName);
    // The leading header of a study file; none when it cannot be read as UTF-8.
    static std::optional<QString> readHeader(const QString& path);
    static std::optional<QString> headerTitle(const QString& header);
    static std::optional<chess::Color> headerStudyColor(const QString& header);

  signals:
    void entriesChanged();

  private:
    QString folder_;
    RepertoirePerformance* drillState_;
    StudyPositionIndex positionIndex_;
    QList<StudyEntry> entries_;
};

} // namespace corvane
