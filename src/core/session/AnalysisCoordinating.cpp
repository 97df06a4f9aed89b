/*
 * Supplies a coordinator that runs no search. Operations with a completion handler post it to the
 * application's event loop, so the answer comes after the call has returned: a live search ends
 * with nothing received, a whole-game run as failed. The update, progress and move handlers are
 * dropped.
 */
#include "core/session/AnalysisCoordinating.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace corvane {

namespace {

// The queued call runs on the application object's thread; an empty function posts nothing.
void later(std::function<void()> fn) {
    if (fn)
        QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(fn), Qt::QueuedConnection);
}

// Stands in until the shared engine drivers and their coordinator exist.
class IdleCoordinator final : public AnalysisCoordinating {
  public:
    void ensureEngineStarted(std::function<void()> done) override { later(std::move(done)); }
    void enrichPosition(const chess::Position&, int, std::optional<int>, std::optional<QStringList>,
                        std::function<void(const std::vector<EngineLine>&, int)>,
                        std::function<void(bool)> onFinish) override {
        // The wrapping lambda is never empty, so `onFinish` itself must be callable.
        later([onFinish] { onFinish(false); });
    }
    void stopEnrichment(std::function<void()> done) override { later(std::move(done)); }
    void analyzeGame(const chess::GameRecord&, bool, GameHandlers, GameDone done) override {
        later([done] { done(GameOutcome::failed, QStringLiteral("Moteur d'analyse indisponible.")); });
    }
    void requestBatchCancel() override {}
    void enrichInBackground(const std::vector<chess::Position>&) override {}
};

} // namespace

std::shared_ptr<AnalysisCoordinating> makeAnalysisCoordinator(AnalysisEngineRole) {
    return std::make_shared<IdleCoordinator>();
}

} // namespace corvane
