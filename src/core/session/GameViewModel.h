#pragma once

#include "chess/Board.h"
#include "chess/Move.h"
#include "chess/Piece.h"
#include "chess/SquareSet.h"
#include "core/model/GameDocument.h"
#include "core/model/MoveNode.h"
#include "core/session/ArrowMode.h"
#include "core/session/GhostLine.h"
#include "core/session/GhostPreferences.h"
#include "core/session/GhostSource.h"
#include "core/settings/Settings.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QUuid>

#include <optional>
#include <vector>

namespace corvane {

enum class GameMode { live, analysis };

// Everything the user does on the board of one open game: selection, moves by
// tap, drag or SAN, promotion, premoves, orientation and arrow settings, the
// navigation in the move tree, deletion requests and the ghost cursor.
// Main thread only. Each member announces a change only when its value
// changes; `navigationSequence` and `pendingPromotion` on every assignment.
class GameViewModel : public QObject {
    Q_OBJECT
  public:
    struct PreMove {
        chess::Square from = 0;
        chess::Square to = 0;
        std::optional<chess::PieceKind> promotion;
        friend bool operator==(const PreMove&, const PreMove&) = default;
    };

    // A pawn move waiting for its promotion piece, with the board that holds it.
    struct PendingPromotion {
        chess::Move move;
        chess::Board board;
    };

    struct PendingDeletion {
        enum class Kind { node, variation };
        MoveNode::Ptr node;
        Kind kind = Kind::node;
        std::int64_t count = 0;
        friend bool operator==(const PendingDeletion& a, const PendingDeletion& b) {
            return a.node == b.node && a.kind == b.kind && a.count == b.count;
        }
    };

    // The document outlives the model (the session owns both).
    // The arrow mode starts as stored in the settings, automatic without them.
    explicit GameViewModel(GameDocument& document, Settings* settings = nullptr, QObject* parent = nullptr);

    GameDocument& document() const { return document_; }

    // Selection.
    const std::optional<chess::Square>& selectedSquare() const { return selectedSquare_; }
    chess::SquareSet legalMoveTargets() const { return legalMoveTargets_; }

    // Plain settings of the board.
    bool isBoardFlipped() const { return isBoardFlipped_; }
    void setBoardFlipped(bool flipped);
    ArrowMode arrowMode() const { return arrowMode_; }
    void setArrowMode(ArrowMode mode);
    bool showClassificationBadges() const { return showClassificationBadges_; }
    void setShowClassificationBadges(bool show);
    const std::optional<chess::Color>& viewerColor() const { return viewerColor_; }
    void setViewerColor(std::optional<chess::Color> color);
    GameMode mode() const { return mode_; }
    void setMode(GameMode mode);
    const MoveNode::Ptr& commentPopoverNode() const { return commentPopoverNode_; }
    void setCommentPopoverNode(MoveNode::Ptr node);

    // Ghost preview state.
    bool ghostMode() const { return ghostMode_; }
    const GhostSource& ghostSource() const { return ghostSource_; }
    const QSet<GhostSource>& ghostExtraSources() const { return ghostExtraSources_; }
    int ghostLineIndex() const { return ghostLineIndex_; }
    int ghostStepIndex() const { return ghostStepIndex_; }
    const std::optional<QString>& ghostCollectionPlayer() const { return ghostCollectionPlayer_; }
    const std::optional<QString>& ghostZone() const { return ghostZone_; }
    // Also sets the preferred zone, unless `traverseeDeZoneAbsente` is set.
    void setGhostZone(std::optional<QString> zone);
    const std::optional<QString>& ghostPreferredZone() const { return ghostPreferredZone_; }
    bool traverseeDeZoneAbsente = false;
    void exitGhostMode();
    void enterGhostMode();
    // After a navigation: the cursor goes back to no line; a review source,
    // which belongs to one move only, leaves ghost mode.
    void resetGhostCursor();
    // After a move made on the board: the cursor goes back to no line.
    void clearGhostCursor();

    // Ghost line operations; `lines` are the combined lines of the current
    // position, each index below is an index into them.
    // Also saves the extras and, unless it is the review, the source as the last one.
    void setGhostSource(const GhostSource& source);
    // Adds or removes an extra source (never the primary, engine, review or
    // tree); with ghost mode off, the saved primary source comes back first.
    void toggleExtraGhostSource(const GhostSource& source);
    void clearExtraGhostSources();
    // Remembered per collection under "ghost.collectionPlayer.<UUID>"; none
    // stores the empty text, which means no chosen player.
    void setGhostCollectionPlayer(const std::optional<QString>& player, const QUuid& collectionID);
    static QString collectionPlayerKey(const QUuid& collectionID);
    void setGhostLineIndex(int index);
    void setGhostStepIndex(int index);
    int defaultGhostLineIndex(const GhostLines& lines) const;
    // True when a line is selected, choosing the default one when possible.
    bool ensureGhostLine(const GhostLines& lines);
    // Back to the default line with no step; false when already there.
    bool reselectGhostLine(const GhostLines& lines);
    void toggleGhostStep(const GhostLines& lines);
    void moveGhostStep(int step, int lineLength);
    // (zone key, first line index) per zone: engine, tree, review, then the others.
    std::vector<std::pair<QString, int>> ghostZones(const GhostLines& lines) const;
    std::optional<QString> currentGhostZone(const std::vector<std::pair<QString, int>>& zones,
                                            const GhostLines& lines) const;
    void syncGhostZone(const GhostLines& lines);
    bool cycleGhostZone(int step, const GhostLines& lines);
    // The shown zone is the last (a step forward) or the first (backward): a
    // cycle would go round. The board's Tab then moves on to the window's
    // other controls rather than trapping the keyboard.
    bool ghostZoneCycleEnds(int step, const GhostLines& lines) const;
    bool cycleGhostLineInZone(int step, const GhostLines& lines);
    // Plays the selected line up to the shown step, as one undoable edit.
    bool playGhostLine(const GhostLines& lines);

    // Navigation state.
    const std::optional<chess::Move>& lastUndoneMove() const { return lastUndoneMove_; }
    qint64 navigationSequence() const { return navigationSequence_; }
    // Tells the move list to follow the current node, after a change made on the document itself.
    void raiseNavigationSequence();
    const QHash<QUuid, QUuid>& preferredChildID() const { return preferredChildID_; }
    const MoveNode::Ptr& hoveredVariationNode() const { return hoveredVariationNode_; }
    const MoveNode::Ptr& designatedVariationNode() const { return designatedVariationNode_; }
    // The fork chooser designates the alternative it highlights.
    void setDesignatedVariation(MoveNode::Ptr node) { setDesignatedVariationNode(std::move(node)); }

    // Live play.
    const std::optional<PreMove>& preMove() const { return preMove_; }
    void setPreMove(std::optional<PreMove> preMove);
    const std::optional<PendingPromotion>& pendingPromotion() const { return pendingPromotion_; }
    // The board cancels a promotion with setPendingPromotion(nullopt) and clearSelection().
    void setPendingPromotion(std::optional<PendingPromotion> promotion);

    const std::optional<PendingDeletion>& pendingDeletion() const { return pendingDeletion_; }

    // Board input.
    void squareTapped(chess::Square square);
    void pieceDragStarted(chess::Square square);
    void pieceDropped(chess::Square from, chess::Square to);
    void completePromotion(chess::PieceKind kind);
    void clearSelection();
    // Plays a SAN move after the current node; false for a text that is not
    // a legal move here.
    bool playSAN(const QString& san);

    // Read by the board and the player bars.
    std::optional<chess::Square> matedKingSquare() const;
    std::optional<chess::Square> checkedKingSquare() const;
    // The pieces of that colour gone since the start, queens first.
    std::vector<chess::Piece> capturedPieces(chess::Color color) const;
    static std::vector<chess::Piece> missingPieces(const std::vector<chess::Piece>& reference,
                                                   const std::vector<chess::Piece>& current);
    // White's material minus Black's, kings left out.
    int materialBalance() const;
    bool isViewerPiece(const chess::Piece& piece) const;

    // Navigation.
    void goToNode(const MoveNode::Ptr& node);
    void goForward();
    // The single step back; the board animates `lastUndoneMove`.
    void goBack();
    // Follows the remembered continuations to the end of the line.
    void goToEnd();
    void goToStart();
    void rememberPath(const MoveNode::Ptr& node);
    MoveNode::Ptr branchAnchorNode() const;
    std::vector<MoveNode::Ptr> alternatives() const;
    void previousAlternative();
    void nextAlternative();
    bool cycleVariation(int step);
    void setHoveredVariation(const MoveNode::Ptr& node, bool hovering);

    // Deletion: up to four moves go at once, more wait for confirmation.
    void requestDeleteMove();
    void requestDeleteVariation();
    void confirmPendingDeletion();
    void cancelPendingDeletion();

  signals:
    void selectionChanged();
    void boardFlippedChanged();
    void arrowModeChanged();
    void showClassificationBadgesChanged();
    void viewerColorChanged();
    void modeChanged();
    void commentPopoverNodeChanged();
    void ghostStateChanged();
    void lastUndoneMoveChanged();
    void navigationSequenceChanged();
    void variationNodesChanged();
    void preMoveChanged();
    void pendingPromotionChanged();
    void pendingDeletionChanged();

  private:
    bool isOwnPiece(const std::optional<chess::Piece>& piece) const;
    bool viewerMayMoveNow() const;
    chess::SquareSet legalDestinations(chess::Square square) const;
    void select(chess::Square square);
    std::optional<PreMove> premoveFor(chess::Square from, chess::Square to) const;
    void attemptMove(chess::Square from, chess::Square to);
    // The common end of a move made on the board.
    void addBoardMove(chess::Move move);
    void announceMove();
    void setLastUndoneMove(std::optional<chess::Move> move);
    void setDesignatedVariationNode(MoveNode::Ptr node);
    void setHoveredVariationNode(MoveNode::Ptr node);
    void setPendingDeletion(std::optional<PendingDeletion> deletion);
    void setGhostCursor(int line, int step);
    template <class T> void assign(T& field, T value, void (GameViewModel::*signal)());

    GameDocument& document_;
    std::optional<chess::Square> selectedSquare_;
    chess::SquareSet legalMoveTargets_;
    bool isBoardFlipped_ = false;
    QPointer<Settings> settings_;
    ArrowMode arrowMode_ = ArrowMode::automatic;
    bool showClassificationBadges_ = true;
    GhostPreferences ghostPreferences_;
    bool ghostMode_ = true;
    GhostSource ghostSource_;
    QSet<GhostSource> ghostExtraSources_;
    int ghostLineIndex_ = -1;
    int ghostStepIndex_ = -1;
    std::optional<QString> ghostCollectionPlayer_;
    std::optional<QString> ghostZone_;
    std::optional<QString> ghostPreferredZone_;
    std::optional<chess::Move> lastUndoneMove_;
    qint64 navigationSequence_ = 0;
    MoveNode::Ptr commentPopoverNode_;
    std::optional<PendingDeletion> pendingDeletion_;
    std::optional<chess::Color> viewerColor_;
    GameMode mode_ = GameMode::analysis;
    std::optional<PreMove> preMove_;
    std::optional<PendingPromotion> pendingPromotion_;
    QHash<QUuid, QUuid> preferredChildID_;
    MoveNode::Ptr hoveredVariationNode_;
    MoveNode::Ptr designatedVariationNode_;
};

} // namespace corvane
