/*
 * Keeps the latest analysis of each study document in a hash and fills it in two ways: an engine
 * run with visible progress, and a silent pass over the cache. Both take the document's key and
 * structure version before handing the work to StudyAnalysisRunner, whose handlers return on the
 * main thread and store the result. The task pointer doubles as the identity of the engine run: a
 * handler touches the progress state only while its own task is still the store's. Readers compare
 * the stored version with the document's to tell a current analysis from a stale one.
 */
#include "core/studies/StudyAnalysisStore.h"

#include "concurrency/Hook.h"
#include "concurrency/MainThread.h"
#include "core/engine/EngineDriver.h"
#include "core/gameanalysis/SharedEngineDrivers.h"
#include "core/model/GameDocument.h"
#include "core/studies/RepertoireMatcher.h"
#include "core/studies/StudyAnalysisRunner.h"
#include "core/util/ToastSink.h"

#include <QUrl>

namespace corvane {

namespace {

SharedInstance<StudyAnalysisStore>& sharedSlot() {
    static SharedInstance<StudyAnalysisStore> slot;
    return slot;
}

// The engine's errors carry no text of their own.
QString failureDescription(const std::exception_ptr& error) {
    // Rethrowing is how the type behind an exception_ptr is reached. The pointer must not be null,
    // which std::rethrow_exception does not allow.
    try {
        std::rethrow_exception(error);
    } catch (const EngineDriverException& failure) {
        switch (failure.error()) {
        case EngineDriverError::driverShutdown:
            return QStringLiteral("le moteur d'analyse a été arrêté.");
        case EngineDriverError::noResponseStream:
        case EngineDriverError::streamEndedEarly:
            return QStringLiteral("le moteur d'analyse ne répond plus.");
        case EngineDriverError::batchSearchTimedOut:
            return QStringLiteral("le moteur d'analyse a dépassé le temps imparti.");
        case EngineDriverError::illegalPosition:
            return QStringLiteral("une position de l'étude n'est pas valide.");
        // These leave the switch for the general sentence below. Naming them instead of writing a
        // default lets a compiler warn when the enum gains a value.
        case EngineDriverError::notInBatchMode:
        case EngineDriverError::notBatchLockOwner:
        case EngineDriverError::batchLockDrainFailed:
            break;
        }
        return QStringLiteral("le moteur d'analyse est indisponible.");
    } catch (...) {
        return QStringLiteral("une erreur inattendue est survenue.");
    }
}

void toastMissing(int missing) {
    showToast(QStringLiteral("Étude analysée — %1 position(s) non évaluée(s)").arg(missing), ToastLevel::info,
              QStringLiteral("info.circle.fill"), 3);
}

void toastFailure(const std::exception_ptr& error) {
    showToast(QStringLiteral("Analyse de l'étude interrompue : ") + failureDescription(error),
              ToastLevel::error, QStringLiteral("xmark.octagon.fill"), 5);
}

} // namespace

StudyAnalysisStore::StudyAnalysisStore(BatchSearching& engine, QObject* parent)
    : QObject(parent), engine_(engine) {}

StudyAnalysisStore::~StudyAnalysisStore() {
    shutdown();
}

StudyAnalysisStore& StudyAnalysisStore::shared() {
    return sharedSlot().getOr([] { return new StudyAnalysisStore(SharedEngineDrivers::batch()); });
}

void StudyAnalysisStore::installShared(StudyAnalysisStore* instance) {
    sharedSlot().install(instance);
}

void StudyAnalysisStore::shutdown() {
    if (shutDown_)
        return;
    // Set before cancel, whose signals may reach a slot that calls start or run: both then refuse.
    shutDown_ = true;
    // Comes before the lanes are shut down, so that a run already searching stops at its next
    // check instead of being waited for to its last position.
    cancel();
    // A run waiting for the batch lock waits for its holder's release first.
    engineLane_.shutdown();
    cacheLane_.shutdown();
}

QString StudyAnalysisStore::storageKey(const GameDocument& document) {
    if (const auto& url = document.fileURL())
        return url->path();
    // The address identifies the document only while it lives. A document that gains or changes
    // its file gets a new key, and its earlier entry is no longer found.
    return QStringLiteral("mem-") + QString::number(quintptr(&document));
}

std::optional<StudyAnalysisStore::Entry> StudyAnalysisStore::entry(const GameDocument& document) const {
    const auto it = entries_.constFind(storageKey(document));
    // A freed address can be reused and two documents can be open on one file, so equal keys do
    // not prove the same document. The weak pointer reads as null once its document is destroyed,
    // which never equals the argument.
    if (it == entries_.constEnd() || it->document.data() != &document)
        return std::nullopt;
    return *it;
}

// An entry made at version 7 is returned here while the document is at 7; once it moves to 8,
// staleAnalysis returns it instead. Without an entry both give nothing.
std::optional<StudyTreeAnalysis> StudyAnalysisStore::currentAnalysis(const GameDocument& document) const {
    const auto found = entry(document);
    if (!found || found->structureVersion != document.structureVersion())
        return std::nullopt;
    return found->analysis;
}

std::optional<StudyTreeAnalysis> StudyAnalysisStore::staleAnalysis(const GameDocument& document) const {
    const auto found = entry(document);
    if (!found || found->structureVersion == document.structureVersion())
        return std::nullopt;
    return found->analysis;
}

chess::Color StudyAnalysisStore::studyColor(const GameDocument& document,
                                            const std::optional<StudyEntry>& study) {
    if (study && study->studyColor)
        return *study->studyColor;
    return RepertoireMatcher::detectStudyColor(document).value_or(chess::Color::white);
}

void StudyAnalysisStore::start(GameDocument& document, const std::optional<StudyEntry>& study, bool fresh) {
    if (shutDown_)
        return;
    // The old run is only asked to stop, not waited for, so its handlers may still arrive after
    // the new task is in place.
    if (task_)
        task_->cancel();
    const QString key = storageKey(document);
    const chess::Color color = studyColor(document, study);
    setRunningKey(key);
    // A total of 0 shows the run as started until the runner's first report brings the real count.
    setPhase(Phase::running(0, 0));
    auto task = std::make_shared<StudyAnalysisTask>();
    setTask(task);

    // Read before the run: if the tree goes from version 4 to 5 meanwhile, the result is stored
    // with 4 and so shows as stale.
    const qint64 version = document.structureVersion();
    const QPointer<StudyAnalysisStore> self(this);
    const QPointer<GameDocument> analysed(&document);
    // Reports of a run that a later start or a cancel replaced are dropped, so
    // that they never overwrite the newer run's state.
    const auto isCurrent = [self, task] { return self && self->task_ == task; };
    // The handlers share ownership of their task, so no newer task can get the same address while
    // one of them is left to compare it.
    StudyAnalysisRunner::run(
        {document.root(), color, analysisDepth, fresh}, engine_, engineLane_, task->token(),
        [self, isCurrent](const StudyAnalysisRunner::Progress& progress) {
            if (isCurrent())
                self->setPhase(Phase::running(progress.done, progress.total));
        },
        [self, isCurrent, analysed, key, version](StudyAnalysisRunner::Outcome outcome) {
            // Storing and the toasts do not ask isCurrent: an analysis that was completed is kept
            // even if a cancel or a later start came before this handler.
            if (outcome.analysis) {
                // Read first, because the analysis is moved out below.
                const int missing = outcome.analysis->missingPositions;
                if (self && analysed)
                    self->storeEntry(key, Entry{analysed, std::move(*outcome.analysis), version});
                if (missing > 0)
                    toastMissing(missing);
            } else if (!outcome.isCancelled()) {
                toastFailure(outcome.error);
            }
            if (isCurrent()) {
                self->setRunningKey(std::nullopt);
                self->setPhase(Phase::idle());
                self->setTask(nullptr);
            }
        });
}

void StudyAnalysisStore::cancel() {
    if (task_)
        task_->cancel();
    // From here isCurrent is false for the cancelled run, so a late progress report cannot bring
    // the running phase back.
    setTask(nullptr);
    setRunningKey(std::nullopt);
    setPhase(Phase::idle());
}

void StudyAnalysisStore::run(GameDocument& document, const std::optional<StudyEntry>& study,
                             EvaluationCaching& cache, std::function<void()> done) {
    const QString key = storageKey(document);
    // With no engine run under way runningKey_ is empty and equals no key. The callback is posted,
    // not called, so that it does not run inside the caller's own call.
    if (shutDown_ || key == runningKey_) {
        if (done)
            postToMainThread(std::move(done));
        return;
    }
    const qint64 version = document.structureVersion();
    const QPointer<StudyAnalysisStore> self(this);
    const QPointer<GameDocument> analysed(&document);
    StudyAnalysisRunner::runCached(
        {document.root(), studyColor(document, study), analysisDepth, false}, cache, cacheLane_,
        [self, analysed, key, version, done = std::move(done)](StudyTreeAnalysis analysis) {
            if (self && analysed && !analysis.isEmpty() && analysed->structureVersion() == version)
                self->storeEntry(key, Entry{analysed, std::move(analysis), version});
            // Runs whether or not the result was stored, even when the store or the document is
            // gone.
            if (done)
                done();
        });
}

// This setter and the two below signal only a real change, and only after the member is assigned,
// so that slots read the new value.
void StudyAnalysisStore::setRunningKey(std::optional<QString> key) {
    if (runningKey_ == key)
        return;
    runningKey_ = std::move(key);
    emit runningKeyChanged();
}

void StudyAnalysisStore::setPhase(Phase phase) {
    if (phase_ == phase)
        return;
    phase_ = phase;
    emit phaseChanged();
}

void StudyAnalysisStore::setTask(std::shared_ptr<StudyAnalysisTask> task) {
    if (task_ == task)
        return;
    task_ = std::move(task);
    emit taskChanged();
}

void StudyAnalysisStore::storeEntry(const QString& key, Entry entry) {
    entries_.insert(key, std::move(entry));
    emit entriesChanged();
}

} // namespace corvane
