#include "core/gamelibrary/LibrarySavePipeline.h"

#include "concurrency/MainThread.h"
#include "core/diagnostics/DiagnosticJournal.h"
#include "core/gamelibrary/LibraryFiles.h"
#include "core/gamelibrary/LibraryQueues.h"
#include "core/util/ToastSink.h"

#include <QPointer>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <utility>

namespace corvane {

namespace {

const QString saveFailedMessage = QStringLiteral(
    "Impossible d'enregistrer la bibliothèque sur le disque. Vos modifications sont conservées "
    "et seront réenregistrées automatiquement.");

} // namespace

// A deferred save waiting for its delay. It holds the snapshot it will write
// until then: a save cancelled by a newer one lets go of it at once, so that
// however many changes come while a long write runs, one snapshot waits.
struct LibrarySavePipeline::SaveTicket {
    std::mutex mutex;
    std::condition_variable_any wake;
    bool cancelled = false;
    std::optional<LibrarySaveSnapshot> snapshot;
    std::shared_ptr<std::atomic<int>> waiting;

    SaveTicket(LibrarySaveSnapshot taken, std::shared_ptr<std::atomic<int>> count)
        : snapshot(std::move(taken)), waiting(std::move(count)) {
        ++*waiting;
    }
    ~SaveTicket() { drop(); }

    void cancel() {
        std::optional<LibrarySaveSnapshot> dropped;
        {
            std::lock_guard lock(mutex);
            cancelled = true;
            dropped = take();
        }
        wake.notify_all();
    }
    bool isCancelled() {
        std::lock_guard lock(mutex);
        return cancelled;
    }
    // Under the mutex: the snapshot, which the ticket no longer counts as waiting.
    std::optional<LibrarySaveSnapshot> take() {
        std::optional<LibrarySaveSnapshot> taken = std::exchange(snapshot, std::nullopt);
        if (taken)
            --*waiting;
        return taken;
    }

  private:
    void drop() {
        if (snapshot)
            --*waiting;
    }
};

LibrarySavePipeline::LibrarySavePipeline(LibraryFiles& files, std::function<LibrarySaveSnapshot()> snapshot,
                                         QObject* parent)
    : QObject(parent), files_(files), takeSnapshot_(std::move(snapshot)),
      fileWriter_(std::make_shared<LibraryFileWriter>()),
      waitingSnapshots_(std::make_shared<std::atomic<int>>(0)) {}

LibrarySavePipeline::~LibrarySavePipeline() = default;

LibrarySaveSnapshot LibrarySavePipeline::snapshot() const {
    LibrarySaveSnapshot snapshot = takeSnapshot_();
    snapshot.generation = saveGeneration_;
    snapshot.gamesFileWhole = files_.gamesFileWhole();
    return snapshot;
}

void LibrarySavePipeline::cancelSaveTask() {
    if (saveTask_)
        saveTask_->cancel();
    saveTask_.reset();
}

bool LibrarySavePipeline::scheduleSave() {
    ++revision_;
    emit revisionChanged();
    ++saveGeneration_;
    hasPendingChanges_ = true;
    cancelSaveTask();
    if (held_)
        return true;
    if (!files_.ensureRecoveryCopy())
        return false;
    startDeferredSave();
    return true;
}

void LibrarySavePipeline::release() {
    if (!held_)
        return;
    held_ = false;
    if (hasPendingChanges_ && files_.ensureRecoveryCopy())
        startDeferredSave();
}

void LibrarySavePipeline::startDeferredSave() {
    auto ticket = std::make_shared<SaveTicket>(snapshot(), waitingSnapshots_);
    saveTask_ = ticket;
    // The delay is waited out on the queue so that waitForDeferredSaves() covers it;
    // a newer request or a flush cuts it short by cancelling the ticket.
    LibraryQueues::shared().save().submit([ticket, writer = fileWriter_,
                                           pipeline = QPointer<LibrarySavePipeline>(this),
                                           delay = saveDelay_](std::stop_token stop) {
        std::optional<LibrarySaveSnapshot> snapshot;
        {
            std::unique_lock lock(ticket->mutex);
            ticket->wake.wait_for(lock, stop, delay, [&] { return ticket->cancelled; });
            if (ticket->cancelled || stop.stop_requested())
                return;
            snapshot = ticket->take();
        }
        if (!snapshot)
            return;
        const auto outcome = writer->write(*snapshot);
        const qint64 generation = snapshot->generation;
        // What the write shared with the library goes before the library hears of it.
        snapshot.reset();
        if (outcome == LibraryFileWriter::Outcome::skipped || ticket->isCancelled())
            return;
        postToMainThread([pipeline, failed = outcome == LibraryFileWriter::Outcome::failed, generation] {
            if (pipeline)
                pipeline->finishDeferredSave(failed, generation);
        });
    });
}

void LibrarySavePipeline::willChange() {
    // Only a save still waiting: one writing keeps what it writes.
    cancelSaveTask();
}

void LibrarySavePipeline::waitForDeferredSaves() {
    LibraryQueues::shared().save().submit([] {}).wait();
}

void LibrarySavePipeline::finishDeferredSave(bool failed, qint64 generation) {
    if (failed) {
        reportSaveFailure();
        return;
    }
    // Changes made while this save was on its way are not in its files.
    if (generation == saveGeneration_)
        markSaved();
}

void LibrarySavePipeline::markSaved() {
    hasPendingChanges_ = false;
    didReportSaveFailure_ = false;
    emit saved();
}

void LibrarySavePipeline::flush() {
    if (!hasPendingChanges_ || held_)
        return;
    cancelSaveTask();
    if (!files_.ensureRecoveryCopy())
        return;
    if (fileWriter_->write(snapshot()) == LibraryFileWriter::Outcome::failed) {
        reportSaveFailure();
        return;
    }
    markSaved();
}

void LibrarySavePipeline::reportSaveFailure() {
    DiagnosticJournal::shared().record(DiagnosticJournal::Kind::storageFailed);
    if (didReportSaveFailure_)
        return;
    didReportSaveFailure_ = true;
    toastError(saveFailedMessage);
}

} // namespace corvane
