#pragma once

#include "chess/GameRecord.h"
#include "chess/Position.h"
#include "core/model/GameTags.h"
#include "core/model/MoveNode.h"
#include "core/model/PGNContainerOrigin.h"
#include "core/model/UndoManager.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUuid>

#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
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
    template <typename F> void mutateTags(F&& change) {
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
    void setContainerOrigin(std::optional<PGNContainerOrigin> origin) {
        containerOrigin_ = std::move(origin);
    }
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
    // The library game the document was opened from: edited or not, it is that
    // game and never becomes a second record of it.
    const std::optional<QUuid>& libraryGameID() const { return libraryGameID_; }
    void setLibraryGameID(std::optional<QUuid> id) { libraryGameID_ = std::move(id); }

    // The main line after the root; cached per structure version.
    const std::vector<MoveNode::Ptr>& mainLine() const;
    // Four-field FEN -> the node reaching it closest to the root (breadth first,
    // preview nodes included); cached per structure version.
    const PositionIndex& positionIndex() const;
    chess::Position currentPosition() const { return currentNode_->position(); }
    bool canGoForward() const { return !currentNode_->children().empty(); }
    bool canGoBack() const { return !currentNode_->isRoot(); }

    // The "Type" tag is exactly "Study".
    bool isStudy() const;
    void setStudy(bool study);
    // The Event tag, empty for "?".
    QString event() const;
    void setEvent(const QString& event);
    QString title() const;
    // "White – Black", both names trimmed, for a game that names both
    // players; nothing for a study or an unnamed side.
    std::optional<QString> playersName() const;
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
    // unless importing. A dirtying change without its undo step puts the saved
    // state out of the undo stack's reach.
    void markChanged(bool dirty, bool structural);
    // The present state is the saved one; undoing or redoing back to it makes the document clean again.
    void markClean();
    // Takes a tree and tags read afresh from the document's file as its saved
    // state: no undo history, no preview, clean. The current node follows the
    // same moves as far as the new tree has them.
    void replaceContent(MoveNode::Ptr root, GameTags tags);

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

    // Edits. Each keeps the current node, versions, dirtiness and caches in
    // step and registers one named undo step (none while importing). A node
    // that is not where it should be, or a move that cannot be played, leaves
    // the tree as it was.

    // The same squares and promotion piece; `a` absent never matches.
    static bool matchesMove(const std::optional<chess::Move>& a, chess::Move b);

    // Plays `move` below `parent` and makes the node reached current: an
    // existing child with the same move is selected, otherwise a new last
    // child is made (a preview move when `ephemeral` or below a preview move).
    // Gives the parent when the move cannot be played.
    MoveNode::Ptr addMove(chess::Move move, const MoveNode::Ptr& parent, bool ephemeral = false,
                          const std::optional<chess::Position>& position = std::nullopt);
    // Plays SAN moves from `start` up to the first one that is not legal, as
    // one undo step; gives the last node reached, or null when none was played.
    MoveNode::Ptr addMoves(const QStringList& sans, const MoveNode::Ptr& start);

    // Shows SAN moves from `start` as a preview branch, following the moves
    // that exist; gives the first preview node, or null when none was needed.
    MoveNode::Ptr addEphemeralLine(const QStringList& sans, const MoveNode::Ptr& start);
    // Removes the pending preview branch.
    void discardEphemeral();
    // Turns the pending preview branch into ordinary moves.
    void keepEphemeral();

    // Removes the node with its subtree.
    void deleteMove(const MoveNode::Ptr& node);
    // Removes the whole variation the node lies in; nothing on the main line.
    void deleteVariation(const MoveNode::Ptr& node);
    // Moves the node one place up among its siblings.
    void promoteVariation(const MoveNode::Ptr& node);
    // Puts the node and its ancestors first among their siblings.
    void promoteToMainLine(const MoveNode::Ptr& node);

    // A text that is blank removes the comment (or name); others are kept as given.
    void setComment(const std::optional<QString>& text, const MoveNode::Ptr& node);
    void setBranchName(const std::optional<QString>& text, const MoveNode::Ptr& node);
    // Adds the arrow, recolours the one on the same squares, or removes it when
    // the colour is the same.
    void toggleArrow(chess::Square from, chess::Square to, AnnotationColor color, const MoveNode::Ptr& node);
    void toggleSquare(chess::Square square, AnnotationColor color, const MoveNode::Ptr& node);
    void clearAnnotations(const MoveNode::Ptr& node);
    void setNAG(std::optional<NAG> nag, const MoveNode::Ptr& node);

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

    // Edit steps and their opposites, each registering the other.
    void detachAddedMove(const MoveNode::Ptr& child, const MoveNode::Ptr& current);
    void reattachAddedMove(const MoveNode::Ptr& child, const MoveNode::Ptr& parent, std::size_t index);
    void restoreDeletedMove(const MoveNode::Ptr& node, const MoveNode::Ptr& parent, std::size_t index,
                            const MoveNode::Ptr& current);
    void swapSiblings(const MoveNode::Ptr& a, const MoveNode::Ptr& b);
    void applyComment(std::optional<QString> comment, const MoveNode::Ptr& node);
    void applyBranchName(std::optional<QString> name, const MoveNode::Ptr& node);
    void applyAnnotations(std::vector<BoardArrow> arrows, std::vector<BoardCircle> circles,
                          const MoveNode::Ptr& node, const QString& actionName);
    // Registers one step (a group of its own, named unless `actionName` is
    // empty); nothing while importing.
    void registerUndo(UndoManager::Handler handler, const QString& actionName = {});
    // Makes `node` current when it is still in the tree, else `fallback`.
    void restoreCurrent(const MoveNode::Ptr& node, const MoveNode::Ptr& fallback);
    // A removal that takes the pending preview branch with it drops the branch.
    void dropPreviewWithin(const MoveNode& subtree);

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
    // An undo step was registered for the change markChanged is about to record.
    bool stepRegistered_ = false;
    UndoManager undoManager_{100};
    std::optional<QUrl> fileURL_;
    std::optional<PGNContainerOrigin> containerOrigin_;
    MoveNode::Ptr ephemeralRootNode_;
    bool isImporting_ = false;
    bool isScratch_ = false;
    std::optional<QString> viewerUsername_;
    std::optional<QString> sourceIdentifier_;
    std::optional<QUuid> libraryGameID_;
    mutable std::optional<MainLineCache> mainLineCache_;
};

// The index key of a position: its four-field FEN.
QString positionIndexKey(const chess::Position& position);

} // namespace corvane
