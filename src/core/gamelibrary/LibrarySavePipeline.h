#pragma once

#include "core/gamelibrary/LibraryFileWriter.h"

#include <QObject>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

namespace corvane {

class LibraryFiles;

// Turns the library's change requests into writes of its files: a deferred
// save off the UI thread after a quiet delay, or a flush now. Each request
// raises the revision and the save generation; only the completion of the
// newest generation counts the changes as saved.
class LibrarySavePipeline final : public QObject {
    Q_OBJECT

  public:
    static constexpr std::chrono::milliseconds defaultSaveDelay{800};

    // `snapshot` gives what a save writes now; the generation is filled in here.
    LibrarySavePipeline(LibraryFiles& files, std::function<LibrarySaveSnapshot()> snapshot,
                        QObject* parent = nullptr);
    ~LibrarySavePipeline() override;

    // Counts the change and replaces any pending save by one that writes after
    // the delay. False while saving is suspended for a damaged games file.
    bool scheduleSave();
    // Writes what is pending now, on this thread; waits for a write in progress.
    void flush();
    // A change that ends with scheduleSave() is about to be made: the save
    // waiting for its delay lets go of its snapshot first, so that the change
    // copies nothing the snapshot would have kept shared.
    void willChange();
    // Snapshots held by deferred saves that have not begun to write.
    int waitingSnapshots() const { return waitingSnapshots_->load(); }
    // While held, requests are counted but nothing is written: the files on
    // disk hold more than the library in memory. Releasing writes what was asked meanwhile.
    void hold() { held_ = true; }
    void release();
    bool hasPendingChanges() const { return hasPendingChanges_; }
    qint64 saveGeneration() const { return saveGeneration_; }
    qint64 revision() const { return revision_; }
    LibraryFileWriter& fileWriter() { return *fileWriter_; }
    void setSaveDelay(std::chrono::milliseconds delay) { saveDelay_ = delay; }
    // Returns once every deferred save started before the call has run or been dropped.
    static void waitForDeferredSaves();

  signals:
    void revisionChanged();
    // The files hold everything requested so far.
    void saved();

  private:
    struct SaveTicket;

    LibrarySaveSnapshot snapshot() const;
    void startDeferredSave();
    void finishDeferredSave(bool failed, qint64 generation);
    void reportSaveFailure();
    void cancelSaveTask();
    void markSaved();

    LibraryFiles& files_;
    std::function<LibrarySaveSnapshot()> takeSnapshot_;
    std::shared_ptr<LibraryFileWriter> fileWriter_;
    std::shared_ptr<SaveTicket> saveTask_;
    std::shared_ptr<std::atomic<int>> waitingSnapshots_;
    std::chrono::milliseconds saveDelay_ = defaultSaveDelay;
    qint64 revision_ = 0;
    qint64 saveGeneration_ = 0;
    bool hasPendingChanges_ = false;
    bool didReportSaveFailure_ = false;
    bool held_ = false;
};

} // namespace corvane
