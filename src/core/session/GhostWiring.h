#pragma once

#include "core/session/GhostLine.h"
#include "core/session/GhostLineProvider.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QUuid>

#include <memory>
#include <optional>
#include <utility>

namespace corvane {

class GameDocument;
class GameLibrary;
class GameSession;
class GameViewModel;
class PolyglotBook;
class StudiesStore;

// What a game window feeds its ghost lines from: the session's state, the
// studies (loaded one per event-loop turn as the sources ask for them), the
// library and the opening book. It keeps the active line in its zone and turns
// live analysis on when the engine becomes the source. The window owns it;
// the keyboard and the inspector read through it. Main thread only.
class GhostWiring : public QObject {
    Q_OBJECT
  public:
    struct Services {
        QPointer<StudiesStore> studies{};
        QPointer<GameLibrary> library{};
        std::shared_ptr<const PolyglotBook> book{};
    };
    // A line and a step among one of the inspector's lists.
    using Indices = std::pair<std::optional<int>, std::optional<int>>;
    using Documents = QHash<QUrl, std::shared_ptr<const GameDocument>>;

    // The session outlives the wiring. The studies' documents start loading
    // once `start` is called, and again whenever the wanted studies change.
    GhostWiring(GameSession& session, Services services, QObject* parent = nullptr);
    ~GhostWiring() override;

    GameSession& session() const { return session_; }
    const Services& services() const { return services_; }

    GhostLineProvider ghostLineProvider() const;
    QHash<QUuid, GhostLineProvider::FolderSourceInfo> ghostFolderInfos() const;
    std::optional<QString> activeCollectionPlayer() const;

    // The inspector's callbacks: the active line among the engine lines,
    // among the tree's alternatives, and the ghost section.
    Indices ghostIndices() const;
    Indices ghostTreeIndices() const;
    std::optional<GhostInspectorInfo> ghostInfoProvider() const;

    // The first move of the active line, after keeping the line in its zone;
    // none for a tree line. Ghost mode is the caller's to check.
    std::optional<QString> activeGhostMove();
    static std::optional<QString> activeGhostMove(GameViewModel& vm, const GameDocument& document,
                                                  const std::optional<GhostLines>& lines);
    void refreshGhostZone();

    // The study files the sources need, by path; none in live mode.
    QList<QUrl> ghostStudyURLs() const;
    const Documents& ghostRepertoireDocs() const { return docs_; }
    // Some loading run has not reached its end yet.
    bool isLoading() const { return runsInFlight_ > 0; }
    // Watches the wanted studies from now on and loads them.
    void start();
    // One loading run over the wanted studies; a run it replaces goes on to its end.
    void loadGhostRepertoireDocs();
    void handleGhostModeChange(bool ghostMode);

  signals:
    // A study document was added or dropped: the lines may differ.
    void ghostRepertoireDocsChanged();
    // A loading run reached its end.
    void loadFinished();

  private:
    struct Run;
    void step(const std::shared_ptr<Run>& run);
    void wantedStudiesMayHaveChanged();
    std::optional<GhostLines> combinedLines() const;

    GameSession& session_;
    // Checked by the loading turns: the session may close before the wiring goes.
    QPointer<GameSession> liveSession_;
    Services services_;
    Documents docs_;
    bool started_ = false;
    int runsInFlight_ = 0;
    QList<QUrl> wanted_;
    bool lastGhostMode_ = false;
};

} // namespace corvane
