/*
 * Carries out keychain requests as QtKeychain jobs. A read, write or remove builds its job with
 * makeJob, connects the finished signal and only then starts it, so the answer cannot be missed.
 * When the job ends, outcomeOf reduces its error to an Outcome, which goes to the caller's
 * callback.
 */
#include "core/settings/Keychain.h"

#include <qt6keychain/keychain.h>

namespace corvane {

namespace {

Keychain::Outcome outcomeOf(const QKeychain::Job& job) {
    switch (job.error()) {
    case QKeychain::NoError:
        return Keychain::Outcome::done;
    case QKeychain::EntryNotFound:
        return Keychain::Outcome::notFound;
    default:
        return Keychain::Outcome::refused;
    }
}

// Jobs belong to no object: QtKeychain deletes each once it has finished, and
// deleting one still waiting for the secret service would leave that service's
// answer with nowhere to go.
template <class Job> Job* makeJob(const KeychainItem& item) {
    auto* job = new Job(item.service);
    job->setKey(item.key);
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    return job;
}

} // namespace

void SystemKeychain::read(const KeychainItem& item, std::function<void(Outcome, QString)> done) {
    auto* job = makeJob<QKeychain::ReadPasswordJob>(item);
    // Having `this` as context ties the callback to the SystemKeychain's lifetime and thread. The
    // job pointer can still be read here because the job deletes itself only after emitting
    // finished.
    connect(job, &QKeychain::Job::finished, this, [job, done = std::move(done)] {
        const Outcome outcome = outcomeOf(*job);
        // A stored empty text and a failed read both give an empty string; the outcome tells them
        // apart.
        done(outcome, outcome == Outcome::done ? job->textData() : QString());
    });
    job->start();
}

void SystemKeychain::write(const KeychainItem& item, const QString& secret,
                           std::function<void(Outcome)> done) {
    auto* job = makeJob<QKeychain::WritePasswordJob>(item);
    job->setTextData(secret);
    connect(job, &QKeychain::Job::finished, this, [job, done = std::move(done)] { done(outcomeOf(*job)); });
    job->start();
}

void SystemKeychain::remove(const KeychainItem& item, std::function<void(Outcome)> done) {
    auto* job = makeJob<QKeychain::DeletePasswordJob>(item);
    connect(job, &QKeychain::Job::finished, this, [job, done = std::move(done)] { done(outcomeOf(*job)); });
    job->start();
}

} // namespace corvane
