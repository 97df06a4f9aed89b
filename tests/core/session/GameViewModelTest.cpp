/*
 * Drives the view model with taps, drops and SAN moves, and checks the document it wraps, its own
 * selection, premove and promotion state, and the texts it announces. Analysis mode plays a legal
 * move at once, while live mode stores a premove when the viewer is not to move. The view model
 * holds a reference to its document and answers from the document's current position, so tests may
 * play moves on the document after building it. The remaining tests cover French notation,
 * captured material, king squares and the stored arrow mode.
 */
#include "core/session/GameViewModel.h"

#include "chess/San.h"

#include "core/model/NotationStyle.h"
#include "core/settings/Settings.h"
#include "core/util/AccessibilityAnnouncement.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

namespace corvane {
namespace {

using chess::Color;
using chess::PieceKind;
using chess::Square;

// The name must be a valid square: the parsed optional is dereferenced unchecked.
Square sq(const char* name) {
    return *chess::parseSquare(name);
}

std::unique_ptr<GameDocument> documentAt(const char* fen) {
    return std::make_unique<GameDocument>(*chess::Position::fromFen(fen), GameTags());
}

std::unique_ptr<GameDocument> standardDocument() {
    return std::make_unique<GameDocument>(chess::Position::standard(), GameTags());
}

// Plays SAN moves from the current node.
void play(GameDocument& doc, std::initializer_list<const char*> sans) {
    // Each move must be legal after the one before, since addMove makes the new node current and
    // the parse result is not checked.
    for (const char* san : sans)
        doc.addMove(*chess::parseSan(doc.currentPosition(), san), doc.currentNode());
}

// Collects announced texts in order for as long as it lives. The installed callback captures this
// object, so the destructor must reset the announcer or a later announcement would write to a
// destroyed list.
class Announcements {
  public:
    Announcements() {
        accessibilityAnnouncer().install([this](const QString& text, bool) { texts.append(text); });
    }
    ~Announcements() { accessibilityAnnouncer().reset(); }
    QStringList texts;
};

struct TapCase {
    const char* name;
    GameMode mode;
    std::optional<Color> viewer;
    std::vector<const char*> taps;
    // Expected afterwards: current move SAN ("" for the root), selection, premove.
    const char* currentSan;
    // Empty means that no square may be selected after the last tap.
    std::optional<const char*> selected;
    std::optional<GameViewModel::PreMove> preMove;
};

// At a 1.e4 / 1.d4 fork from the start, or (live cases) after 1.e4 with a
// white pawn on g7 for premoves to the eighth rank.
TEST(GameViewModel, TapsAndDrops) {
    test::ScopedSettings settings;
    const GameViewModel::PreMove queenPremove{sq("g7"), sq("h8"), PieceKind::queen};
    // Taps run in order on one view model. In {"g1", "f3"} the first selects the knight and the
    // second plays it. In {"d4"} nothing is selected, so the tap enters the existing child move
    // that lands on d4. In the live rows {"g7", "h8"} stores a premove, and a third tap clears it
    // unless it hits one of the viewer's own pieces.
    const std::vector<TapCase> cases = {
        {"fork d4 enters the variation", GameMode::analysis, {}, {"d4"}, "d4", {}, {}},
        {"fork e4 enters the main line", GameMode::analysis, {}, {"e4"}, "e4", {}, {}},
        {"fork e2 selects the pawn", GameMode::analysis, {}, {"e2"}, "", "e2", {}},
        {"tap a piece and a target plays", GameMode::analysis, {}, {"g1", "f3"}, "Nf3", {}, {}},
        {"tap the selected piece again keeps it", GameMode::analysis, {}, {"g1", "g1"}, "", "g1", {}},
        {"tap a black piece selects nothing", GameMode::analysis, {}, {"e7"}, "", {}, {}},
        {"tap an unreachable square clears", GameMode::analysis, {}, {"g1", "g5"}, "", {}, {}},
        {"live: pawn premoved to the eighth carries a queen",
         GameMode::live,
         Color::white,
         {"g7", "h8"},
         "",
         {},
         queenPremove},
        {"live: tap on empty square clears the premove",
         GameMode::live,
         Color::white,
         {"g7", "h8", "a4"},
         "",
         {},
         {}},
        {"live: tap on a black piece clears the premove",
         GameMode::live,
         Color::white,
         {"g7", "h8", "a8"},
         "",
         {},
         {}},
        {"live: tap on a white piece keeps the premove",
         GameMode::live,
         Color::white,
         {"g7", "h8", "b1"},
         "",
         "b1",
         queenPremove},
        {"live: a white piece after selection reselects",
         GameMode::live,
         Color::white,
         {"b1", "g1"},
         "",
         "g1",
         {}},
        {"live: no viewer colour selects nothing", GameMode::live, {}, {"g7"}, "", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Live cases use a position with Black to move, so that White's taps become premoves. The
        // g7 pawn attacks the rook on h8, and b1 and g1 hold white knights to select.
        auto doc = c.mode == GameMode::analysis
                       ? standardDocument()
                       : documentAt("rn1qkbnr/pppbppPp/8/8/8/8/PPPP1PP1/RNBQKBNR b KQkq - 0 1");
        // Builds two children of the root, then returns there so that the taps start at the fork.
        if (c.mode == GameMode::analysis) {
            play(*doc, {"e4"});
            doc->goToStart();
            play(*doc, {"d4"});
            doc->goToStart();
        }
        GameViewModel vm(*doc);
        vm.setMode(c.mode);
        vm.setViewerColor(c.viewer);
        for (const char* tap : c.taps)
            vm.squareTapped(sq(tap));
        const auto san = doc->currentNode()->san();
        // The root has no SAN, and value_or turns that into the empty string used in the table.
        EXPECT_EQ(san.value_or(""), QString::fromLatin1(c.currentSan));
        EXPECT_EQ(vm.selectedSquare(), c.selected ? std::optional(sq(*c.selected)) : std::nullopt);
        EXPECT_EQ(vm.preMove(), c.preMove);
    }
}

TEST(GameViewModel, SelectionCarriesLegalTargets) {
    test::ScopedSettings settings;
    auto doc = standardDocument();
    GameViewModel vm(*doc);
    vm.squareTapped(sq("g1"));
    // From g1 the knight also reaches e2, but White's own pawn stands there, leaving f3 and h3.
    chess::SquareSet expected;
    expected.insert(sq("f3"));
    expected.insert(sq("h3"));
    EXPECT_EQ(vm.legalMoveTargets(), expected);
    vm.clearSelection();
    EXPECT_TRUE(vm.legalMoveTargets().empty());
}

TEST(GameViewModel, IllegalDropChangesNothingWithOrWithoutPreview) {
    test::ScopedSettings settings;
    for (bool withPreview : {false, true}) {
        SCOPED_TRACE(withPreview);
        auto doc = standardDocument();
        play(*doc, {"e4"});
        if (withPreview)
            doc->addEphemeralLine({"e5", "Nf3"}, doc->currentNode());
        GameViewModel vm(*doc);
        // These values are taken after the preview was added, so the checks below measure the
        // drops alone.
        const auto current = doc->currentNode();
        const auto tree = doc->treeVersion();
        const auto preview = doc->ephemeralRootNode();
        // Without a preview Black is to move, but the e7 pawn cannot reach the occupied e4. With
        // one, e5 is current and e7 is empty. In both runs e2 is empty too, because its pawn went
        // to e4.
        vm.pieceDropped(sq("e7"), sq("e4"));
        vm.pieceDropped(sq("e2"), sq("e3")); // not the side to move
        EXPECT_EQ(doc->currentNode(), current);
        EXPECT_EQ(doc->treeVersion(), tree);
        EXPECT_EQ(doc->ephemeralRootNode(), preview);
        EXPECT_EQ(vm.navigationSequence(), 0);
        EXPECT_FALSE(vm.selectedSquare());
    }
}

TEST(GameViewModel, MoveDuringPreviewKeepsThePreview) {
    test::ScopedSettings settings;
    auto doc = standardDocument();
    play(*doc, {"e4"});
    const auto preview = doc->addEphemeralLine({"e5"}, doc->currentNode());
    ASSERT_TRUE(preview);
    ASSERT_EQ(doc->currentNode(), preview);
    GameViewModel vm(*doc);
    // The knight move is played from the preview node, so that node has to become an ordinary move
    // to serve as its parent.
    vm.pieceDropped(sq("g1"), sq("f3"));
    EXPECT_FALSE(doc->ephemeralRootNode());
    EXPECT_FALSE(preview->isEphemeral());
    EXPECT_EQ(doc->currentNode()->san(), "Nf3");
    EXPECT_EQ(doc->currentNode()->parent(), preview);
}

TEST(GameViewModel, LiveDropsStorePremoves) {
    test::ScopedSettings settings;
    auto doc = standardDocument();
    play(*doc, {"e4"});
    GameViewModel vm(*doc);
    vm.setMode(GameMode::live);
    vm.setViewerColor(Color::white);
    // White is the viewer and Black is to move after 1.e4, so no drop plays anything. Drops onto
    // an own piece or the starting square are refused, other targets are stored unchecked, and a
    // later premove replaces the earlier one.
    vm.pieceDropped(sq("g1"), sq("f1")); // onto an own piece
    EXPECT_FALSE(vm.preMove());
    vm.pieceDropped(sq("g1"), sq("g1"));
    EXPECT_FALSE(vm.preMove());
    vm.pieceDropped(sq("g1"), sq("e5")); // no legality test
    EXPECT_EQ(vm.preMove(), (GameViewModel::PreMove{sq("g1"), sq("e5"), {}}));
    vm.pieceDropped(sq("d2"), sq("d4"));
    EXPECT_EQ(vm.preMove(), (GameViewModel::PreMove{sq("d2"), sq("d4"), {}}));
    EXPECT_EQ(doc->mainLine().size(), 1u);
}

TEST(GameViewModel, PromotionWaitsForItsPiece) {
    test::ScopedSettings settings;
    Announcements announced;
    auto doc = documentAt("3q3k/4P3/8/8/8/8/8/4K3 w - - 0 1");
    GameViewModel vm(*doc);
    QSignalSpy promotion(&vm, &GameViewModel::pendingPromotionChanged);
    // The capture on d8 promotes, so the move is held back until a piece is chosen: the current
    // node and the navigation count stay as they were.
    vm.pieceDropped(sq("e7"), sq("d8"));
    ASSERT_TRUE(vm.pendingPromotion());
    EXPECT_EQ(doc->currentNode(), doc->root());
    EXPECT_EQ(vm.navigationSequence(), 0);
    vm.completePromotion(PieceKind::knight);
    EXPECT_FALSE(vm.pendingPromotion());
    // One signal for the promotion becoming pending and one for it being cleared.
    EXPECT_EQ(promotion.count(), 2);
    ASSERT_TRUE(doc->currentNode()->move());
    EXPECT_EQ(doc->currentNode()->move()->promotion, PieceKind::knight);
    EXPECT_EQ(vm.navigationSequence(), 1);
    // C is the French letter for a knight (cavalier), and the text names the side now to move.
    EXPECT_EQ(announced.texts, QStringList{"exd8=C, aux Noirs de jouer"});
    vm.completePromotion(PieceKind::queen); // nothing pending
    EXPECT_EQ(vm.navigationSequence(), 1);
}

TEST(GameViewModel, ReplayingAChildAddsNoNode) {
    test::ScopedSettings settings;
    auto doc = standardDocument();
    play(*doc, {"e4"});
    doc->goToStart();
    GameViewModel vm(*doc);
    QSignalSpy navigation(&vm, &GameViewModel::navigationSequenceChanged);
    const auto structure = doc->structureVersion();
    // e4 already follows the root, so the drop goes to that child: the structure version is
    // unchanged, while navigation is still signalled. The child is also recorded as the preferred
    // one of its parent.
    vm.pieceDropped(sq("e2"), sq("e4"));
    EXPECT_EQ(doc->root()->children().size(), 1u);
    EXPECT_EQ(doc->structureVersion(), structure);
    EXPECT_EQ(doc->currentNode(), doc->root()->children().front());
    EXPECT_EQ(navigation.count(), 1);
    EXPECT_EQ(vm.preferredChildID().value(doc->root()->id()), doc->currentNode()->id());
}

TEST(GameViewModel, AnnouncementsFollowTheNotationStyle) {
    test::ScopedSettings settings;
    Announcements announced;
    auto doc = standardDocument();
    GameViewModel vm(*doc);
    EXPECT_TRUE(vm.playSAN("e4"));
    EXPECT_TRUE(vm.playSAN("Nf6"));
    // The style is changed while the view model exists. The next move is announced as Bb5 and not
    // Fb5, so the style is not fixed at construction.
    Settings::shared().setValue(NotationStyle::settingsKey, "english");
    EXPECT_TRUE(vm.playSAN("Bb5"));
    // No queen stands on h5, and the next text is no move at all. Both return false without an
    // announcement or a navigation step, which leaves the count at 3.
    EXPECT_FALSE(vm.playSAN("Qh5h7"));
    EXPECT_FALSE(vm.playSAN("nonsense"));
    EXPECT_EQ(announced.texts,
              (QStringList{"e4, aux Noirs de jouer", "Cf6, aux Blancs de jouer", "Bb5, aux Noirs de jouer"}));
    EXPECT_EQ(vm.navigationSequence(), 3);
}

TEST(GameViewModel, LocalizedSAN) {
    // N, B, Q, R and K become C, F, D, T and R, also after the promotion sign. Each letter must be
    // translated only once: Kg1 becomes Rg1, and a second pass would turn that into Tg1. Castling,
    // pawn moves and unknown letters such as the X in e8=X pass through.
    const std::vector<std::pair<QString, QString>> cases = {
        {"Nf3", "Cf3"},     {"Bxe5+", "Fxe5+"},     {"Qd1", "Dd1"},   {"Rxa8", "Txa8"},   {"Kg1", "Rg1"},
        {"Bb5", "Fb5"},     {"exd8=Q#", "exd8=D#"}, {"b8=N", "b8=C"}, {"a8=R+", "a8=T+"}, {"e8=X", "e8=X"},
        {"O-O-O", "O-O-O"}, {"e4", "e4"},           {"", ""},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(localizedSAN(in), out) << in.toStdString();
    // Whole move texts keep their numbers, dots and spacing; only the piece letters change.
    const std::vector<std::pair<QString, QString>> texts = {
        {"1. e4 e5 2. Nf3 Nc6 3. Bb5", "1. e4 e5 2. Cf3 Cc6 3. Fb5"},
        {"12... Nf6 13. Qd2", "12... Cf6 13. Dd2"},
        {"1. O-O exd8=Q+", "1. O-O exd8=D+"},
        {"", ""},
    };
    for (const auto& [in, out] : texts)
        EXPECT_EQ(localizedMoveText(in), out) << in.toStdString();
}

TEST(GameViewModel, StoredNotationStyle) {
    test::ScopedSettings settings;
    EXPECT_EQ(storedNotationStyle(), NotationStyle::Style::french);
    // The stored text must match exactly. Another case, an abbreviation or an empty text gives the
    // default, French.
    for (const char* text : {"English", "eng", ""}) {
        Settings::shared().setValue(NotationStyle::settingsKey, text);
        EXPECT_EQ(storedNotationStyle(), NotationStyle::Style::french) << text;
    }
    Settings::shared().setValue(NotationStyle::settingsKey, "english");
    EXPECT_EQ(storedNotationStyle(), NotationStyle::Style::english);
}

TEST(GameViewModel, MaterialAndCapturedPieces) {
    test::ScopedSettings settings;
    auto doc = standardDocument();
    GameViewModel vm(*doc);
    EXPECT_EQ(vm.materialBalance(), 0);
    EXPECT_TRUE(vm.capturedPieces(Color::white).empty());

    auto real = standardDocument();
    // Built before the moves are played, yet the checks below see the final position.
    GameViewModel rvm(*real);
    // The b-pawn promotes on a8 and the new queen is taken.
    play(*real, {"b4", "a5", "bxa5", "Nc6", "a6", "Nb8", "axb7", "Nc6", "bxa8=Q", "Nb4", "Qxc8", "Qxc8"});
    // Black took the promoted queen, but White still has the original one. Measured against the
    // starting set, White is missing only the pawn that promoted.
    const auto captured = rvm.capturedPieces(Color::white);
    ASSERT_EQ(captured.size(), 1u);
    EXPECT_EQ(captured[0].kind, PieceKind::pawn);
    std::vector<PieceKind> black;
    for (const auto& piece : rvm.capturedPieces(Color::black))
        black.push_back(piece.kind);
    EXPECT_EQ(black, (std::vector{PieceKind::rook, PieceKind::bishop, PieceKind::pawn, PieceKind::pawn}));
    // White took a rook, a bishop and two pawns, 5 + 3 + 2, and is short of one pawn, which gives
    // 9 in White's favour.
    EXPECT_EQ(rvm.materialBalance(), 5 + 3 + 2 - 1);
}

TEST(GameViewModel, MissingPiecesOrderAndColourBlindness) {
    using chess::Piece;
    const std::vector<Piece> reference = {{Color::white, PieceKind::pawn, 8},
                                          {Color::white, PieceKind::pawn, 9},
                                          {Color::white, PieceKind::knight, 1},
                                          {Color::white, PieceKind::queen, 3},
                                          {Color::white, PieceKind::king, 4}};
    // A black pawn on another square still cancels the first white pawn, because pieces are
    // matched by kind alone. What is left comes out as queen, knight, pawn, and the king is left
    // out although no king is in this list.
    const std::vector<Piece> current = {{Color::black, PieceKind::pawn, 20}};
    const auto missing = GameViewModel::missingPieces(reference, current);
    ASSERT_EQ(missing.size(), 3u);
    EXPECT_EQ(missing[0].kind, PieceKind::queen);
    EXPECT_EQ(missing[1].kind, PieceKind::knight);
    EXPECT_EQ(missing[2], reference[1]); // the second pawn: the first is matched
}

TEST(GameViewModel, KingSquaresInCheckAndMate) {
    test::ScopedSettings settings;
    auto doc = standardDocument();
    GameViewModel vm(*doc);
    play(*doc, {"f3", "e5", "g4"});
    EXPECT_FALSE(vm.checkedKingSquare());
    play(*doc, {"Qh4#"});
    EXPECT_EQ(vm.matedKingSquare(), sq("e1"));
    // Mate and check exclude each other: a mated king is reported only by matedKingSquare.
    EXPECT_FALSE(vm.checkedKingSquare());
    auto check = standardDocument();
    GameViewModel cvm(*check);
    play(*check, {"e4", "f5", "Qh5+"});
    EXPECT_EQ(cvm.checkedKingSquare(), sq("e8"));
    EXPECT_FALSE(cvm.matedKingSquare());
}

TEST(GameViewModel, ArrowModeFromSettings) {
    test::ScopedSettings scoped;
    Settings settings;
    const std::vector<std::pair<const char*, ArrowMode>> cases = {
        {"engine", ArrowMode::engine},  {"none", ArrowMode::none},        {"study", ArrowMode::study},
        {"auto", ArrowMode::automatic}, {"Engine", ArrowMode::automatic}, {"", ArrowMode::automatic}};
    auto doc = standardDocument();
    EXPECT_EQ(GameViewModel(*doc, &settings).arrowMode(), ArrowMode::automatic);
    for (const auto& [stored, mode] : cases) {
        settings.setValue(ArrowModeInfo::settingsKey, stored);
        // The mode is read at construction, hence a new view model for each stored text. Matching
        // is exact, so "Engine" and the empty text give automatic.
        EXPECT_EQ(GameViewModel(*doc, &settings).arrowMode(), mode) << stored;
        EXPECT_EQ(GameViewModel(*doc).arrowMode(), ArrowMode::automatic) << "without settings";
    }
    ArrowModeInfo::save(settings, ArrowMode::study);
    EXPECT_EQ(settings.string(ArrowModeInfo::settingsKey), "study");
}

} // namespace
} // namespace corvane
