/*
 * Checks what a row of the move list gets from its context: the mark for a costly move, the
 * verdict at the end of a line, and the context menu. Verdicts are looked up by node id in an
 * optional study analysis, so the tests cover a missing analysis, a missing entry and a present
 * one. The menu tests flatten the entries into titles to compare the layout, then read the actions
 * attached to them.
 */
#include "core/session/MoveListRowContext.h"

#include "AnalysisTestSupport.h"
#include "core/model/GameDocument.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

using Action = MoveListView::ContextAction;

// The evaluation is optional because the loss mark depends only on the loss and the side; the
// line-end test is the one that supplies it.
StudyMoveVerdict moveVerdict(const QUuid& id, double loss, bool studySide, EvalPOV eval = {}) {
    StudyMoveVerdict v;
    v.loss = loss;
    v.nodeID = id;
    v.isStudySide = studySide;
    v.evalForStudyColor = eval;
    return v;
}

TEST(MoveListRowContext, LossMarkOnlyForCostlyStudySideMoves) {
    auto document = test::gameWithMoves({"e4", "e5"});
    const MoveNode& e4 = *document->mainLine()[0];
    MoveListRowContext context;
    EXPECT_FALSE(context.lossMarkVerdict(e4)) << "no study analysis";

    struct Case {
        double loss;
        bool studySide;
        bool marked;
    };
    // The threshold of 8 is inclusive: 7.99 gives no mark and 8.0 does. A loss of 40 gives none
    // when the move isn't the study side's.
    for (const Case c : {Case{7.99, true, false}, Case{8.0, true, true}, Case{40, false, false}}) {
        SCOPED_TRACE(c.loss);
        // A new analysis for each case, so a verdict from the previous one can't remain.
        context.studyAnalysis = StudyTreeAnalysis{};
        context.studyAnalysis->moveVerdicts.insert(e4.id(), moveVerdict(e4.id(), c.loss, c.studySide));
        const auto verdict = context.lossMarkVerdict(e4);
        ASSERT_EQ(verdict.has_value(), c.marked);
        if (c.marked) {
            EXPECT_EQ(verdict->loss, c.loss);
        }
    }
    // Here the analysis exists but is empty, unlike the first check, where there is none.
    context.studyAnalysis = StudyTreeAnalysis{};
    EXPECT_FALSE(context.lossMarkVerdict(e4)) << "no verdict for the node";
}

TEST(MoveListRowContext, LineEndPrefersTheLineVerdict) {
    auto document = test::gameWithMoves({"e4", "e5", "Nf3"});
    const auto& line = document->mainLine();
    MoveListRowContext context;
    EXPECT_FALSE(context.lineEndVerdict(line)) << "no study analysis";

    // The last move gets both a line verdict of 35 and a move verdict of 400, so the result shows
    // which one wins. The second move has only a move verdict of -120, and the first has neither.
    StudyTreeAnalysis analysis;
    StudyLineVerdict leaf;
    leaf.leafID = line[2]->id();
    leaf.finalEval = EvalPOV{35, std::nullopt};
    leaf.outcome = StudyLineOutcome::equal;
    analysis.lineVerdicts.insert(leaf.leafID, leaf);
    analysis.moveVerdicts.insert(line[2]->id(),
                                 moveVerdict(line[2]->id(), 0, true, EvalPOV{400, std::nullopt}));
    analysis.moveVerdicts.insert(line[1]->id(),
                                 moveVerdict(line[1]->id(), 0, false, EvalPOV{-120, std::nullopt}));
    context.studyAnalysis = analysis;

    EXPECT_FALSE(context.lineEndVerdict({})) << "an empty line";
    const auto complete = context.lineEndVerdict(line);
    ASSERT_TRUE(complete);
    EXPECT_EQ(complete->evaluation, (EvalPOV{35, std::nullopt}));
    EXPECT_EQ(complete->outcome, StudyLineOutcome::equal);
    EXPECT_TRUE(complete->isComplete);

    // Ending at e5, the line has no verdict of its own. The move's -120 is used instead, the
    // outcome is derived from it, and the result is marked incomplete.
    const auto partial = context.lineEndVerdict({line[0], line[1]});
    ASSERT_TRUE(partial);
    EXPECT_EQ(partial->evaluation, (EvalPOV{-120, std::nullopt}));
    EXPECT_EQ(partial->outcome, StudyLineOutcome::worse) << "computed from the move's evaluation";
    EXPECT_FALSE(partial->isComplete);

    EXPECT_FALSE(context.lineEndVerdict({line[0]})) << "no verdict at all";
}

TEST(MoveListRowContext, SetNAGIsOneCaseWithItsPayload) {
    // The kind alone doesn't tell setting a glyph from clearing it; the payload does, and equality
    // has to include it.
    EXPECT_EQ(Action::settingNAG(NAG::blunder).kind, Action::settingNAG(std::nullopt).kind);
    EXPECT_NE(Action::settingNAG(NAG::blunder), Action::settingNAG(std::nullopt));
    EXPECT_NE(Action::settingNAG(NAG::blunder), Action::settingNAG(NAG::good));
    EXPECT_EQ((Action{Action::deleteNode, std::nullopt}), (Action{Action::deleteNode, std::nullopt}));
}

// The menu as titles, "—" for a separator and "[…]" around a submenu's items.
QStringList titles(const std::vector<MoveMenuEntry>& entries) {
    QStringList out;
    for (const MoveMenuEntry& e : entries) {
        switch (e.kind) {
        case MoveMenuEntry::separator:
            out << QStringLiteral("—");
            break;
        case MoveMenuEntry::item:
            out << e.title;
            break;
        case MoveMenuEntry::submenu:
            out << e.title + QStringLiteral(" [") + titles(e.children).join(QStringLiteral(" | ")) +
                       QStringLiteral("]");
            break;
        }
    }
    return out;
}

// The backslash in the fourth glyph keeps two question marks and a parenthesis from being read as
// a trigraph. The closing bracket comes last so that a test can cut it off and append more items.
const QString glyphs = QStringLiteral(
    "Annotation [Bon coup (!) | Erreur (?) | Brillant (!!) | Gaffe (?\?) | Intéressant (!?) | Douteux (?!)]");

class MoveMenu : public ::testing::Test {
  protected:
    // The body runs after the members below are initialised, so the document and the view model
    // exist by then. The node maps are built before the variation is added, which leaves it
    // unknown to the view model: it is the move that can't be deepened.
    MoveMenu() {
        vm.rebuildNodeMaps(*document);
        context.document = document.get();
        context.analysisVM = &vm;
        variation = document->addMove(chess::Move(50, 34), document->mainLine()[0]);
    }

    std::shared_ptr<test::ScriptedCoordinator> engine = std::make_shared<test::ScriptedCoordinator>();
    AnalysisViewModel vm{engine};
    std::unique_ptr<GameDocument> document = test::gameWithMoves({"e4", "e5", "Nf3"});
    MoveNode::Ptr variation;
    // Holds plain pointers to the document and the view model; declared last, it is destroyed
    // before them.
    MoveListRowContext context;
};

TEST_F(MoveMenu, ItemsFollowTheNode) {
    const MoveNode& e5 = *document->mainLine()[1];
    ASSERT_TRUE(vm.canDeepen(e5));
    // The two separators in a row surround the promotion group, which is empty for a move of the
    // main line.
    EXPECT_EQ(titles(moveContextMenu(context, e5)),
              (QStringList{"Approfondir ce coup (profondeur 20)", "—", "Supprimer le coup et la suite", "—",
                           "—", "Ajouter un commentaire…", glyphs, "—", "Définir comme aperçu de l'étude"}));

    // Not analysed: no deepening and no leading separator.
    ASSERT_FALSE(vm.canDeepen(*variation));
    EXPECT_EQ(titles(moveContextMenu(context, *variation)),
              (QStringList{"Supprimer le coup et la suite", "Supprimer la variante", "—",
                           "Promouvoir en ligne principale", "Promouvoir", "—", "Ajouter un commentaire…",
                           glyphs, "—", "Définir comme aperçu de l'étude"}));

    variation->setComment(QString());
    variation->setNag(NAG::dubious);
    variation->setEphemeral(true);
    const QStringList menu = titles(moveContextMenu(context, *variation));
    // The first six entries, from the deletions to the separator after the promotions, are the
    // same as above and are skipped. Cutting the bracket off the glyph list makes room for the
    // entry that removes the glyph, which appears only once one is set.
    EXPECT_EQ(menu.mid(6), (QStringList{"Modifier le commentaire…", "Supprimer le commentaire",
                                        glyphs.chopped(1) + " | — | Retirer l'annotation]", "—",
                                        "Garder la variante", "—", "Définir comme aperçu de l'étude"}));

    // The glyph submenu comes last for the root, so the study preview entry is not offered there.
    EXPECT_EQ(titles(moveContextMenu(context, *document->root())).last(), glyphs) << "the root has no parent";
}

TEST_F(MoveMenu, ItemsSendTheirAction) {
    const auto menu = moveContextMenu(context, *variation);
    std::vector<Action> actions;
    std::vector<Action> glyphActions;
    for (const MoveMenuEntry& e : menu) {
        if (e.kind == MoveMenuEntry::item)
            actions.push_back(e.action);
        if (e.kind == MoveMenuEntry::submenu)
            for (const MoveMenuEntry& g : e.children)
                glyphActions.push_back(g.action);
    }
    // Items are gathered in menu order, so this comparison also fixes the order of the actions.
    EXPECT_EQ(actions, (std::vector<Action>{{Action::deleteNode, std::nullopt},
                                            {Action::deleteVariation, std::nullopt},
                                            {Action::promoteToMainLine, std::nullopt},
                                            {Action::promote, std::nullopt},
                                            {Action::editComment, std::nullopt},
                                            {Action::setAsStudyPreview, std::nullopt}}));
    ASSERT_EQ(glyphActions.size(), 6u);
    // Index 3 is the fourth glyph in the submenu, matching its title in the list above.
    EXPECT_EQ(glyphActions[3], Action::settingNAG(NAG::blunder)) << "Gaffe (?\?)";

    variation->setNag(NAG::blunder);
    variation->setComment(QStringLiteral("x"));
    variation->setEphemeral(true);
    // Rebuilding now takes in the variation, which was added after the maps were first built.
    vm.rebuildNodeMaps(*document);
    const auto full = moveContextMenu(context, *variation);
    // The glyph submenu is the only one expected, so the first match is the right one; the result
    // is dereferenced and therefore needs the menu to contain it.
    const auto& submenu = *std::find_if(
        full.begin(), full.end(), [](const MoveMenuEntry& e) { return e.kind == MoveMenuEntry::submenu; });
    EXPECT_EQ(submenu.children.back().action, Action::settingNAG(std::nullopt)) << "Retirer l'annotation";
    // Only the presence of the two extra actions matters here, so the kinds are searched without
    // regard to order.
    std::vector<Action::Kind> kinds;
    for (const MoveMenuEntry& e : full)
        if (e.kind == MoveMenuEntry::item)
            kinds.push_back(e.action.kind);
    EXPECT_NE(std::find(kinds.begin(), kinds.end(), Action::deleteComment), kinds.end());
    EXPECT_NE(std::find(kinds.begin(), kinds.end(), Action::keepEphemeral), kinds.end());
}

} // namespace
} // namespace corvane
