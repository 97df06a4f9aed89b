/*
 * Checks the move list at three levels: the rules for marks, indents and colours on their own, the
 * scroll view over small studies, and the scroll view over a long real game. Tests change the
 * document or a setting, then read back row layouts, rectangles and the rebuild count. Rows are
 * rebuilt when the tree's structure, the variation mode or the study's analysis changes, while
 * moving, commenting and comment modes leave them in place. Layouts are snapshots, so a test asks
 * for a row again after each change it wants to see.
 */
#include "app/look/AppTooltip.h"
#include "app/look/Appearance.h"
#include "app/look/Palette.h"
#include "app/movelist/CrossroadsRow.h"
#include "app/movelist/MoveListRows.h"
#include "app/movelist/MoveListScrollView.h"
#include "chess/MoveGen.h"
#include "core/model/GameDocument.h"
#include "core/model/MoveLabels.h"
#include "core/settings/Settings.h"
#include "core/studies/ScriptedBatchEngine.h"
#include "core/studies/StudyAnalysisStore.h"
#include "core/studies/StudyTreeFixtures.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QDir>
#include <QHelpEvent>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>

#include <cmath>

namespace corvane {
namespace {

using test::nodeAt;
using test::studyOf;
using Tone = CrossroadsRows::LossMark::Tone;
// For the rules tested without a widget. Tests with a list take the scheme from that list instead.
constexpr auto light = ColorScheme::light;

// A main line whose first reply has an alternative holding crossroads down to
// depth four: 2...Nc6 holds 3.Bb5, which holds 4.Bxc6 and 5.c3; 4.Qxd4 holds 5.Qd2.
const QString deepTree = QStringLiteral(
    "1. e4 e5 (1... c5 2. Nf3 d6 (2... Nc6 3. d4 (3. Bb5 g6 4. O-O (4. Bxc6 dxc6) 4... Bg7 5. Re1 "
    "(5. c3 Nf6) 5... Nf6) 3... cxd4 4. Nxd4 g6 5. c4 Bg7) 3. d4 cxd4 4. Nxd4 (4. Qxd4 Nc6 5. Bb5 "
    "(5. Qd2 g6) 5... Bd7) 4... Nf6 5. Nc3 a6) 2. Nf3 Nc6 3. Bb5 a6 4. Ba4 Nf6 5. O-O Be7");

// Moves must be separated by exactly one space, because split() keeps empty parts and a double
// space would yield an empty move.
QStringList sans(const char* moves) {
    return QString::fromUtf8(moves).split(QLatin1Char(' '));
}

QString partText(const PaintedItem& item) {
    QStringList texts;
    // Other kinds of part are skipped, so an item without any label gives an empty string.
    for (const PaintedPart& part : item.parts)
        if (part.kind == PaintedPart::label)
            texts << part.text;
    return texts.join(QLatin1Char(' '));
}

// Plays a legal move below `parent` that none of its children plays.
MoveNode::Ptr playNewMove(GameDocument& doc, const MoveNode::Ptr& parent) {
    // The loop has no break, so the last unplayed legal move is kept. It stays empty when every
    // legal move already has a child.
    std::optional<chess::Move> fresh;
    for (const chess::Move& move : chess::legalMoves(parent->position()))
        if (std::none_of(
                parent->children().begin(), parent->children().end(),
                [&](const MoveNode::Ptr& child) { return GameDocument::matchesMove(child->move(), move); }))
            fresh = move;
    // This check does not stop the function, so the empty case is handled again below and returns
    // null.
    EXPECT_TRUE(fresh);
    return fresh ? doc.addMove(*fresh, parent) : nullptr;
}

// A list over a document in a window of its own, with isolated settings.
struct ListHarness {
    // The parameter has been moved from by the time the body runs, so the list is given the
    // pointer from the member.
    explicit ListHarness(std::shared_ptr<GameDocument> doc, QSize size = {400, 700})
        : document(std::move(doc)) {
        list.setDocument(document.get());
        list.resize(size);
        QObject::connect(&list, &MoveListScrollView::moveTapped,
                         [this](const MoveNode::Ptr& node) { tapped.push_back(node); });
    }
    void show() {
        list.show();
        // A fatal assertion leaves only this function, and the calling test goes on after the
        // recorded failure.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    }
    int scroll() const { return list.verticalScrollBar()->value(); }
    // True only when the whole rectangle lies inside the viewport. A node without a rectangle
    // counts as not visible.
    bool visible(const QUuid& id) {
        const auto rect = list.nodeRect(id);
        return rect && list.viewport()->rect().contains(*rect);
    }
    // A move inside a nested crossroads gives the outermost row that contains it. Rectangles in
    // the layout are relative to that row, so add the origin to get a point in the viewport.
    std::shared_ptr<const CrossroadsRowLayout> rowOf(const MoveNode::Ptr& node, QPoint* origin = nullptr) {
        const auto rowID = list.rowIDForNode(node->id());
        return rowID ? list.crossroadsLayout(*rowID, origin) : nullptr;
    }
    // Clicks go to the viewport, since that is the widget of a scroll area that receives the
    // mouse.
    void click(QPointF at) { QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, at.toPoint()); }

    // The list is declared after the settings and the document, so it is destroyed before them. It
    // holds only a plain pointer to the document, which the shared pointer here keeps alive.
    test::ScopedSettings scoped;
    Settings settings;
    std::shared_ptr<GameDocument> document;
    MoveListScrollView list{settings};
    std::vector<MoveNode::Ptr> tapped;
};

TEST(CrossroadsRows, LossMarksTakeTheirNumberFromTheRoundedLossAndTheirToneFromTheLossItself) {
    const QString minus(QChar(0x2212));
    const QString concedes = QStringLiteral("Concède %1 points d'espérance face au meilleur coup");
    struct Case {
        std::optional<double> loss;
        QString text;
        Tone tone;
        QString tooltip;
    };
    // The text is rounded but the tone is not: 2.5 and 3.0 both read 3, yet only 2.5 is still a
    // success, and 9.7 reads 10 without the warning tone of 10.0. The equals sign is also chosen
    // before rounding, since 0.6 would round to 1. Without a loss there is no mark, only a tooltip
    // asking for analysis.
    const Case cases[] = {
        {std::nullopt, {}, Tone::none, QStringLiteral("Analysez les branches pour situer cette suite")},
        {0.6, QStringLiteral("="), Tone::success,
         QStringLiteral("Aussi bon que le meilleur coup de cette position")},
        {1.0, minus + "1", Tone::success, concedes.arg(1)},
        {2.5, minus + "3", Tone::success, concedes.arg(3)},
        {3.0, minus + "3", Tone::secondary, concedes.arg(3)},
        {9.7, minus + "10", Tone::secondary, concedes.arg(10)},
        {10.0, minus + "10", Tone::warning, concedes.arg(10)},
        {15.0, minus + "15", Tone::failure, concedes.arg(15)},
    };
    for (const Case& c : cases) {
        // -1 stands for the case without a loss in the failure trace.
        SCOPED_TRACE(c.loss ? *c.loss : -1);
        const auto mark = CrossroadsRows::lossMark(c.loss);
        EXPECT_EQ(mark.text, c.text);
        EXPECT_EQ(mark.tone, c.tone);
        EXPECT_EQ(mark.tooltip, c.tooltip);
    }
    EXPECT_EQ(CrossroadsRows::toneColor(Tone::secondary, light), Palette::textTertiary.resolve(light));
    EXPECT_EQ(CrossroadsRows::toneColor(Tone::failure, light), Palette::danger.resolve(light));
}

TEST(CrossroadsRows, CardsIndentByDepthAndOptionsTakeTheirColourAndNumbers) {
    // Each level moves the card in by 10 until depth three, and deeper levels stay at 54. Only the
    // outermost card keeps a margin of 8 on the right.
    const double leading[] = {34, 44, 54, 54, 54};
    for (int depth = 1; depth <= 5; ++depth) {
        EXPECT_EQ(CrossroadsRows::leadingPadding(depth), leading[depth - 1]) << depth;
        EXPECT_EQ(CrossroadsRows::trailingPadding(depth), depth == 1 ? 8 : 0) << depth;
    }
    // The first three options have colours of their own, and from the fourth on they share pink.
    const AdaptiveColor colours[] = {Palette::systemPurple, Palette::systemTeal, Palette::systemOrange,
                                     Palette::systemPink,   Palette::systemPink, Palette::systemPink};
    for (std::size_t i = 0; i < std::size(colours); ++i)
        EXPECT_EQ(CrossroadsRows::optionColor(i, light), colours[i].resolve(light)) << i;

    // An option opening with Black's twelfth move.
    const auto doc = studyOf(QStringLiteral("12... e5 13. Nf3 (13. d4 Nc6 14. c3) (13. c3 d5) (13. f4 d6) "
                                            "(13. Nc3 g6) (13. Bc4 a6) 13... Nc6"),
                             QStringLiteral("rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq - 0 12"));
    // Played from the root beside 12...e5, so this line becomes an option that starts with a Black
    // move.
    const auto black = doc->addMoves(sans("c5 Nf3 d6 d4"), doc->root());
    ASSERT_TRUE(black);
    const auto line = MoveListRowModel::line(nodeAt(*doc, {"c5"}));
    std::vector<QString> numbers;
    for (std::size_t k = 0; k < line.size(); ++k)
        numbers.push_back(CrossroadsRows::optionMoveNumber(*line[k], k == 0));
    EXPECT_EQ(numbers, (std::vector<QString>{"12 ...", "13.", "", "14."}));

    ListHarness h(doc);
    h.show();
    const auto row = h.rowOf(nodeAt(*doc, {"c5"}));
    ASSERT_TRUE(row);
    // These are the paddings for depth one, 34 on the left and 8 on the right, measured on a real
    // row.
    EXPECT_EQ(row->cardRect.left(), 34);
    EXPECT_EQ(row->cardRect.right(), h.list.viewport()->width() - 8);
    ASSERT_EQ(row->options.size(), 1u);
    std::vector<QString> shown;
    // The layout leaves out the empty number of d6, so three items remain for four moves.
    for (const PaintedItem& n : row->options[0].numbers)
        shown.push_back(partText(n));
    EXPECT_EQ(shown, (std::vector<QString>{"12 ...", "13.", "14."}));
    const ColorScheme scheme = colorSchemeOf(&h.list);
    EXPECT_EQ(row->options[0].letter.parts.front().color, Palette::systemPurple.resolve(scheme));

    // Five alternatives to 13.Nf3: the fourth and fifth are pink.
    const auto five = h.rowOf(nodeAt(*doc, {"e5", "d4"}));
    ASSERT_TRUE(five);
    ASSERT_EQ(five->options.size(), 5u);
    for (std::size_t i = 3; i < 5; ++i)
        EXPECT_EQ(five->options[i].letter.parts.front().color, Palette::systemPink.resolve(scheme));
}

TEST(CrossroadsRows, TheBetterBadgeNeedsAnOptionMoreThanOnePointBetter) {
    const auto doc = studyOf(deepTree);
    const auto e5 = nodeAt(*doc, {"e4", "e5"});
    MoveListRowContext context;
    context.document = doc.get();
    struct Case {
        std::optional<double> replaced;
        std::optional<double> option;
        bool badge;
    };
    // The gap must exceed one point: 5 against 4 is exactly one and gets no badge, 5 against 3.9
    // is 1.1 and does. A loss missing on either side also means no badge, even when the other side
    // is 0.
    for (const Case c : {Case{5, 4, false}, Case{5, 3.9, true}, Case{std::nullopt, 0, false},
                         Case{5, std::nullopt, false}}) {
        // The move being replaced gets one loss and each other node gets the option's loss, so
        // only the gap between the two varies.
        const MoveLossLookup lossOf = [&](const MoveNode& node) {
            return node.id() == e5->id() ? c.replaced : c.option;
        };
        const auto crossroads = MoveListRowModel::crossroads(e5, 1, VariationDisplayMode::all, lossOf);
        ASSERT_TRUE(crossroads);
        // Lays the row out at a width of 400 without any widget, using only the context and the
        // crossroads.
        const auto row = layoutCrossroadsRow({context, *crossroads, {}, {}}, 400, {});
        EXPECT_EQ(!row->betterBadge.isEmpty(), c.badge) << c.option.value_or(-1);
        if (c.badge) {
            EXPECT_EQ(partText(row->betterBadge),
                      "mieux que " + moveLabel(*e5, NotationStyle::Style::french));
            EXPECT_EQ(row->betterBadge.tooltip,
                      QStringLiteral("Une alternative de l'étude est mieux évaluée que le coup retenu"));
        }
    }
}

TEST(CrossroadsRows, NestedSignaturesTakeTheNestedRowsOwnIdentity) {
    const auto doc = studyOf(deepTree);
    const auto e5 = nodeAt(*doc, {"e4", "e5"});
    const auto top = MoveListRowModel::crossroads(e5, 1, VariationDisplayMode::all, {});
    ASSERT_TRUE(top);
    CrossroadsSignature signature;
    signature.rowID = e5->id();
    // An arbitrary version and a random id, so that values carried over can be told from defaults.
    signature.treeVersion = 7;
    signature.expanded = {QUuid::createUuid()};
    // Option 0 is 1...c5, and its first nested crossroads is the one where 2...Nc6 replaces
    // 2...d6. Its identity therefore comes from d6, and its only option is Nc6.
    const auto& nested = top->options[0].subCrossroads.at(0);
    const CrossroadsSignature inner = signature.nested(nested);
    EXPECT_EQ(inner.rowID, nested.replaced->id());
    EXPECT_EQ(inner.depth, 2);
    EXPECT_EQ(inner.optionIDs, std::vector<QUuid>{nested.options[0].id()});
    EXPECT_EQ(inner.treeVersion, 7);
    EXPECT_EQ(inner.expanded, signature.expanded);
    // Version and unfolded set are shared, so the row, depth and options must be what sets the two
    // apart.
    EXPECT_NE(inner, signature);
}

TEST(MoveList, StoredModesAreReadLeniently) {
    // Matching is exact, including case: "None" is not "none" and falls back to showing all
    // variations. Comment modes follow the same rule with compact as the fallback.
    const std::pair<const char*, VariationDisplayMode> variations[] = {
        {"principal", VariationDisplayMode::principal},
        {"none", VariationDisplayMode::none},
        {"all", VariationDisplayMode::all},
        {"", VariationDisplayMode::all},
        {"PRINCIPAL", VariationDisplayMode::all},
        {"None", VariationDisplayMode::all}};
    for (const auto& [raw, mode] : variations)
        EXPECT_EQ(MoveListScrollView::variationMode(QString::fromLatin1(raw)), mode) << raw;
    const std::pair<const char*, CommentDisplayMode> comments[] = {{"hidden", CommentDisplayMode::hidden},
                                                                   {"article", CommentDisplayMode::article},
                                                                   {"compact", CommentDisplayMode::compact},
                                                                   {"Article", CommentDisplayMode::compact},
                                                                   {"", CommentDisplayMode::compact}};
    for (const auto& [raw, mode] : comments)
        EXPECT_EQ(MoveListScrollView::commentMode(QString::fromLatin1(raw)), mode) << raw;

    // The key joins the document's address, its structure version, the raw mode and the last
    // number, so a change in one of them gives a different key.
    const auto doc = studyOf(QStringLiteral("1. e4 e5"));
    EXPECT_EQ(MoveListScrollView::rebuildKey(*doc, QStringLiteral("principal"), 4),
              QString::number(reinterpret_cast<quintptr>(doc.get())) + "|" +
                  QString::number(doc->structureVersion()) + "|principal|4");
}

TEST(MoveList, NestedGroupsFoldFromDepthTwoUntilUnfoldedOrReached) {
    ListHarness h(studyOf(deepTree));
    AppTooltips tooltips(h.settings);
    h.list.setTooltips(&tooltips);
    h.show();
    GameDocument& doc = *h.document;
    const auto optionNc6 = nodeAt(doc, {"e4", "c5", "Nf3", "Nc6"});
    const auto optionQxd4 = nodeAt(doc, {"e4", "c5", "Nf3", "d6", "d4", "cxd4", "Qxd4"});
    // Both options sit at depth two inside the row of 1...c5, so the row is asked for the option
    // by id. The result points into that layout and is fetched again after each change.
    const auto blockOf = [&](const MoveNode::Ptr& option, QPoint* origin = nullptr) {
        const auto row = h.rowOf(option, origin);
        return row ? row->option(option->id()) : nullptr;
    };

    // The capsule's tooltip shows only while tooltips are on.
    {
        QPoint origin;
        const auto* block = blockOf(optionNc6, &origin);
        ASSERT_TRUE(block && block->unfoldRect);
        const QPoint at = (block->unfoldRect->center() + origin).toPoint();
        // On comes before off, so the second pass shows that the same point stops giving a tooltip
        // once the setting is off.
        for (bool enabled : {true, false}) {
            SCOPED_TRACE(enabled);
            h.settings.setValue(QString::fromLatin1(AppTooltip::enabledKey), enabled);
            // A tooltip can linger after being hidden, and one left from the pass before would
            // look like a new one. The wait makes sure it is gone.
            QToolTip::hideText();
            ASSERT_TRUE(test::waitUntil([] { return !QToolTip::isVisible(); }, 5000));
            // Sending the help event directly avoids the hover delay and the real pointer.
            QHelpEvent help(QEvent::ToolTip, at, h.list.viewport()->mapToGlobal(at));
            QApplication::sendEvent(h.list.viewport(), &help);
            EXPECT_EQ(QToolTip::isVisible(), enabled);
            if (enabled) {
                EXPECT_EQ(QToolTip::text(), "Déplier les bifurcations contenues dans cette suite");
            }
        }
        QToolTip::hideText();
    }

    // Depth-two groups: the one holding three crossroads and the one holding one.
    const auto* nc6 = blockOf(optionNc6);
    ASSERT_TRUE(nc6);
    ASSERT_TRUE(nc6->unfoldRect);
    EXPECT_TRUE(nc6->nested.empty());
    // The count covers all levels below: 3.Bb5 itself, plus 4.Bxc6 and 5.c3 inside it. The group
    // under 4.Qxd4 holds only 5.Qd2, which also tests the singular.
    EXPECT_EQ(partText(nc6->unfold), "3 sous-variantes");
    EXPECT_EQ(nc6->unfold.tooltip, "Déplier les bifurcations contenues dans cette suite");
    EXPECT_EQ(partText(blockOf(optionQxd4)->unfold), "1 sous-variante");

    // The depth-one group always shows; the depth-two row sits 44 in from its option's block.
    const auto top = h.rowOf(optionNc6);
    const auto& depthTwo = *top->options[0].nested.at(0);
    EXPECT_EQ(depthTwo.depth, 2);
    // This is the padding for depth two. With no right margin at that depth, the card and its row
    // end at the same edge.
    EXPECT_EQ(depthTwo.cardRect.left() - depthTwo.rect.left(), 44);
    EXPECT_EQ(depthTwo.rect.right(), depthTwo.cardRect.right());

    // Reaching a folded line shows it without unfolding it for good.
    doc.goTo(nodeAt(doc, {"e4", "c5", "Nf3", "Nc6", "Bb5", "g6"}));
    EXPECT_FALSE(blockOf(optionNc6)->nested.empty());
    EXPECT_TRUE(h.list.expandedVariations().isEmpty());
    // Leaving the line folds the group again, since nothing was added to the unfolded set.
    doc.goTo(doc.root());
    EXPECT_TRUE(blockOf(optionNc6)->unfoldRect);

    // Pressing the button unfolds the group and it stays unfolded.
    QPoint origin;
    const auto* folded = blockOf(optionNc6, &origin);
    h.click(folded->unfoldRect->center() + origin);
    EXPECT_EQ(h.list.expandedVariations(), QSet<QUuid>{optionNc6->id()});
    // The click changed the layout, so the block is asked for again before its nested rows are
    // read.
    const auto* open = blockOf(optionNc6);
    ASSERT_EQ(open->nested.size(), 1u);
    EXPECT_EQ(open->nested[0]->depth, 3);
    EXPECT_EQ(open->nested[0]->cardRect.left() - open->nested[0]->rect.left(), 54);
    // 1...e5 lies outside the group, so only the stored unfolding can keep it open now.
    doc.goTo(nodeAt(doc, {"e4", "e5"}));
    EXPECT_EQ(blockOf(optionNc6)->nested.size(), 1u);
    // The depth-three row's own group of two stays folded.
    EXPECT_EQ(partText(blockOf(optionNc6)->nested[0]->options[0].unfold), "2 sous-variantes");
}

TEST(MoveList, HeaderAndCommentClicksSelectTheirMoveAndOptionsLightUpOnTheActivePath) {
    const auto doc = studyOf(deepTree);
    // Set before the list is built, so the first layout already contains the comment.
    doc->setComment(QStringLiteral("Le plan habituel"), nodeAt(*doc, {"e4", "c5", "Nf3", "d6"}));
    ListHarness h(doc);
    h.show();
    const auto e5 = nodeAt(*doc, {"e4", "e5"});
    const auto c5 = nodeAt(*doc, {"e4", "c5"});
    QPoint origin;
    auto row = h.rowOf(c5, &origin);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->headerTooltip, "Ces suites remplacent " + moveLabel(*e5, NotationStyle::Style::french) +
                                      " — cliquez pour y revenir");
    // The header leads back to 1...e5, the move these options replace, and not to the first
    // option.
    h.click(row->headerRect.center() + origin);
    ASSERT_EQ(h.tapped.size(), 1u);
    EXPECT_EQ(h.tapped.back(), e5);

    ASSERT_EQ(row->options[0].comments.size(), 1u);
    // A comment leads to the move it is attached to, here 2...d6, and not to the start of its
    // option.
    h.click(row->options[0].comments[0].rect.center() + origin);
    EXPECT_EQ(h.tapped.back(), nodeAt(*doc, {"e4", "c5", "Nf3", "d6"}));

    EXPECT_FALSE(row->options[0].isActive);
    // Nf3 lies inside the 1...c5 option, which makes the whole option active. Its fill is the
    // option's own purple at an opacity of 0.12.
    doc->goTo(nodeAt(*doc, {"e4", "c5", "Nf3"}));
    row = h.rowOf(c5);
    EXPECT_TRUE(row->options[0].isActive);
    EXPECT_EQ(row->options[0].lineFill,
              withAlpha(Palette::systemPurple.resolve(colorSchemeOf(&h.list)), 0.12));

    // Hidden comments make no entry.
    h.settings.setValue(QString::fromLatin1(CommentDisplayMode::storageKey), QStringLiteral("hidden"));
    EXPECT_TRUE(h.rowOf(c5)->options[0].comments.empty());
}

TEST(MoveList, TheHeaderShowsAGivenNameAndTheBannerOnlyAPreviewLine) {
    ListHarness h(studyOf(QStringLiteral("1. e4 e5 2. Nf3")));
    h.show();
    // Neither a missing name nor a blank one may leave an empty header.
    for (const std::optional<QString>& name : {std::optional<QString>(), std::optional<QString>(QString())}) {
        h.list.setOpeningName(name);
        EXPECT_FALSE(h.list.headerRect());
    }
    h.list.setOpeningName(QStringLiteral("Partie espagnole"));
    ASSERT_TRUE(h.list.headerRect());
    EXPECT_FALSE(h.list.bannerRect());
    // Kept to show below that the banner takes room of its own and pushes the rows down.
    const int firstRowTop = h.list.rowRect(h.list.rows().row(0).id())->top();
    EXPECT_GE(firstRowTop, h.list.headerRect()->bottom());

    EXPECT_FALSE(h.list.bannerText());
    // A preview line after 2.Nf3 is what brings up the banner, and discarding that line takes it
    // away again.
    h.document->addEphemeralLine(sans("Nc6 Bb5"), nodeAt(*h.document, {"e4", "e5", "Nf3"}));
    ASSERT_TRUE(h.list.bannerRect());
    EXPECT_EQ(h.list.bannerText(), QStringLiteral("Aperçu — ↵ pour garder, Échap pour annuler"));
    EXPECT_GT(h.list.rowRect(h.list.rows().row(0).id())->top(), firstRowTop);
    h.document->discardEphemeral();
    EXPECT_FALSE(h.list.bannerRect());
}

// Long enough to scroll, with crossroads inside crossroads.
struct Calgames : ::testing::Test {
    // A fatal failure here makes the test body be skipped, so the tests can rely on the harness
    // existing.
    void SetUp() override {
        const std::string text = test::readFile(test::sharedDataPath("pgn/pgn-read/calgames_09.pgn"));
        ASSERT_FALSE(text.empty()) << "calgames_09.pgn is missing from the shared data";
        // The reader refuses a pass and then keeps the main line alone; without
        // its one variation holding "--" the game keeps its whole tree.
        QString pgn = QString::fromStdString(text);
        // The pattern runs from the pass at move 41 to the first closing parenthesis, so it fits
        // only a variation with no parentheses inside.
        pgn.remove(QRegularExpression(QStringLiteral("\\(41\\.\\.\\. -- [^)]*\\)")));
        harness = std::make_unique<ListHarness>(PGNDocumentImporter::parse(pgn));
        // Guards against the reader falling back to the main line alone: there must be more than
        // 100 nodes beyond the main line.
        ASSERT_GT(doc().root()->subtreeSize(), std::int64_t(doc().mainLine().size()) + 100);
        harness->show();
    }
    GameDocument& doc() { return *harness->document; }
    MoveListScrollView& list() { return harness->list; }
    // Built in SetUp, because the harness needs the parsed document in its constructor.
    std::unique_ptr<ListHarness> harness;
};

TEST_F(Calgames, OnlyStructureAndVerdictCountsRebuildTheRows) {
    EXPECT_EQ(list().rebuildCount(), 1);
    // Checks the model at every change it signals and aborts on the first inconsistency, so it has
    // to exist before the steps below.
    QAbstractItemModelTester tester(&list().rows(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    // A copy, so the nodes indexed below stay the same when a move is added later.
    const auto mainLine = doc().mainLine();
    for (const auto& node : mainLine) {
        doc().goTo(node);
        // Each step along the game must scroll its move fully into view without rebuilding the
        // rows.
        ASSERT_TRUE(harness->visible(node->id())) << node->san()->toStdString();
    }
    doc().setComment(QStringLiteral("Une idée"), mainLine[20]);
    doc().setNAG(NAG::good, mainLine[21]);
    for (const char* mode : {"article", "hidden", "compact"})
        harness->settings.setValue(QString::fromLatin1(CommentDisplayMode::storageKey),
                                   QString::fromLatin1(mode));
    // Comments, marks and comment modes change what a row shows but not which rows exist, so the
    // count is still the one from the start.
    EXPECT_EQ(list().rebuildCount(), 1);

    // A new move gets a row from the rebuild and is scrolled to right after it.
    doc().goTo(doc().root());
    const MoveNode::Ptr played = playNewMove(doc(), mainLine[30]);
    EXPECT_EQ(list().rebuildCount(), 2);
    // Being visible is not enough while a scroll is still pending, since that scroll could move
    // the list afterwards.
    ASSERT_TRUE(
        test::waitUntil([&] { return !list().pendingScrollNodeID() && harness->visible(played->id()); }));
}

TEST_F(Calgames, ScrollingReachesNestedMovesTheRootAndFollowsTheVariationMode) {
    // The lowest node shown inside a crossroads that is itself nested.
    const auto& model = list().rows().rowModel();
    MoveNode::Ptr deep;
    for (const auto& node : MoveListRowModel::line(doc().root())) {
        for (const auto& child : node->children())
            for (MoveNode::Ptr n = child; n; n = n->children().empty() ? nullptr : n->children().back()) {
                const QString inner = model.deepRowIDByNodeID.value(n->id());
                // The two ids differ when the move is shown in a crossroads inside another one.
                // Later finds overwrite earlier ones, so the last such move is kept.
                if (!inner.isEmpty() && inner != model.rowIDByNodeID.value(n->id()))
                    deep = n;
            }
    }
    ASSERT_TRUE(deep);
    // Starts from the top, so the list has to do the scrolling itself.
    list().verticalScrollBar()->setValue(0);
    list().scrollToNode(deep->id(), MoveListScrollView::Anchor::none);
    EXPECT_TRUE(harness->visible(deep->id()));

    // The root scrolls to the first row.
    doc().goTo(doc().mainLine().back());
    ASSERT_GT(harness->scroll(), 0);
    const auto firstRowTop = [&] { return list().rowRect(list().rows().row(0).id())->top(); };
    doc().goTo(doc().root());
    EXPECT_EQ(firstRowTop(), 0);

    // A highlight is centred; clearing it scrolls nowhere.
    const auto middle = doc().mainLine()[40];
    list().setHighlightedNode(middle);
    const auto centred = harness->list.nodeRect(middle->id());
    ASSERT_TRUE(centred);
    // Two pixels of tolerance allow for halving and rounding.
    EXPECT_NEAR(centred->center().y(), list().viewport()->height() / 2, 2);
    // Moves away from the centred row, so a scroll caused by clearing the highlight would show.
    list().verticalScrollBar()->setValue(list().verticalScrollBar()->maximum());
    const int before = harness->scroll();
    list().setHighlightedNode(nullptr);
    EXPECT_EQ(harness->scroll(), before);

    // Switching the mode keeps the current move centred, else goes to the top.
    const QString key = QString::fromLatin1(VariationDisplayModeInfo::defaultsKey);
    doc().goTo(doc().mainLine()[50]);
    // The new mode gives a different set of rows, hence the second rebuild. The centring is waited
    // for because it may come after it.
    harness->settings.setValue(key, QStringLiteral("none"));
    EXPECT_EQ(list().rebuildCount(), 2);
    ASSERT_TRUE(test::waitUntil([&] {
        const auto r = list().nodeRect(doc().currentNode()->id());
        return r && std::abs(r->center().y() - list().viewport()->height() / 2) <= 2;
    }));
    harness->settings.setValue(key, QStringLiteral("all"));
    // This move lies in a variation, so the "none" mode leaves it without a row and the list goes
    // to the top. The scroll bar is set halfway first, so that reaching the top is a real change.
    doc().goTo(deep);
    list().verticalScrollBar()->setValue(list().verticalScrollBar()->maximum() / 2);
    harness->settings.setValue(key, QStringLiteral("none"));
    ASSERT_TRUE(test::waitUntil([&] { return firstRowTop() == 0; }));
}

TEST_F(Calgames, AStaleStudyAnalysisStillReachesTheRowsAndANewVerdictCountRebuilds) {
    test::QueuedMainThread mainThread;
    test::ScriptedBatchEngine engine;
    test::TableCache cache;
    StudyAnalysisStore store(engine);
    doc().setStudy(true);
    // Runs an analysis and waits up to 60 seconds for its callback. It returns false on a timeout,
    // which the callers turn into a failure.
    const auto refresh = [&] {
        bool done = false;
        store.run(doc(), std::nullopt, cache, [&] { done = true; });
        return test::waitUntil([&] { return done; }, 60000);
    };
    ASSERT_TRUE(refresh());
    ASSERT_TRUE(store.currentAnalysis(doc()));
    // Attaching a store that already has an analysis rebuilds the rows once.
    list().setStudyAnalysisStore(&store);
    EXPECT_EQ(list().rebuildCount(), 2);
    EXPECT_FALSE(list().rowContext().studyAnalysisIsStale);

    // A new move makes the analysis stale; it still reaches the rows.
    playNewMove(doc(), doc().mainLine()[10]);
    // Taken after the edit, because the new move rebuilds the rows too. The difference measured
    // below then belongs to the second analysis alone.
    const int afterEdit = list().rebuildCount();
    // A copy, so the analysis and its stale flag are read from the same moment.
    const auto context = list().rowContext();
    ASSERT_TRUE(store.staleAnalysis(doc()));
    EXPECT_TRUE(context.studyAnalysis);
    EXPECT_TRUE(context.studyAnalysisIsStale);

    ASSERT_TRUE(refresh());
    EXPECT_FALSE(list().rowContext().studyAnalysisIsStale);
    EXPECT_EQ(list().rebuildCount(), afterEdit + 1);
    // Stops the store while the engine and cache it was given still exist.
    store.shutdown();
}

// Pictures to be looked at, in build/screenshots/.
TEST_F(Calgames, TheListIsDrawnWithItsHeaderCardsAndBanner) {
    const QString dir = QStringLiteral(CORVANE_BINARY_DIR) + QStringLiteral("/screenshots");
    QDir().mkpath(dir);
    list().setOpeningName(QStringLiteral("Sicilienne : variante du gambit de l'aile"));
    doc().goTo(doc().mainLine()[15]);
    // Going to a move may have scrolled the header out of view, so the list returns to the top
    // before the picture.
    list().verticalScrollBar()->setValue(0);
    EXPECT_TRUE(list().grab().save(dir + QStringLiteral("/move-list-calgames.png")));

    doc().addEphemeralLine(sans("Nf3 d6"), doc().mainLine()[1]);
    ASSERT_TRUE(list().bannerRect());
    list().verticalScrollBar()->setValue(0);
    EXPECT_TRUE(list().grab().save(dir + QStringLiteral("/move-list-preview.png")));

    // A second list with its own document, separate from the fixture's game.
    ListHarness deep(studyOf(deepTree), {400, 700});
    deep.list.setOpeningName(QStringLiteral("Partie espagnole"));
    deep.show();
    // 3.d4 lies on the main path of the 1...c5 option, so that option is active while the groups
    // nested in it stay folded.
    deep.document->goTo(nodeAt(*deep.document, {"e4", "c5", "Nf3", "d6", "d4"}));
    EXPECT_TRUE(deep.list.grab().save(dir + QStringLiteral("/move-list-folded.png")));
}

} // namespace
} // namespace corvane
