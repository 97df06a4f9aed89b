/*
 * Ties one open game to the application's settings and governs how it ends. Construction reads the
 * stored panel choices, hands the analysis model its services and line count, then listens for
 * later changes of that count. close() shuts the analysis down once, and the destructor goes
 * through it before releasing the models.
 */
#include "core/session/GameSession.h"

#include "core/settings/Settings.h"

namespace corvane {

namespace {
const QString inspectorKey = QStringLiteral("fenetrePartie.panneauParDefaut");
const QString explorerKey = QStringLiteral("explorerPanelCollapsed");
} // namespace

// Members are initialised in the order the header declares them: services_ comes before the panel
// flags that read it, and document_ before gameVM_, which is built on it. The document must not be
// null, since it is dereferenced here.
GameSession::GameSession(std::shared_ptr<GameDocument> document, SessionServices services, QObject* parent)
    : QObject(parent), id_(QUuid::createUuid()), services_(std::move(services)),
      showInspector_(services_.settings ? services_.settings->boolean(inspectorKey, true) : true),
      explorerCollapsed_(services_.settings ? services_.settings->boolean(explorerKey, false) : false),
      document_(std::move(document)),
      gameVM_(std::make_unique<GameViewModel>(*document_, services_.settings)),
      analysisVM_(std::make_unique<AnalysisViewModel>()) {
    analysisVM_->setRunServices(services_.analysisRun);
    // An open game takes a new line count at its next search, without being reopened.
    analysisVM_->setRequestedMultiPV(liveLineCount(services_.settings));
    if (services_.settings)
        connect(services_.settings, &Settings::changed, this, [this](const QString& key) {
            if (key == QLatin1String(liveLineCountKey))
                analysisVM_->setRequestedMultiPV(liveLineCount(services_.settings));
        });
}

int GameSession::liveLineCount(const Settings* settings) {
    const int stored = settings ? settings->integer(QLatin1String(liveLineCountKey), 3) : 3;
    // A stored 2 or 5 gives 3; only a stored 1 gives 1.
    return stored == 1 ? 1 : 3;
}

// The models refer to the document: they go first, once their analysis has stopped.
GameSession::~GameSession() {
    close();
    analysisVM_.reset();
    gameVM_.reset();
}

void GameSession::close() {
    if (closed_)
        return;
    // Set before the shutdown, so a nested call returns at once.
    closed_ = true;
    analysisVM_->shutdownAnalysis();
}

void GameSession::setTraining(std::shared_ptr<TrainingController> training) {
    training_ = std::move(training);
    emit trainingChanged();
}

// Changes this session alone: the stored default is read at construction and not written back
// here.
void GameSession::setShowInspector(bool show) {
    if (show == showInspector_)
        return;
    showInspector_ = show;
    emit showInspectorChanged();
}

void GameSession::setAnalysisColumnVisible(bool visible) {
    if (visible == analysisColumnVisible_)
        return;
    analysisColumnVisible_ = visible;
    emit analysisColumnVisibleChanged();
}

void GameSession::setExplorerCollapsed(bool collapsed) {
    const bool changed = collapsed != explorerCollapsed_;
    explorerCollapsed_ = collapsed;
    if (changed)
        emit explorerCollapsedChanged();
    if (services_.settings)
        services_.settings->setValue(explorerKey, explorerCollapsed_);
}

} // namespace corvane
