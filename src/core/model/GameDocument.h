#pragma once

#include "chess/GameRecord.h"
#include "chess/Position.h"
#include "core/model/GameTags.h"
#include "core/model/MoveNode.h"
#include "core/model/UndoManager.h"
#include "core/pgn/PGNContainer.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <map>
#include <memory>
#include <unordered_map>
#include <optional>
#include <vector>

namespace corvane {

// One game or study held in memory: the move tree, the node shown, the tags,
// version counters that views and caches key on, the dirty flag and undo.
//
// Views refresh on the signals. While `isImporting` is set (the PGN reader
// building the tree) no signal is emitted, no undo is registered and the
// document does not become dirty. A document built on a worker thread is
// moved to the main thread (moveToThread) before it is handed over.
class GameDocument : public QObject {
    Q_OBJECT

public:
    using PositionIndex = std::unordered_map<QString, MoveNode::Ptr>;

    GameDocument(const chess::Position& start, GameTags tags, QObject* parent = nullptr);
    ~GameDocument() override;

    // The standard position, "Casual Game" today, White against Black.
    static std::unique_ptr<GameDocument> newCasualGame();
    // The standard position as a study titled `title` ("Untitled Study" when empty).
    static std::unique_ptr<GameDocument> newStudy(const QString& title);

    const QUuid& id() const { return id_; }

    const MoveNode::Ptr& root() const { return root_; }
    void setRoot(MoveNode::Ptr root);
    const MoveNode::Ptr& currentNode() const { return currentNode_; }
    void setCurrentNode(MoveNode::Ptr node);

    const GameTags& tags() const { return tags_; }
    // Notifies only when the tags differ.
    void setTags(const GameTags& tags);
    // Changes the tags in place; always notifies.
    template <typename F>
    void mutateTags(F&& change)
    {
        change(tags_);
        notify(&GameDocument::tagsChanged);
    }

    qint64 treeVersion() const { return treeVersion_; }
    qint64 structureVersion() const { return structureVersion_; }
    bool isDirty() const { return isDirty_; }

    UndoManager& undoManager() { return undoManager_; }
    const UndoManager& undoManager() const { return undoManager_; }

    const std::optional<QUrl>& fileURL() const { return fileURL_; }
    void setFileURL(std::optional<QUrl> url);
    const std::optional<PGNContainerOrigin>& containerOrigin() const { return containerOrigin_; }
    void setContainerOrigin(std::optional<PGNContainerOrigin> origin) { containerOrigin_ = std::move(origin); }
    const MoveNode::Ptr& ephemeralRootNode() const { return ephemeralRootNode_; }
    void setEphemeralRootNode(MoveNode::Ptr node) { ephemeralRootNode_ = std::move(node); }
    bool isImporting() const { return isImporting_; }
    void setImporting(bool importing) { isImporting_ = importing; }
    bool isScratch() const { return isScratch_; }
    void setScratch(bool scratch) { isScratch_ = scratch; }
    const std::optional<QString>& viewerUsername() const { return viewerUsername_; }
    void setViewerUsername(std::optional<QString> name) { viewerUsername_ = std::move(name); }
    const std::optional<QString>& sourceIdentifier() const { return sourceIdentifier_; }
    void setSourceIdentifier(std::optional<QString> source) { sourceIdentifier_ = std::move(source); }

    // The main line after the root; cached per structure version.
    const std::vector<MoveNode::Ptr>& mainLine() const;
    // Four-field FEN -> the node reaching it closest to the root (breadth first,
    // preview nodes included); cached per structure version.
    const PositionIndex& positionIndex() const;
    const chess::Position& currentPosition() const { return currentNode_->position(); }
    bool canGoForward() const { return !currentNode_->children().empty(); }
    bool canGoBack() const { return !currentNode_->isRoot(); }

    // The "Type" tag is exactly "Study".
    bool isStudy() const;
    void setStudy(bool study);
    // The Event tag, empty for "?".
    QString event() const;
    void setEvent(const QString& event);
    QString title() const;
    // The "Link" tag, else Site, when it is an http or https address.
    std::optional<QUrl> gameURL() const;

    // The node is the root or lies below it.
    bool contains(const MoveNode& node) const;
    static bool isInSubtree(const MoveNode& node, const MoveNode& ancestor);

    void goForward();
    void goBack();
    void goToStart();
    void goToEnd();
    // Ignored for a node outside this document's tree.
    void goTo(const MoveNode::Ptr& node);

    // Every change of the tree ends here: raises the versions, marks dirty
    // unless importing.
    void markChanged(bool dirty, bool structural);
    void markClean();

    // The main line as the chess library's game record (preview nodes passed
    // over), with each record move index mapped back to its node's id. For
    // whole-game analysis.
    struct RulesGame {
        chess::GameRecord game;
        std::map<chess::MoveIndex, QUuid> nodeIDs;
    };
    RulesGame rulesGame() const;
    // The roster tags and the library's named tags; other tags are not carried.
    chess::TagRecord rulesTags() const;

    // Incremental upkeep of the position index after an edit, each against the
    // structure version read before the edit's markChanged; a stale cache is
    // left to be rebuilt.
    void indexNodesAdded(const std::vector<MoveNode::Ptr>& nodes, qint64 versionBefore);
    void indexSubtreeRemoved(const MoveNode& subtreeRoot, qint64 versionBefore);
    void indexUnchanged(qint64 versionBefore);

signals:
    void rootChanged();
    void currentNodeChanged();
    void tagsChanged();
    void treeVersionChanged();
    void structureVersionChanged();
    void dirtyChanged();
    void fileURLChanged();

private:
    void notify(void (GameDocument::*signal)());
    void raiseTreeVersion();

    struct MainLineCache {
        qint64 version;
        std::vector<MoveNode::Ptr> list;
    };
    struct PositionIndexCache {
        qint64 version;
        PositionIndex index;
    };

    QUuid id_;
    MoveNode::Ptr root_;
    MoveNode::Ptr currentNode_;
    GameTags tags_;
    qint64 treeVersion_ = 0;
    mutable std::optional<PositionIndexCache> positionIndexCache_;
    qint64 structureVersion_ = 0;
    bool isDirty_ = false;
    UndoManager undoManager_{100};
    std::optional<QUrl> fileURL_;
    std::optional<PGNContainerOrigin> containerOrigin_;
    MoveNode::Ptr ephemeralRootNode_;
    bool isImporting_ = false;
    bool isScratch_ = false;
    std::optional<QString> viewerUsername_;
    std::optional<QString> sourceIdentifier_;
    mutable std::optional<MainLineCache> mainLineCache_;
};

// The index key of a position: its four-field FEN.
QString positionIndexKey(const chess::Position& position);

} // namespace corvane
