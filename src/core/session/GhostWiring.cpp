/*
 * Connects a game session to the ghost line provider and keeps the study documents it reads
 * loaded. Each query builds a fresh provider from the session, the services and the loaded
 * documents, then picks out the line or index the caller needs. Signals from the view model and
 * the studies store lead to a comparison of the wanted studies with the previous list; a
 * difference starts a loading pass that takes one document per event loop turn and ends by
 * refreshing the zone. Nothing loads until start() has been called.
 */
#include "core/session/GhostWiring.h"

#include "core/gamelibrary/GameLibrary.h"
#include "core/model/GameDocument.h"
#include "core/openings/PolyglotBook.h"
#include "core/session/GameSession.h"
#include "core/studies/StudiesStore.h"

#include <QSet>
#include <QTimer>

#include <algorithm>

namespace corvane {

namespace {

using Kind = GhostSource::Kind;

// The primary source, then the extras.
std::vector<GhostSource> sourcesInUse(const GameViewModel& vm) {
    // The extras come in no fixed order and nothing here removes a repeat of the primary source,
    // so callers that need unique or ordered results see to it themselves.
    std::vector<GhostSource> sources{vm.ghostSource()};
    for (const GhostSource& extra : vm.ghostExtraSources())
        sources.push_back(extra);
    return sources;
}

// A negative step means that none is chosen: -1 gives nothing, while 0 is a real step and is kept.
std::optional<int> stepOrNone(int step) {
    return step >= 0 ? std::optional<int>(step) : std::nullopt;
}

// A study with no zone chosen keeps its line where the user left it. Where
// it has no move of its own (a new exercise, the end of a line) and no line
// is chosen, it shows the first line of the other sources, as a game does.
void startStudyWithoutZone(GameViewModel& vm, const GhostLines& lines) {
    const bool ownMove = std::any_of(lines.begin(), lines.end(),
                                     [](const GhostLine& l) { return l.source.kind() == Kind::tree; });
    if (vm.ghostLineIndex() < 0 && !ownMove)
        vm.ensureGhostLine(lines);
}

} // namespace

// One pass over the studies wanted when it began; a newer pass does not stop it.
struct GhostWiring::Run {
    QList<QUrl> urls;
    // Advanced before each URL is examined, so a study that is skipped or fails to load is not
    // tried again in the same pass.
    qsizetype next = 0;
};

GhostWiring::GhostWiring(GameSession& session, Services services, QObject* parent)
    : QObject(parent), session_(session), liveSession_(&session), services_(std::move(services)) {
    GameViewModel& vm = session.gameVM();
    lastGhostMode_ = vm.ghostMode();
    connect(&vm, &GameViewModel::ghostStateChanged, this, [this] {
        const bool ghostMode = session_.gameVM().ghostMode();
        if (ghostMode != lastGhostMode_) {
            // Stored before the handler runs, so that if the handler causes another
            // ghostStateChanged, the mode no longer looks changed and the handler is not entered
            // again.
            lastGhostMode_ = ghostMode;
            handleGhostModeChange(ghostMode);
        }
        wantedStudiesMayHaveChanged();
    });
    connect(&vm, &GameViewModel::modeChanged, this, &GhostWiring::wantedStudiesMayHaveChanged);
    if (StudiesStore* studies = services_.studies) {
        connect(studies, &StudiesStore::entriesChanged, this, &GhostWiring::wantedStudiesMayHaveChanged);
        connect(studies, &StudiesStore::studyFoldersChanged, this, &GhostWiring::wantedStudiesMayHaveChanged);
    }
}

GhostWiring::~GhostWiring() = default;

GhostLineProvider GhostWiring::ghostLineProvider() const {
    const GameDocument& document = session_.document();
    const AnalysisViewModel& analysis = session_.analysisVM();
    const MoveNode::Ptr& current = document.currentNode();
    GhostLineProvider provider;
    provider.position = document.currentPosition();
    provider.enrichmentLines = analysis.enrichmentLines();
    provider.repertoireDocs = docs_;
    provider.folderInfos = ghostFolderInfos();
    provider.gameLibrary = services_.library;
    provider.book = services_.book;
    // The root has no move leading to it, hence no verdict to show.
    if (!current->isRoot())
        provider.annotation = analysis.annotation(*current);
    for (const MoveNode::Ptr& child : current->children())
        if (!child->isEphemeral())
            provider.treeChoices.push_back(child);
    provider.collectionPlayer = activeCollectionPlayer();
    // The followed player is taken to sit at the bottom of the board.
    provider.collectionPlayerIsWhite = !session_.gameVM().isBoardFlipped();
    provider.currentStudyURL = document.fileURL();
    return provider;
}

QHash<QUuid, GhostLineProvider::FolderSourceInfo> GhostWiring::ghostFolderInfos() const {
    QHash<QUuid, GhostLineProvider::FolderSourceInfo> infos;
    const StudiesStore* studies = services_.studies;
    for (const GhostSource& source : sourcesInUse(session_.gameVM())) {
        if (source.kind() != Kind::folder || infos.contains(source.id()))
            continue;
        GhostLineProvider::FolderSourceInfo info;
        info.name = studies ? studies->folderPath(source.id()) : QString();
        // Covers both a missing studies store and a folder for which it gives no path.
        if (info.name.isEmpty())
            info.name = QStringLiteral("Dossier");
        if (studies)
            for (const StudyEntry& entry : studies->studiesInFolderTree(source.id()))
                info.members.push_back({QUrl::fromLocalFile(entry.fileURL), entry.title});
        infos.insert(source.id(), std::move(info));
    }
    return infos;
}

std::optional<QString> GhostWiring::activeCollectionPlayer() const {
    const GhostSource& primary = session_.gameVM().ghostSource();
    // Only the primary source counts: a collection chosen as an extra does not set the followed
    // player.
    if (primary.kind() != Kind::collection || !services_.library)
        return std::nullopt;
    return services_.library->collectionPlayer(primary.id());
}

std::optional<GhostLines> GhostWiring::combinedLines() const {
    const GameViewModel& vm = session_.gameVM();
    return ghostLineProvider().combinedLines(vm.ghostSource(), vm.ghostExtraSources());
}

GhostWiring::Indices GhostWiring::ghostIndices() const {
    const GameViewModel& vm = session_.gameVM();
    if (!vm.ghostMode())
        return {};
    const auto lines = combinedLines();
    const int index = vm.ghostLineIndex();
    if (!lines || index < 0 || index >= int(lines->size()) || (*lines)[index].source.kind() != Kind::engine)
        return {};
    const auto firstEngine = std::find_if(lines->begin(), lines->end(),
                                          [](const GhostLine& l) { return l.source.kind() == Kind::engine; });
    return {index - int(firstEngine - lines->begin()), stepOrNone(vm.ghostStepIndex())};
}

GhostWiring::Indices GhostWiring::ghostTreeIndices() const {
    const GameViewModel& vm = session_.gameVM();
    if (!vm.ghostMode() || vm.ghostLineIndex() < 0)
        return {};
    const auto lines = combinedLines();
    if (!lines)
        return {};
    // The view model's index runs over all the combined lines, so it has to be translated into a
    // number among the tree lines; a line from another source has none.
    const auto choice = GhostLineProvider::treeChoiceIndex(vm.ghostLineIndex(), *lines);
    if (!choice)
        return {};
    return {choice, stepOrNone(vm.ghostStepIndex())};
}

std::optional<GhostInspectorInfo> GhostWiring::ghostInfoProvider() const {
    const GameViewModel& vm = session_.gameVM();
    if (vm.ghostSource().kind() == Kind::review)
        return std::nullopt;
    const QList<StudyEntry> entries = services_.studies ? services_.studies->entries() : QList<StudyEntry>{};
    return ghostLineProvider().inspectorInfo(vm.ghostSource(), vm.ghostExtraSources(), vm.ghostLineIndex(),
                                             vm.ghostStepIndex(), entries);
}

// Not a plain query: it may move the view model's zone and line first. The index is therefore read
// only after that step, and it is checked against the same list of lines that was used for it.
std::optional<QString> GhostWiring::activeGhostMove(GameViewModel& vm, const GameDocument& document,
                                                    const std::optional<GhostLines>& lines) {
    if (!lines)
        return std::nullopt;
    if (vm.ghostZone() || !document.isStudy()) {
        vm.syncGhostZone(*lines);
        vm.ensureGhostLine(*lines);
    } else {
        startStudyWithoutZone(vm, *lines);
    }
    const int index = vm.ghostLineIndex();
    if (index < 0 || index >= int(lines->size()))
        return std::nullopt;
    const GhostLine& line = (*lines)[index];
    // Tree lines stand for children the current node already has, so they give no ghost move; nor
    // does a line without moves.
    if (line.source.kind() == Kind::tree || line.line.moves.isEmpty())
        return std::nullopt;
    return line.line.moves.front();
}

std::optional<QString> GhostWiring::activeGhostMove() {
    return activeGhostMove(session_.gameVM(), session_.document(), combinedLines());
}

void GhostWiring::refreshGhostZone() {
    GameViewModel& vm = session_.gameVM();
    if (!vm.ghostMode())
        return;
    // Having no lines is treated as an empty list, so the zone is still brought up to date when
    // the sources offer nothing.
    const GhostLines lines = combinedLines().value_or(GhostLines{});
    if (!vm.ghostZone() && session_.document().isStudy())
        startStudyWithoutZone(vm, lines);
    else
        vm.syncGhostZone(lines);
}

QList<QUrl> GhostWiring::ghostStudyURLs() const {
    const GameViewModel& vm = session_.gameVM();
    // Outside analysis mode no study is wanted, so once started, leaving that mode makes the next
    // pass drop every loaded document.
    if (vm.mode() != GameMode::analysis)
        return {};
    QSet<QUrl> urls;
    for (const GhostSource& source : sourcesInUse(vm)) {
        if (source.kind() == Kind::study)
            urls.insert(source.url());
        else if (source.kind() == Kind::folder && services_.studies)
            for (const StudyEntry& entry : services_.studies->studiesInFolderTree(source.id()))
                urls.insert(QUrl::fromLocalFile(entry.fileURL));
    }
    QList<QUrl> sorted(urls.begin(), urls.end());
    // The order matters beyond tidiness: wantedStudiesMayHaveChanged() compares lists, and the
    // set's unstable order would make the same studies look different and start another pass.
    std::sort(sorted.begin(), sorted.end(), [](const QUrl& a, const QUrl& b) { return a.path() < b.path(); });
    return sorted;
}

void GhostWiring::start() {
    started_ = true;
    // Recorded before loading, so later signals are compared with what this first pass set out to
    // load.
    wanted_ = ghostStudyURLs();
    loadGhostRepertoireDocs();
}

void GhostWiring::wantedStudiesMayHaveChanged() {
    if (!started_)
        return;
    QList<QUrl> wanted = ghostStudyURLs();
    // Ghost state changes also arrive here when the studies stay the same; this test keeps them
    // from starting a pass each time.
    if (wanted == wanted_)
        return;
    wanted_ = std::move(wanted);
    loadGhostRepertoireDocs();
}

void GhostWiring::loadGhostRepertoireDocs() {
    auto run = std::make_shared<Run>();
    run->urls = ghostStudyURLs();
    const QSet<QUrl> wanted(run->urls.begin(), run->urls.end());
    const auto before = docs_.size();
    // Documents that are still wanted stay in place and are not read again, so only dropped
    // studies lose their lines at this point.
    docs_.removeIf([&wanted](const auto& entry) { return !wanted.contains(entry.key()); });
    if (docs_.size() != before)
        emit ghostRepertoireDocsChanged();
    // Counts passes rather than documents, since passes may overlap; step() takes one off when its
    // pass reaches the end.
    ++runsInFlight_;
    step(run);
}

// Loads at most one document per call, then queues itself for the next turn. With three studies
// wanted and one already loaded, two calls load a document each and a third finds the list
// exhausted and finishes the pass.
void GhostWiring::step(const std::shared_ptr<Run>& run) {
    if (!liveSession_)
        return;
    while (run->next < run->urls.size()) {
        const QUrl url = run->urls[run->next++];
        // Tested at each turn rather than when the pass begins, because an overlapping pass may
        // have loaded the same study in the meantime.
        if (docs_.contains(url) || !services_.studies)
            continue;
        const QList<StudyEntry>& entries = services_.studies->entries();
        const auto entry = std::find_if(entries.begin(), entries.end(), [&url](const StudyEntry& e) {
            return QUrl::fromLocalFile(e.fileURL) == url;
        });
        // The entries are looked up again on each turn, so a study removed from the store during
        // the pass is simply passed over.
        if (entry == entries.end())
            continue;
        std::shared_ptr<GameDocument> document;
        try {
            document = services_.studies->document(*entry);
        } catch (...) {
            // An unreadable study offers no lines; it is tried again when the wanted list changes.
        }
        if (!document)
            continue;
        docs_.insert(url, std::move(document));
        emit ghostRepertoireDocsChanged();
        // One document a turn keeps the window responsive over a large folder.
        QTimer::singleShot(0, this, [this, run] { step(run); });
        return;
    }
    --runsInFlight_;
    // Comes before loadFinished, so listeners find the zone already matched to the newly loaded
    // lines.
    refreshGhostZone();
    emit loadFinished();
}

// Acts only when ghost mode turns on with the engine as primary source: turning it off leaves live
// analysis running, and an engine chosen as an extra does not start it.
void GhostWiring::handleGhostModeChange(bool ghostMode) {
    if (!ghostMode || session_.gameVM().ghostSource().kind() != Kind::engine)
        return;
    AnalysisViewModel& analysis = session_.analysisVM();
    if (analysis.liveAnalysisEnabled())
        return;
    analysis.setLiveAnalysis(true, session_.document().currentNode());
}

} // namespace corvane
