#include "core/gamelibrary/LibrarySavePipeline.h"

#include "concurrency/MainThread.h"
#include "core/diagnostics/DiagnosticJournal.h"
#include "core/gamelibrary/LibraryFiles.h"
#include "core/gamelibrary/LibraryQueues.h"
#include "core/util/ToastSink.h"

#include <QPointer>

#include <condition_variable>
#include <mutex>

namespace corvane {

namespace {

const QString saveFailedMessage = QStringLiteral(
    "Impossible d'enregistrer la bibliothèque sur le disque. Vos modifications sont conservées "
    "et seront réenregistrées automatiquement.");

} // namespace

struct LibrarySavePipeline::SaveTicket {
    std::mutex mutex;
    std::condition_variable_any wake;
    bool cancelled = false;

    void cancel() {
        {
            std::lock_guard lock(mutex);
            cancelled = true;
        }
        wake.notify_all();
    }
    bool isCancelled() {
        std::lock_guard lock(mutex);
        return cancelled;
    }
};

LibrarySavePipeline::LibrarySavePipeline(LibraryFiles& files, std::function<LibrarySaveSnapshot()> snapshot,
                                         QObject* parent)
    : QObject(parent), files_(files), takeSnapshot_(std::move(snapshot)),
      fileWriter_(std::make_shared<LibraryFileWriter>()) {}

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
    auto ticket = std::make_shared<SaveTicket>();
    saveTask_ = ticket;
    // The delay is waited out on the queue so that waitForDeferredSaves() covers it;
    // a newer request or a flush cuts it short by cancelling the ticket.
    LibraryQueues::shared().save().submit([ticket, snapshot = snapshot(), writer = fileWriter_,
                                           pipeline = QPointer<LibrarySavePipeline>(this),
                                           delay = saveDelay_](std::stop_token stop) {
        {
            std::unique_lock lock(ticket->mutex);
            ticket->wake.wait_for(lock, stop, delay, [&] { return ticket->cancelled; });
            if (ticket->cancelled || stop.stop_requested())
                return;
        }
        const auto outcome = writer->write(snapshot);
        if (outcome == LibraryFileWriter::Outcome::skipped || ticket->isCancelled())
            return;
        postToMainThread([pipeline, failed = outcome == LibraryFileWriter::Outcome::failed,
                          generation = snapshot.generation] {
            if (pipeline)
                pipeline->finishDeferredSave(failed, generation);
        });
    });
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
