/*
 * Exercises the drawing of a chess move list on two levels. The lower one calls the layout
 * functions directly and inspects the returned values item by item: text, colour, font, rectangle,
 * tooltip. The upper one puts a row widget on screen and sends it mouse, key, menu and help
 * events. A Game joins a document, an analysis model and the row context, and records what the
 * context's callbacks receive. A layout is a snapshot, so after changing the document, the
 * annotations or the context a test has to ask for a new one. Tests that write stored settings
 * create a ScopedSettings before the Settings object.
 */
#include "app/look/AppTooltip.h"
#include "app/look/Appearance.h"
#include "app/look/MoveClassificationColors.h"
#include "app/look/MovesTextScale.h"
#include "app/look/NotationEnvironment.h"
#include "app/look/Palette.h"
#include "app/movelist/BranchBadge.h"
#include "app/movelist/MovePairRowView.h"
#include "app/movelist/MoveRowLayout.h"
#include "app/movelist/StudyBadges.h"
#include "core/model/GameDocument.h"
#include "core/session/AnalysisViewModel.h"
#include "core/settings/Settings.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QHelpEvent>
#include <QMenu>
#include <QPainter>
#include <QTest>
#include <QTextLayout>
#include <QToolTip>
#include <QVBoxLayout>

namespace corvane {
namespace {

using Action = MoveListView::ContextAction;
// Expected colours are resolved for one fixed scheme, so a default MoveRowEnvironment has to
// resolve to the same one for the comparisons to hold.
constexpr auto light = ColorScheme::light;

QColor rgb(const AdaptiveColor& c) {
    return c.resolve(light);
}
QColor classColor(MoveClassification c) {
    return color(c).resolve(light);
}

MoveAnnotation annotated(MoveClassification c) {
    MoveAnnotation a;
    a.classification = c;
    return a;
}

// Returns the first part without checking that it is the only one. A null item or one with no
// parts gives a shared empty part, so a missing item shows up as a failed comparison instead of a
// crash. The fallback is static because the function returns a reference.
const PaintedPart& onlyPart(const PaintedItem* item) {
    static const PaintedPart none;
    return item && !item->parts.empty() ? item->parts.front() : none;
}

// A game with an analysis model, the row context over both, and what the
// context's callbacks received.
struct Game {
    // The context refers to this object's document and model, and both callbacks capture `this`. A
    // Game therefore has to stay at its address and outlive every row that was given its context.
    Game() {
        context.document = document.get();
        context.analysisVM = &vm;
        context.onMoveTapped = [this](const MoveNode::Ptr& node) { tapped.push_back(node); };
        context.onContextAction = [this](const MoveNode::Ptr& node, Action action) {
            actions.emplace_back(node, action);
        };
    }
    // Counts half moves from 0 and leaves out the root: after e4 e5 Nf3, move(0) is e4 and move(2)
    // is Nf3. The main line is read again on each call, and the index is not range checked.
    MoveNode::Ptr move(int i) const { return document->mainLine()[std::size_t(i)]; }
    // Lays the cell out anew on each call, 160 wide, so the result reflects the document and
    // context as they are at that moment. Keep no old layout across a change you want to test.
    MoveCellLayout cell(const MoveNode::Ptr& node, MoveCellLayout::Kind kind = MoveCellLayout::mainline,
                        MoveRowEnvironment env = {}) const {
        return layoutMoveCell(kind, context, node, env, 160);
    }

    std::unique_ptr<GameDocument> document = GameDocument::newCasualGame();
    AnalysisViewModel vm;
    MoveListRowContext context;
    std::vector<MoveNode::Ptr> tapped;
    std::vector<std::pair<MoveNode::Ptr, Action>> actions;
};

TEST(NotationEnvironment, RootsFollowTheStoredStyle) {
    test::ScopedSettings scoped;
    Settings settings;
    // A widget on which no style was set up falls back to French and counts as a normal, visible
    // one.
    QWidget loose;
    EXPECT_EQ(notationStyle(&loose), NotationStyle::Style::french);
    EXPECT_FALSE(isMeasurementOnly(&loose));

    const QString key = QString::fromLatin1(NotationStyle::settingsKey);
    // Stored before the root starts to follow the setting, so the row's first layout must already
    // be English. This checks the initial read, while the loop below checks later changes.
    settings.setValue(key, QStringLiteral("english"));
    Game game;
    game.document->addMoves({"e4", "e5", "Nf3"}, game.document->root());
    QWidget root;
    followStoredNotationStyle(&root, settings);
    auto* layout = new QVBoxLayout(&root);
    // Only the root is told to follow the setting. The row finds the style through its ancestors,
    // which is why it has to be added to the root's layout before the checks.
    auto* row = new MovePairRowView(nullptr);
    layout->addWidget(row);
    row->setRow({game.context, 2, game.move(2), nullptr, false, CommentDisplayMode::compact});
    root.resize(400, 60);
    root.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&root));
    EXPECT_EQ(notationStyle(row), NotationStyle::Style::english);
    EXPECT_EQ(onlyPart(row->currentLayout().white->item(MoveCellItem::moveText)).text, "Nf3");

    // Counts the row's paint events. The filter returns false so that the event still reaches the
    // row and it really paints.
    struct PaintCounter : QObject {
        int paints = 0;
        bool eventFilter(QObject*, QEvent* e) override {
            paints += e->type() == QEvent::Paint;
            return false;
        }
    } counter;
    row->installEventFilter(&counter);
    // Each value changes the style, so each redraws the open row.
    for (const char* stored : {"English", "english", ""}) {
        SCOPED_TRACE(stored);
        const bool english = QLatin1String(stored) == QLatin1String("english");
        const int before = counter.paints;
        settings.setValue(key, QString::fromLatin1(stored));
        // Checked straight after the write, without running the event loop: the style has to
        // change synchronously. The repaint comes later through the event loop, hence the wait
        // that follows.
        EXPECT_EQ(notationStyle(row), english ? NotationStyle::Style::english : NotationStyle::Style::french);
        EXPECT_TRUE(test::waitUntil([&] { return counter.paints > before; }, 5000));
        EXPECT_EQ(onlyPart(row->currentLayout().white->item(MoveCellItem::moveText)).text,
                  english ? "Nf3" : "Cf3");
    }

    // Set on the root and read from the row, so this flag is inherited from an ancestor just like
    // the style.
    setMeasurementOnly(&root, true);
    EXPECT_TRUE(isMeasurementOnly(row));
}

TEST(BranchBadge, CountsAndNamesTheAlternatives) {
    Game game;
    const auto root = game.document->root();
    game.document->addMoves({"e4"}, root);
    struct Case {
        QStringList alternatives;
        QString count;
        QString french;
        QString english;
    };
    // The cases build on each other, since every one adds to the same root beside e4. The third
    // lists d4 again, and the count is still 2: adding a move that already exists reuses its node.
    // The first child, e4, is the main move and is not counted among the alternatives.
    const std::vector<Case> cases = {
        {{}, {}, {}, {}},
        {{"d4"}, "1", "1 suite alternative : d4", "1 suite alternative : d4"},
        {{"d4", "Nf3"}, "2", "2 suites alternatives : d4, Cf3", "2 suites alternatives : d4, Nf3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count.toStdString());
        for (const QString& san : c.alternatives)
            game.document->addMoves({san}, root);
        // The notation style affects only the move names inside the help text (Cf3 or Nf3). The
        // sentence around them is French in both styles.
        const PaintedItem badge = BranchBadge::item(*root, false, NotationStyle::Style::french, light);
        EXPECT_EQ(BranchBadge::helpText(*root, NotationStyle::Style::english), c.english);
        if (c.count.isEmpty()) {
            EXPECT_TRUE(badge.isEmpty());
            EXPECT_TRUE(badge.rect.isEmpty()) << "no badge takes no space";
            continue;
        }
        // The badge consists of an icon followed by the count, and the font checks further down
        // rely on that order.
        ASSERT_EQ(badge.parts.size(), 2u);
        EXPECT_EQ(badge.parts[0].kind, PaintedPart::symbol);
        EXPECT_EQ(badge.parts[1].text, c.count);
        EXPECT_EQ(badge.tooltip, c.french);
        EXPECT_EQ(badge.parts[1].color, withAlpha(rgb(Palette::accent), 0.75));
    }

    // Fixed sizes, whatever the text scale: 7/8 pt in a token, 8/9 pt in a cell.
    MoveRowEnvironment scaled;
    scaled.textScale = 2;
    // e4 was added first, so it is the root's child 0. Its two replies, e5 and c5, leave one
    // alternative, which is what makes the badge appear in its cell.
    const MoveNode::Ptr e4 = root->children()[0];
    game.document->addMoves({"e5"}, e4);
    game.document->addMoves({"c5"}, e4);
    for (auto kind : {MoveCellLayout::token, MoveCellLayout::mainline}) {
        const MoveCellLayout cell = game.cell(e4, kind, scaled);
        const PaintedItem* badge = cell.item(MoveCellItem::branchBadge);
        ASSERT_TRUE(badge);
        const bool compact = kind == MoveCellLayout::token;
        EXPECT_EQ(badge->parts[0].font.pointSizeF(), compact ? 7 : 8);
        EXPECT_EQ(badge->parts[1].font.pointSizeF(), compact ? 8 : 9);
    }
}

TEST(MoveCells, GlyphTextAndColour) {
    Game game;
    game.document->addMoves({"e4"}, game.document->root());
    const MoveNode::Ptr e4 = game.move(0);
    // The nag is the mark stored on the move, while the classification is passed in separately.
    // Where both are given the nag wins: interesting with best yields "!?" in orange, a colour of
    // its own, whereas the other nags listed borrow the colour of a class. The class good yields
    // no glyph at all.
    struct Case {
        std::optional<NAG> nag;
        std::optional<MoveClassification> classification;
        QString text; // empty: no glyph
        QColor color;
    };
    const std::vector<Case> cases = {
        {NAG::good, std::nullopt, "!", classColor(MoveClassification::excellent)},
        {NAG::mistake, std::nullopt, "?", classColor(MoveClassification::mistake)},
        {NAG::brilliant, std::nullopt, "!!", classColor(MoveClassification::brilliant)},
        {NAG::blunder, std::nullopt, "??", classColor(MoveClassification::blunder)},
        {NAG::interesting, MoveClassification::best, "!?", rgb(Palette::systemOrange)},
        {NAG::dubious, std::nullopt, "?!", classColor(MoveClassification::inaccuracy)},
        {std::nullopt, MoveClassification::book, "B", classColor(MoveClassification::book)},
        {std::nullopt, MoveClassification::blunder, "??", classColor(MoveClassification::blunder)},
        {std::nullopt, MoveClassification::good, {}, {}},
        {std::nullopt, std::nullopt, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        // One node serves all cases, so a case without a nag must still be written: it clears the
        // mark left by the case before.
        e4->setNag(c.nag);
        const auto glyph = moveGlyph(*e4, c.classification, light);
        // Must stop the test on a mismatch in presence; the text and colour are then compared only
        // when a glyph exists.
        ASSERT_EQ(glyph.has_value(), !c.text.isEmpty());
        if (glyph) {
            EXPECT_EQ(glyph->text, c.text);
            EXPECT_EQ(glyph->color, c.color);
        }
    }
}

TEST(MoveCells, ClassesGlyphsAndHiddenBadges) {
    Game game;
    game.document->addMoves({"e4", "e5", "Nf3"}, game.document->root());
    // The current move gets a background and a different text colour. Going to the start first
    // leaves all three moves in their plain state.
    game.document->goToStart();
    // Annotations are keyed by node id, so the moves have to exist in the document before they can
    // be annotated.
    game.vm.setAnnotations({{game.move(0)->id(), annotated(MoveClassification::book)},
                            {game.move(1)->id(), annotated(MoveClassification::blunder)},
                            {game.move(2)->id(), annotated(MoveClassification::best)}});

    // A book move: no dot, body text; when current, the neutral selection fill.
    MoveCellLayout book = game.cell(game.move(0));
    EXPECT_FALSE(book.item(MoveCellItem::classDot));
    EXPECT_EQ(onlyPart(book.item(MoveCellItem::moveText)).color, rgb(Palette::textPrimary));
    EXPECT_FALSE(book.background.isValid());
    game.document->goTo(game.move(0));
    // Laid out again because the earlier value does not follow the change of current move.
    book = game.cell(game.move(0));
    EXPECT_EQ(book.background, rgb(Palette::selection));
    EXPECT_EQ(onlyPart(book.item(MoveCellItem::moveText)).color, rgb(Palette::textTitle));
    EXPECT_EQ(onlyPart(book.item(MoveCellItem::moveText)).font.weight(), QFont::DemiBold);

    // A classed move: dot and text in the class colour; current, its colour at 0.12.
    const QColor red = classColor(MoveClassification::blunder);
    MoveCellLayout blunder = game.cell(game.move(1));
    EXPECT_EQ(blunder.order(),
              (std::vector{MoveCellItem::classDot, MoveCellItem::moveText, MoveCellItem::glyph}));
    EXPECT_EQ(onlyPart(blunder.item(MoveCellItem::classDot)).color, red);
    EXPECT_EQ(onlyPart(blunder.item(MoveCellItem::moveText)).color, red);
    EXPECT_EQ(onlyPart(blunder.item(MoveCellItem::glyph)).text, "??");
    // A current move with a visible class is filled with that class's colour, here red at 0.12,
    // instead of the neutral selection used for the book move.
    game.document->goTo(game.move(1));
    EXPECT_EQ(game.cell(game.move(1)).background, withAlpha(red, 0.12));

    // Hidden badges: no dot, colour or class symbol; the user's glyph stays.
    game.context.hideClassificationBadges = true;
    game.move(2)->setNag(NAG::good);
    blunder = game.cell(game.move(1));
    EXPECT_EQ(blunder.order(), std::vector{MoveCellItem::moveText});
    EXPECT_EQ(blunder.background, rgb(Palette::selection));
    const MoveCellLayout good = game.cell(game.move(2));
    EXPECT_EQ(good.order(), (std::vector{MoveCellItem::moveText, MoveCellItem::glyph}));
    EXPECT_EQ(onlyPart(good.item(MoveCellItem::moveText)).color, rgb(Palette::textPrimary));
    EXPECT_EQ(onlyPart(good.item(MoveCellItem::glyph)).text, "!");
    EXPECT_EQ(onlyPart(good.item(MoveCellItem::glyph)).color, classColor(MoveClassification::excellent));

    // In a variation token: accent text, the glyph in the muted colour, no dot.
    game.context.hideClassificationBadges = false;
    // Move 1 was still current. Without this step the token would not be seen in its plain
    // colours.
    game.document->goToStart();
    const MoveCellLayout token = game.cell(game.move(1), MoveCellLayout::token);
    EXPECT_EQ(token.order(), (std::vector{MoveCellItem::moveText, MoveCellItem::glyph}));
    EXPECT_EQ(onlyPart(token.item(MoveCellItem::moveText)).color, rgb(Palette::accent));
    EXPECT_EQ(onlyPart(token.item(MoveCellItem::glyph)).color, rgb(Palette::textSecondary));
}

TEST(MoveCells, TextsMarksAndOrder) {
    Game game;
    game.document->addMoves({"e4", "e5", "Nf3"}, game.document->root());
    // The root stands for the starting position and has no move to name, so its text is a
    // placeholder.
    EXPECT_EQ(onlyPart(game.cell(game.document->root()).item(MoveCellItem::moveText)).text, "?");

    // addMoves returns the last node it added, here the promotion. The line starts as a second
    // reply to e4, so the main line is still e4 e5 Nf3 and move(2) below is still Nf3. Moves are
    // entered with English piece letters and shown in French by default, hence "bxa8=D" for
    // "bxa8=Q".
    const MoveNode::Ptr promotion =
        game.document->addMoves({"d5", "exd5", "c6", "dxc6", "Nf6", "cxb7", "Bd7", "bxa8=Q"}, game.move(0));
    ASSERT_TRUE(promotion);
    EXPECT_EQ(onlyPart(game.cell(promotion).item(MoveCellItem::moveText)).text, "bxa8=D");
    MoveRowEnvironment english;
    english.notationStyle = NotationStyle::Style::english;
    EXPECT_EQ(
        onlyPart(game.cell(game.move(2), MoveCellLayout::mainline, english).item(MoveCellItem::moveText))
            .text,
        "Nf3");

    // Every mark at once, in each kind's order.
    const MoveNode::Ptr nf3 = game.move(2);
    nf3->setNag(NAG::interesting);
    // Spaces alone still count as a note and bring up the mark. Only a comment with no characters,
    // tested further down, has none.
    nf3->setComment(QStringLiteral("   "));
    nf3->setFlags(MoveNodeFlags::offRepertoire);
    // Two replies, so that Nf3 has an alternative among its continuations and shows the branch
    // badge.
    game.document->addMoves({"Nc6"}, nf3);
    game.document->addMoves({"d6"}, nf3);
    // A leaf of its own, lost by the study side, with a line verdict.
    const MoveNode::Ptr leaf = game.document->addMove(chess::Move(11, 27), game.document->root());
    ASSERT_TRUE(leaf->children().empty());
    // Both verdicts are looked up by the leaf's id. The loss mark follows the move text in a cell
    // but comes last in a token, so the two orders are checked separately.
    StudyMoveVerdict verdict;
    verdict.loss = 20;
    verdict.nodeID = leaf->id();
    verdict.isStudySide = true;
    StudyLineVerdict line;
    line.leafID = leaf->id();
    game.context.studyAnalysis = StudyTreeAnalysis{};
    game.context.studyAnalysis->moveVerdicts.insert(leaf->id(), verdict);
    game.context.studyAnalysis->lineVerdicts.insert(leaf->id(), line);
    leaf->setFlags(MoveNodeFlags::offRepertoire);
    leaf->setComment(QStringLiteral("x"));
    EXPECT_EQ(game.cell(leaf).order(),
              (std::vector{MoveCellItem::moveText, MoveCellItem::lossMark, MoveCellItem::lineBadge,
                           MoveCellItem::offRepertoire, MoveCellItem::noteMark}));
    EXPECT_EQ(game.cell(leaf, MoveCellLayout::token).order(),
              (std::vector{MoveCellItem::moveText, MoveCellItem::offRepertoire, MoveCellItem::noteMark,
                           MoveCellItem::lossMark}))
        << "a token never shows the line badge";
    const MoveCellLayout cell = game.cell(nf3);
    EXPECT_EQ(cell.order(),
              (std::vector{MoveCellItem::moveText, MoveCellItem::glyph, MoveCellItem::offRepertoire,
                           MoveCellItem::noteMark, MoveCellItem::branchBadge}));
    EXPECT_EQ(cell.item(MoveCellItem::offRepertoire)->tooltip, "Coup hors du répertoire de l'étude");
    EXPECT_EQ(cell.item(MoveCellItem::noteMark)->tooltip, "Une note est attachée à ce coup");
    // The note mark is a little smaller in a token: 3 wide against 4 in a cell.
    EXPECT_EQ(onlyPart(cell.item(MoveCellItem::noteMark)).rect.width(), 4);
    EXPECT_EQ(onlyPart(game.cell(nf3, MoveCellLayout::token).item(MoveCellItem::noteMark)).rect.width(), 3);

    nf3->setComment(QString());
    EXPECT_FALSE(game.cell(nf3).item(MoveCellItem::noteMark)) << "an empty comment has no note";

    // A preview move: italic, 0.55 and the dashed frame.
    nf3->setEphemeral(true);
    const MoveCellLayout preview = game.cell(nf3);
    EXPECT_TRUE(onlyPart(preview.item(MoveCellItem::moveText)).font.italic());
    EXPECT_DOUBLE_EQ(preview.opacity, 0.55);
    EXPECT_TRUE(preview.isEphemeral);
    // Being highlighted and being a preview are independent states. The highlight adds its own
    // background, accent at 0.2, without clearing the preview flag.
    game.context.highlightedNodeID = nf3->id();
    EXPECT_TRUE(game.cell(nf3).isHighlighted) << "both frames show";
    EXPECT_EQ(game.cell(nf3).background, withAlpha(rgb(Palette::accent), 0.2));
}

TEST(MovePairRows, LineAndComments) {
    Game game;
    game.document->addMoves({"e4", "e5"}, game.document->root());
    game.document->goToStart();
    const MoveNode::Ptr e4 = game.move(0);
    const MoveNode::Ptr e5 = game.move(1);
    // The fifth value asks for the faint stripe behind alternate rows. White is null here, as in a
    // row that begins with Black's move.
    MovePairRow row{game.context, 1, nullptr, e5, true, CommentDisplayMode::compact};

    MovePairRowLayout layout = layoutMovePairRow(row, 400, {});
    EXPECT_FALSE(layout.white) << "an absent White move leaves its half empty";
    ASSERT_TRUE(layout.black);
    // With a width of 400 the cells start at 8 + 36 + 6 = 50, and 400 - 50 - 8 = 342 is shared
    // equally. Each half is 171 wide, so Black starts at 221 even though White's half is empty.
    EXPECT_EQ(layout.black->rect.left(), 8 + 36 + 6 + (400 - 50 - 8) / 2.0);
    EXPECT_EQ(onlyPart(&layout.number).text, "1.");
    EXPECT_EQ(onlyPart(&layout.number).color, rgb(Palette::textSubdued));
    EXPECT_EQ(onlyPart(&layout.number).rect.right(), 8 + 36) << "the number stands against its frame's edge";
    EXPECT_EQ(layout.lineBackground, QColor(255, 255, 255, 8));
    game.document->goTo(e5);
    row.context = game.context;
    // The row still asks for the stripe, but it now contains the current move, and the raised
    // surface takes precedence.
    EXPECT_EQ(layoutMovePairRow(row, 400, {}).lineBackground, rgb(Palette::surfaceRaised));

    // `indent` is the left edge of the comment block, not of its text. Compact text starts at 44 +
    // 8 = 52; article text starts at 12 + 10 = 22, with the vertical rule standing at 12.
    struct Case {
        CommentDisplayMode mode;
        QString whiteComment;
        std::optional<QString> blackComment;
        int blocks;
        double indent;
        bool rule;
    };
    // An empty Black comment gives no block, so compact has one. A comment of two spaces does give
    // one, so article has two. Hidden gives none, although both moves have text.
    const std::vector<Case> cases = {
        {CommentDisplayMode::compact, "Développe", QString(), 1, 44, false},
        {CommentDisplayMode::article, "Développe", QStringLiteral("  "), 2, 12, true},
        {CommentDisplayMode::hidden, "Développe", QStringLiteral("x"), 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode.rawValue().toStdString());
        e4->setComment(c.whiteComment);
        e5->setComment(c.blackComment);
        // Rebuilt for each case because the mode and White's move differ from the row used above.
        row = {game.context, 1, e4, e5, false, c.mode};
        layout = layoutMovePairRow(row, 400, {});
        ASSERT_EQ(int(layout.comments.size()), c.blocks);
        EXPECT_TRUE(layout.white->item(MoveCellItem::noteMark)) << "the note shows in every mode";
        if (c.blocks == 0)
            continue;
        // Safe to read only after the size check and the early exit for hidden mode. The first
        // block sits directly under the line of moves.
        const CommentBlockLayout& block = layout.comments[0];
        const bool article = c.mode == CommentDisplayMode::article;
        EXPECT_EQ(block.rect.top(), layout.lineRect.bottom());
        EXPECT_EQ(block.textRect.left(), c.indent + (article ? 10 : 8));
        EXPECT_EQ(block.ruleRect.isEmpty(), !c.rule);
        if (c.rule) {
            EXPECT_EQ(block.ruleRect.left(), c.indent);
            EXPECT_EQ(block.ruleColor, withAlpha(rgb(Palette::accent), 0.45));
        }
        EXPECT_EQ(block.font.italic(), !article);
        EXPECT_EQ(block.color, rgb(article ? Palette::textPrimary : Palette::textSecondary));
        EXPECT_EQ(block.background, withAlpha(rgb(Palette::surface), article ? 0.8 : 0.5));
    }

    // Compact mode keeps two lines; the article shows all of it.
    e4->setComment(QString(400, QLatin1Char('a')).replace(7, 1, QLatin1Char(' ')));
    // Leaves White's comment as the single one, so comments[0] below is certain to be its block.
    e5->setComment(std::nullopt);
    // The row holds the nodes themselves, so new comment text is picked up by the next layout
    // without building the row again.
    row.commentMode = CommentDisplayMode::compact;
    EXPECT_EQ(layoutMovePairRow(row, 300, {}).comments[0].textLayout->lineCount(), 2);
    row.commentMode = CommentDisplayMode::article;
    EXPECT_GT(layoutMovePairRow(row, 300, {}).comments[0].textLayout->lineCount(), 2);

    // Markup is shown as the characters written.
    e4->setComment(QStringLiteral("<i>x</i>"));
    EXPECT_EQ(layoutMovePairRow(row, 300, {}).comments[0].shownText(), "<i>x</i>");
}

// Shows one live row for e4 and e5, in article mode, with a comment under it. d4 is an alternative
// to e4 and therefore belongs to the root, which leaves e4 without a badge until a test gives it a
// second reply.
class MovePairRowWidget : public ::testing::Test {
  protected:
    MovePairRowWidget() {
        game.document->addMoves({"e4", "e5", "Nf3"}, game.document->root());
        game.document->addMoves({"d4"}, game.document->root());
        game.move(0)->setComment(QStringLiteral("Ouverture du pion roi"));
        view.setRow({game.context, 1, game.move(0), game.move(1), false, CommentDisplayMode::article});
        // The height depends on the comment and on the width it wraps to, so it can be asked for
        // only after setRow, and with the same width the view receives.
        view.resize(420, view.heightForWidth(420));
        view.show();
    }
    // Reads the cell without checking it, so pass only a half that holds a move.
    QPoint centreOf(const std::optional<MoveCellLayout>& cell) const { return cell->rect.center().toPoint(); }

    // The order of these members matters. The tooltips need the settings and the view needs the
    // tooltips, so each is built after what it refers to. Destruction runs backwards: the view
    // goes first, while the game and the tooltips still exist.
    test::ScopedSettings scoped;
    Settings settings;
    AppTooltips tooltips{settings};
    Game game;
    MovePairRowView view{&tooltips};
};

TEST_F(MovePairRowWidget, ClicksDoubleClicksAndMenus) {
    const auto layout = view.currentLayout();
    QTest::mouseClick(&view, Qt::LeftButton, {}, centreOf(layout.black));
    ASSERT_EQ(game.tapped.size(), 1u);
    EXPECT_EQ(game.tapped[0], game.move(1));
    // The number's frame runs from x = 8 to 44, so x = 20 falls inside it and to the left of both
    // cells.
    QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(20, 2));
    EXPECT_EQ(game.tapped.size(), 1u) << "the number is no target";

    game.tapped.clear();
    // A simulated double click also delivers ordinary presses, which may report the same move more
    // than once. The test therefore looks at the last tap only, but requires exactly one edit
    // action.
    QTest::mouseDClick(&view, Qt::LeftButton, {}, centreOf(layout.white));
    ASSERT_FALSE(game.tapped.empty());
    EXPECT_EQ(game.tapped.back(), game.move(0)) << "a double click selects the move";
    ASSERT_EQ(game.actions.size(), 1u);
    EXPECT_EQ(game.actions[0].first, game.move(0));
    EXPECT_EQ(game.actions[0].second.kind, Action::editComment);

    // Sent directly because a simulated right click does not produce a context menu event. The
    // handler has to return with the menu still open; a menu that ran its own loop would block the
    // test here.
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, centreOf(layout.black),
                                view.mapToGlobal(centreOf(layout.black)));
    QApplication::sendEvent(&view, &menuEvent);
    ASSERT_TRUE(view.contextMenu());
    QStringList titles;
    QAction* blunder = nullptr;
    // Collects the top-level titles and also looks one level down for the blunder entry, which is
    // in the annotation submenu. The backslash in its text keeps the two question marks and the
    // parenthesis from being read as a trigraph.
    for (QAction* a : view.contextMenu()->actions()) {
        titles << (a->isSeparator() ? QStringLiteral("—") : a->text());
        if (a->menu())
            for (QAction* g : a->menu()->actions())
                if (g->text() == QStringLiteral("Gaffe (?\?)"))
                    blunder = g;
    }
    // Two separators in succession are expected here: actions() lists every one, whatever the menu
    // draws on screen.
    EXPECT_EQ(titles, (QStringList{"Supprimer le coup et la suite", "—", "—", "Ajouter un commentaire…",
                                   "Annotation", "—", "Définir comme aperçu de l'étude"}));
    ASSERT_TRUE(blunder);
    // Triggering the entry only reports an action for the move under the menu. The callback here
    // records it, and the nag on the move is not set.
    blunder->trigger();
    ASSERT_EQ(game.actions.size(), 2u);
    EXPECT_EQ(game.actions[1].first, game.move(1));
    EXPECT_EQ(game.actions[1].second, Action::settingNAG(NAG::blunder));
    view.contextMenu()->close();
}

TEST_F(MovePairRowWidget, TooltipsOnlyWhileEnabled) {
    const PaintedItem* badge = view.currentLayout().white->item(MoveCellItem::branchBadge);
    ASSERT_FALSE(badge);
    // e4's pair has no branch; the root's alternatives sit on the root. Give e4 one.
    game.document->addMoves({"c5"}, game.move(0));
    // setRow is not called again. The view reads the current state of its nodes, so the new branch
    // appears in the next layout.
    view.update();
    const auto layout = view.currentLayout();
    badge = layout.white->item(MoveCellItem::branchBadge);
    ASSERT_TRUE(badge);
    const QPoint at = badge->rect.center().toPoint();
    EXPECT_EQ(layout.helpTextAt(at), "1 suite alternative : c5");

    // Shown first, then suppressed. A tooltip hides with a delay, so without the wait the second
    // pass could still see the one from the first.
    for (bool enabled : {true, false}) {
        SCOPED_TRACE(enabled);
        settings.setValue(QString::fromLatin1(AppTooltip::enabledKey), enabled);
        QToolTip::hideText();
        ASSERT_TRUE(test::waitUntil([] { return !QToolTip::isVisible(); }, 5000));
        // Sent directly, which avoids depending on the hover delay. Only the popup obeys the
        // setting; the layout's help text is the same in both passes.
        QHelpEvent help(QEvent::ToolTip, at, view.mapToGlobal(at));
        QApplication::sendEvent(&view, &help);
        EXPECT_EQ(QToolTip::isVisible(), enabled);
        if (enabled) {
            EXPECT_EQ(QToolTip::text(), "1 suite alternative : c5");
        }
        EXPECT_EQ(view.currentLayout().helpTextAt(at), "1 suite alternative : c5")
            << "reported whatever the setting";
    }
    QToolTip::hideText();
}

TEST_F(MovePairRowWidget, CommentTextSelectsAndCopies) {
    // Kept in a local on purpose: the QTextLine below refers to data inside the block's text
    // layout and must not outlive it.
    const CommentBlockLayout block = view.currentLayout().comments.at(0);
    const QTextLine line = block.textLayout->lineAt(0);
    // Turns a character position into a widget x. In this comment "du pion" covers positions 10 to
    // 17: "Ouverture" takes 0 to 8 and the space is 9. The y below is the middle of the first text
    // line.
    const auto xOf = [&](int cursor) { return int(block.textRect.left() + line.cursorToX(cursor)) + 1; };
    const int y = int(block.textRect.top() + line.height() / 2);
    // "Ouverture du pion roi": drag over "du pion".
    QTest::mousePress(&view, Qt::LeftButton, {}, QPoint(xOf(10) - 1, y));
    QTest::mouseMove(&view, QPoint(xOf(17) - 1, y));
    QTest::mouseRelease(&view, Qt::LeftButton, {}, QPoint(xOf(17) - 1, y));
    EXPECT_EQ(view.selectedText(), "du pion");
    EXPECT_TRUE(game.tapped.empty()) << "a drag in a comment selects no move";
    QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), "du pion");
}

TEST(StudyBadges, TextsThresholdsAndStaleness) {
    // The first value is in hundredths of a pawn, the second a mate distance. 123 becomes "+1.2",
    // and 4 rounds to zero and loses its sign. With neither value a dash is shown.
    struct EvalCase {
        EvalPOV eval;
        const char* text;
    };
    for (const EvalCase& c : {EvalCase{{std::nullopt, 3}, "M3"}, EvalCase{{std::nullopt, -2}, "-M2"},
                              EvalCase{{4, std::nullopt}, "0.0"}, EvalCase{{123, std::nullopt}, "+1.2"},
                              EvalCase{{-260, std::nullopt}, "-2.6"}, EvalCase{{}, "—"}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(StudyBadges::evaluationText(c.eval), QString::fromUtf8(c.text));
    }

    struct LossCase {
        double loss;
        const char* symbol;
        QColor color;
        const char* words;
    };
    // The threshold of 15 is applied to the exact loss, while the text shows it rounded. A loss of
    // 14.9 thus reads "15" but keeps the milder symbol; 8.4 reads "8".
    for (const LossCase& c : {LossCase{15, "exclamationmark.triangle.fill", rgb(Palette::danger), "15"},
                              LossCase{14.9, "exclamationmark.circle", rgb(Palette::warning), "15"},
                              LossCase{14.5, "exclamationmark.circle", rgb(Palette::warning), "15"},
                              LossCase{8.4, "exclamationmark.circle", rgb(Palette::warning), "8"}}) {
        SCOPED_TRACE(c.loss);
        StudyMoveVerdict verdict;
        verdict.loss = c.loss;
        const PaintedItem mark = StudyBadges::moveLossMark(verdict, 1, light);
        EXPECT_EQ(mark.parts.at(0).text, c.symbol);
        EXPECT_EQ(mark.parts.at(0).color, c.color);
        EXPECT_EQ(mark.tooltip,
                  QStringLiteral("Ce coup de votre camp perd %1 points d'espérance").arg(c.words));
    }

    StudyLineVerdict line;
    line.finalEval = {123, std::nullopt};
    line.outcome = StudyLineOutcome::better;
    // Just under the threshold, so the badge has the evaluation alone, with no warning symbol
    // before it.
    line.worstOwnLoss = 14.99;
    // The colour only names the side in the tooltip. The evaluation keeps its sign: it reads +1.2
    // for Black here and for White below.
    PaintedItem badge = StudyBadges::lineBadge(line, chess::Color::black, false, 1, light);
    ASSERT_EQ(badge.parts.size(), 1u);
    EXPECT_EQ(badge.tooltip, "Fin de ligne : +1.2 pour les Noirs (mieux)");
    const QColor better = withAlpha(rgb(Palette::success), 0.75);
    EXPECT_EQ(badge.parts[0].color, better);
    EXPECT_EQ(badge.fill, withAlpha(better, 0.12));
    EXPECT_EQ(badge.stroke, withAlpha(better, 0.35));
    EXPECT_EQ(badge.rect.width() - badge.parts[0].rect.width(), 10) << "5 points each side";

    // Exactly 15 is already enough for the warning, which adds a triangle as the first part and a
    // sentence to the tooltip. Being out of date adds the last sentence and lowers the opacity to
    // 0.45.
    line.worstOwnLoss = 15;
    badge = StudyBadges::lineBadge(line, chess::Color::white, true, 1.5, light);
    ASSERT_EQ(badge.parts.size(), 2u);
    EXPECT_EQ(badge.parts[0].text, "exclamationmark.triangle.fill");
    // Unlike the branch badge, this one follows the text scale: 8 and 10 points times 1.5 give 12
    // and 15.
    EXPECT_EQ(badge.parts[0].font.pointSizeF(), 12);
    EXPECT_EQ(badge.parts[1].font.pointSizeF(), 15);
    EXPECT_DOUBLE_EQ(badge.opacity, 0.45);
    EXPECT_EQ(badge.tooltip,
              "Fin de ligne : +1.2 pour les Blancs (mieux)\n"
              "Un coup de votre camp y perd 15 points — cette ligne montre ce qu'il ne faut PAS "
              "jouer.\nL'arbre a changé depuis l'analyse.");

    // The two flags say whether the line ends here and whether the analysis is out of date. The
    // first chooses between "Fin de ligne" and "Position atteinte"; the second dims the pill but
    // adds nothing to its tooltip. The pill is set against the right edge of its fixed slot, 46
    // wide.
    const PaintedItem pill = StudyBadges::evalPill({-260, std::nullopt}, StudyLineOutcome::losing,
                                                   chess::Color::white, false, true, 1.5, light);
    EXPECT_EQ(pill.rect.width(), 46) << "the slot does not scale";
    EXPECT_EQ(pill.shapeRect.right(), 46);
    EXPECT_DOUBLE_EQ(pill.opacity, 0.45);
    EXPECT_EQ(pill.tooltip, "Position atteinte : -2.6 pour les Blancs — la suite continue au-delà");
    EXPECT_EQ(StudyBadges::evalPill({}, StudyLineOutcome::equal, chess::Color::black, true, false, 1, light)
                  .tooltip,
              "Fin de ligne : — pour les Noirs (égal)");
}

// The rows of a short annotated game, in both comment modes, in a real window.
TEST(MovePairRowScreenshots, CompactAndArticle) {
    test::ScopedSettings scoped;
    Settings settings;
    AppTooltips tooltips(settings);
    Game game;
    auto& doc = *game.document;
    doc.addMoves({"e4", "e5", "Nf3", "Nc6", "Bb5", "a6"}, doc.root());
    game.move(2)->setComment(QStringLiteral("Développe le cavalier"));
    // This move gets no annotation below, so its glyph comes from the nag alone.
    game.move(5)->setNag(NAG::dubious);
    game.vm.setAnnotations({{game.move(0)->id(), annotated(MoveClassification::book)},
                            {game.move(1)->id(), annotated(MoveClassification::best)},
                            {game.move(2)->id(), annotated(MoveClassification::best)},
                            {game.move(3)->id(), annotated(MoveClassification::blunder)},
                            {game.move(4)->id(), annotated(MoveClassification::great)}});
    // Added after Bb5 under the same move, so it becomes a side branch and the main line used for
    // the rows does not change. The next move does the same beside Nf3.
    const MoveNode::Ptr preview = doc.addMove(chess::Move(5, 26), game.move(3), true);
    doc.addMove(chess::Move(1, 18), game.move(1));
    doc.goTo(game.move(2));

    // QImage::save does not create directories, so the folder has to exist first.
    QDir().mkpath(QStringLiteral(CORVANE_BINARY_DIR "/screenshots"));
    for (CommentDisplayMode mode : {CommentDisplayMode::compact, CommentDisplayMode::article}) {
        SCOPED_TRACE(mode.rawValue().toStdString());
        QWidget window;
        window.setAutoFillBackground(true);
        QPalette palette = window.palette();
        // The window takes the scheme in force on the machine, which may be dark. The expected
        // colours below are therefore resolved with the row's own scheme and not with the fixed
        // light one.
        palette.setColor(QPalette::Window, Palette::background.resolve(colorSchemeOf(&window)));
        window.setPalette(palette);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        std::vector<MovePairRowView*> rows;
        // Pair 1, for instance, takes moves 2 and 3, carries number 2 and gets the stripe. With
        // six half moves in the main line, every row is full.
        for (int pair = 0; pair < 3; ++pair) {
            auto* row = new MovePairRowView(&tooltips);
            row->setRow(
                {game.context, pair + 1, game.move(2 * pair), game.move(2 * pair + 1), pair % 2 == 1, mode});
            layout->addWidget(row);
            rows.push_back(row);
        }
        // The preview move as a token under the rows.
        auto* tokens = new QWidget;
        tokens->setMinimumHeight(28);
        layout->addWidget(tokens);
        layout->addStretch();
        window.resize(420, 200);
        window.show();
        // The rows get their final geometry when the window is shown, so positions are read and
        // the image is taken after this wait.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

        const ColorScheme scheme = rows[1]->environment().scheme;
        const auto second = rows[1]->currentLayout();
        ASSERT_EQ(second.comments.size(), 1u);
        // Gives 22 in article mode and 52 in compact mode, the same offsets as in the pure layout
        // test.
        EXPECT_EQ(second.comments[0].textRect.left(),
                  (mode == CommentDisplayMode::article ? 12 + 10 : 44 + 8));
        EXPECT_EQ(second.comments[0].ruleRect.isEmpty(), mode != CommentDisplayMode::article);
        EXPECT_EQ(onlyPart(&second.number).color, Palette::textSubdued.resolve(scheme));
        EXPECT_EQ(onlyPart(second.black->item(MoveCellItem::glyph)).color,
                  color(MoveClassification::blunder).resolve(scheme));
        EXPECT_FALSE(rows[0]->currentLayout().white->item(MoveCellItem::classDot)) << "book move";

        QImage image = window.grab().toImage();
        QPainter painter(&image);
        // Laid out at its own origin, then moved to where the reserved strip is before painting.
        MoveCellLayout token = game.cell(preview, MoveCellLayout::token);
        token.moveTo(QPointF(50, tokens->y() + 4));
        token.paint(painter);
        // The painter has to let go of the image before it is saved.
        painter.end();
        EXPECT_TRUE(image.save(
            QStringLiteral(CORVANE_BINARY_DIR "/screenshots/move-pair-rows-%1.png").arg(mode.rawValue())));
    }
}

} // namespace
} // namespace corvane
