/*
 * Each accessor returns its own function-local static hook, built on the first call, so an owner
 * can install one at any point, even during static initialisation.
 */
#include "app/state/LaterServices.h"

namespace corvane::LaterServices {

Hook<void()>& analysisCacheMigrateIfNeeded() {
    static Hook<void()> hook;
    return hook;
}

Hook<void(const QList<LibraryGame>&)>& backfillAnalyzedGames() {
    static Hook<void(const QList<LibraryGame>&)> hook;
    return hook;
}

Hook<void()>& flushAnalysisIndex() {
    static Hook<void()> hook;
    return hook;
}

Hook<void()>& warmUpSharedEngine() {
    static Hook<void()> hook;
    return hook;
}

Hook<void()>& cancelAllLiveJobs() {
    static Hook<void()> hook;
    return hook;
}

} // namespace corvane::LaterServices
