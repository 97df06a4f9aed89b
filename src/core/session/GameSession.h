#pragma once

#include "core/model/GameDocument.h"
#include "core/session/AnalysisRunServices.h"
#include "core/session/AnalysisViewModel.h"
#include "core/session/GameViewModel.h"
#include "core/settings/Settings.h"
#include "core/shortcuts/ShortcutsStore.h"

#include <QObject>
#include <QUuid>

#include <memory>

namespace corvane {

class TrainingController;

// The application's services an open game uses, handed to it by whoever opens
// it. Without one its feature keeps its default: panels and arrows as on a
// first launch, no shortcut, no result filed in the library.
struct SessionServices {
    QPointer<Settings> settings{};
    QPointer<ShortcutsStore> shortcuts{};
    AnalysisRunServices analysisRun{};
};

// One open game: its document, the board-interaction and analysis models over
// it, an optional training controller and the visibility of the game
// window's panels. Main thread only.
class GameSession : public QObject {
    Q_OBJECT
  public:
    // The document may also be held elsewhere (an import's list of games).
    explicit GameSession(std::shared_ptr<GameDocument> document, SessionServices services = {},
                         QObject* parent = nullptr);
    // Closes.
    ~GameSession() override;

    // Stops the game's live analysis, enrichment, runs and deepening and waits
    // for them, so that nothing reaches the models once they go. Idempotent;
    // the models stay readable.
    void close();

    // How many lines the live analysis asks for: 1 or 3, anything else stored reads as 3.
    static constexpr const char* liveLineCountKey = "engineLiveLineCount";
    static int liveLineCount(const Settings* settings);

    const QUuid& id() const { return id_; }
    const SessionServices& services() const { return services_; }
    GameDocument& document() const { return *document_; }
    const std::shared_ptr<GameDocument>& sharedDocument() const { return document_; }
    GameViewModel& gameVM() const { return *gameVM_; }
    AnalysisViewModel& analysisVM() const { return *analysisVM_; }

    const std::shared_ptr<TrainingController>& training() const { return training_; }
    // Always announced.
    void setTraining(std::shared_ptr<TrainingController> training);

    bool showInspector() const { return showInspector_; }
    void setShowInspector(bool show);
    bool analysisColumnVisible() const { return analysisColumnVisible_; }
    void setAnalysisColumnVisible(bool visible);
    bool explorerCollapsed() const { return explorerCollapsed_; }
    // Stored in the settings on every assignment, changed or not.
    void setExplorerCollapsed(bool collapsed);

  signals:
    void trainingChanged();
    void showInspectorChanged();
    void analysisColumnVisibleChanged();
    void explorerCollapsedChanged();

  private:
    QUuid id_;
    SessionServices services_;
    std::shared_ptr<TrainingController> training_;
    bool showInspector_;
    bool analysisColumnVisible_ = true;
    bool explorerCollapsed_;
    bool closed_ = false;
    std::shared_ptr<GameDocument> document_;
    std::unique_ptr<GameViewModel> gameVM_;
    std::unique_ptr<AnalysisViewModel> analysisVM_;
};

} // namespace corvane
