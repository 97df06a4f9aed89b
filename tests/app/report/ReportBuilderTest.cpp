/*
 * Checks how a game and its analysis become the pages of a report. shuffle() writes a PGN of a
 * chosen length, analysed() parses it and annotates each main-line move, and the result goes to
 * plan(), which lays the pages out as data, or to buildDocument(), which also passes them to a
 * renderer. Critical positions come after the overview and the move list, and the list refers to
 * them by page number. Displayed piece letters depend on the notation setting, so tests that read
 * them hold a ScopedSettings.
 */
#include "app/report/ReportBuilder.h"
#include "ReportSupport.h"
#include "app/report/PDFPageChrome.h"
#include "app/report/ReportError.h"
#include "app/report/ReportNotation.h"
#include "app/report/ReportPage.h"
#include "app/report/ReportText.h"
#include "core/model/GameDocument.h"
#include "core/model/NotationStyle.h"
#include "core/pgn/PGNDocumentImporter.h"
#include "core/settings/Settings.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <map>

namespace corvane {
namespace {

using C = MoveClassification;
using namespace ReportBuilder;

// The analysis is keyed by the ids of the document's own moves, so the two must travel together.
struct Game {
    std::shared_ptr<GameDocument> document;
    AnalysisResult analysis;
};

// Every main-line move gets its ply; the listed plies an annotation of
// their class, with the engine line given.
Game analysed(const QString& pgn, const std::map<int, C>& classes,
              QStringList line = {"Qh5", "Nf6", "Qxf7#"}) {
    Game g{PGNDocumentImporter::parse(pgn), {}};
    const auto& main = g.document->mainLine();
    for (std::size_t i = 0; i < main.size(); ++i) {
        const int ply = static_cast<int>(i) + 1;
        g.analysis.plyByID.insert(main[i]->id(), ply);
        const auto it = classes.find(ply);
        MoveAnnotation a;
        a.classification = it == classes.end() ? C::good : it->second;
        // These figures are the same for every move, so no order expected below can rest on them.
        a.winPercentBefore = 60;
        a.winPercentAfter = 30;
        a.bestLines = {EngineLine{line, 40, std::nullopt}};
        g.analysis.annotations.insert(main[i]->id(), a);
    }
    return g;
}

// Four plies bring both knights home, so the cycle can repeat for any length and stay legal.
// Numbers are written before White's moves only: i = 120 writes "61. Nf3", which is how 121 plies
// end in a pair without Black.
QString shuffle(int plies) {
    static const char* cycle[] = {"Nf3", "Nf6", "Ng1", "Ng8"};
    QString pgn = QStringLiteral("[White \"W\"]\n[Black \"B\"]\n[Result \"*\"]\n\n");
    for (int i = 0; i < plies; ++i) {
        if (i % 2 == 0)
            pgn += QString::number(i / 2 + 1) + QStringLiteral(". ");
        pgn += QString::fromLatin1(cycle[i % 4]) + u' ';
    }
    return pgn + u'*';
}

// A game of 500 moves: its move-list pages draw three-digit numbers whole on
// the page's picture, "421." with its first digit, inside the content's edge.
TEST(ReportBuilder, ThreeDigitMoveNumbersAreDrawnWhole) {
    const Game g = analysed(shuffle(1000), {});
    std::vector<PDFPage> pages;
    buildDocument(*g.document, g.analysis, chess::Color::white, std::nullopt,
                  [&](const ReportPagePainter& content) {
                      pages.push_back(renderReportPage(content));
                      return pages.back();
                  });
    const double left = PDFPageChrome({}, 1, 1, {}).contentRect(ReportPageGeometry::frame).left();
    const double scale = ReportPageGeometry::scale;
    int found = 0;
    for (const PDFPage& page : pages)
        for (const ReportText::DrawnText& text : page.texts) {
            // 181 is the first pair of the third list page; at 120 pairs a page, 421 is the first
            // of the fifth.
            if (text.text != QStringLiteral("421.") && text.text != QStringLiteral("181."))
                continue;
            ++found;
            EXPECT_GE(text.baseline.x(), left - 0.01) << text.text.toStdString();
            const QFontMetricsF m = ReportText::metrics(text.font);
            const double width = m.horizontalAdvance(text.text);
            const QImage image = pageImage(page);
            // Its ink, from a little left of the content's edge to the number's end.
            const QRect band(int((left - 10) * scale), int((text.baseline.y() - m.ascent()) * scale),
                             int((text.baseline.x() + width - left + 10) * scale), int(m.height() * scale));
            // The same number drawn alone, where nothing cuts it.
            const QImage alone = renderReportImage([&](QPainter& painter, const QRectF&) {
                ReportText::drawLine(painter, {100, 100}, text.text, text.font, Qt::black);
            });
            const int whole = test::inkBox(alone, QRect(0, 0, alone.width(), alone.height())).width();
            // The lone number may fall on another fraction of a pixel, so one pixel of difference
            // is allowed; a lost first digit would cost far more.
            EXPECT_GE(test::inkBox(image, band).width(), whole - 1) << text.text.toStdString();
        }
    // Without this count, a changed number format would skip every text and still pass.
    EXPECT_EQ(found, 2) << "the two numbers are drawn";
}

TEST(ReportBuilder, GameWithoutCriticalMovesEndsWithTheEmptyPage) {
    const Game g = analysed(shuffle(20), {});
    // All moves are classed good, which does not count as critical. The total of 3 is the
    // overview, one list page for the 10 pairs, and the empty page.
    const Plan p = plan(*g.document, g.analysis, chess::Color::white);
    EXPECT_EQ(p.listPages.size(), 1u);
    EXPECT_TRUE(p.criticalPages.empty());
    EXPECT_TRUE(p.hasEmptyCriticalsPage);
    EXPECT_EQ(p.pageTotal(), 3);
    EXPECT_EQ(p.context.result, QStringLiteral("*"));
    EXPECT_EQ(p.overview.result, QStringLiteral("*"));
}

TEST(ReportBuilder, UserMovesFirstWorstFirstAndTheListPointsAtTheirPages) {
    // White: mistake at 3, blunder at 9; Black: inaccuracy at 4, blunder at 6.
    const Game g =
        analysed(shuffle(20), {{3, C::mistake}, {9, C::blunder}, {4, C::inaccuracy}, {6, C::blunder}});
    const Plan p = plan(*g.document, g.analysis, chess::Color::white);
    ASSERT_EQ(p.criticalPages.size(), 2u);
    std::vector<std::int64_t> order;
    for (const auto& page : p.criticalPages)
        for (const auto& d : page.blocks)
            order.push_back(d.ply);
    // The reader's side decides first, then severity: White's blunder at 9 and mistake at 3, then
    // Black's blunder at 6 and inaccuracy at 4.
    EXPECT_EQ(order, (std::vector<std::int64_t>{9, 3, 6, 4}));
    EXPECT_FALSE(p.hasEmptyCriticalsPage);
    EXPECT_EQ(p.pageTotal(), 1 + 1 + 2);
    // The overview ignores whose move it is: both blunders in ply order, then the mistake, then
    // the inaccuracy.
    EXPECT_EQ(p.overview.criticalPlies, (std::vector<int>{6, 9, 3, 4}));
    const auto& pairs = p.listPages[0].pairs;
    // Ply n sits in pair (n - 1) / 2, so ply 9 is in pairs[4]. Overview and list take pages 1 and
    // 2 and a critical page holds two blocks, which puts plies 9 and 3 on page 3, and 6 and 4 on
    // page 4.
    EXPECT_EQ(pairs[4].whiteCriticalPage, 3); // ply 9
    EXPECT_EQ(pairs[1].whiteCriticalPage, 3); // ply 3
    EXPECT_EQ(pairs[2].blackCriticalPage, 4); // ply 6
    EXPECT_EQ(pairs[1].blackCriticalPage, 4); // ply 4
    EXPECT_EQ(pairs[0].whiteCriticalPage, std::nullopt);

    // Read for Black, Black's moves come first.
    const Plan forBlack = plan(*g.document, g.analysis, chess::Color::black);
    EXPECT_EQ(forBlack.criticalPages[0].blocks[0].ply, 6);
    EXPECT_TRUE(forBlack.criticalPages[0].blocks[0].userIsBlack);
    EXPECT_EQ(forBlack.criticalPages[0].blocks[0].whoseMove, QStringLiteral("Noirs"));
    // Three records: two pages, the second holding one.
    const Game three = analysed(shuffle(20), {{3, C::mistake}, {5, C::missed}, {8, C::blunder}});
    EXPECT_EQ(plan(*three.document, three.analysis, chess::Color::white).criticalPages.back().blocks.size(),
              1u);
}

TEST(ReportBuilder, ListPagesFollowThePairCount) {
    // The first page has room for 60 pairs and the second for 120, and a game with no pairs still
    // gets one page. 181 is 60 + 120 + 1, so it needs a third.
    const std::pair<int, int> cases[] = {{0, 1}, {60, 1}, {61, 2}, {180, 2}, {181, 3}};
    for (const auto& [pairs, pages] : cases)
        EXPECT_EQ(moveListPageCount(pairs), pages) << pairs;
    const Game g = analysed(shuffle(121), {}); // 61 pairs, the last White's alone
    const auto pages = plan(*g.document, g.analysis, chess::Color::white).listPages;
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0].pairs.size(), 60u);
    ASSERT_EQ(pages[1].pairs.size(), 1u);
    EXPECT_EQ(pages[1].pairs[0].moveNumber, 61);
    EXPECT_FALSE(pages[1].pairs[0].blackSAN);
    // Numbered within the move list, not within the report, which also counts the overview.
    EXPECT_EQ(pages[1].pageNumber, 2);
    EXPECT_EQ(pages[1].pageTotal, 2);
    EXPECT_FALSE(pages[1].openingMovesSAN);
    EXPECT_EQ(pages[0].openingMovesSAN->size(), 14);
}

TEST(ReportBuilder, GameWithoutMovesAndGameStartingWithBlack) {
    test::ScopedSettings scoped;
    const Game empty = analysed(QStringLiteral("[White \"W\"]\n[Black \"B\"]\n\n*"), {});
    const auto pages = plan(*empty.document, empty.analysis, chess::Color::white).listPages;
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_TRUE(pages[0].pairs.empty());
    // Present but empty, unlike the absent value on a second list page: the first page has its
    // opening list even when there are no moves.
    EXPECT_TRUE(pages[0].openingMovesSAN->isEmpty());
    EXPECT_EQ(pages[0].diagramPosition, chess::Position::standard());

    // Black is to move at move 12. analysed() still counts that move as ply 1, an odd number, yet
    // the pair must leave White's half empty and put Nf6 on Black's side, so side and number have
    // to follow the position.
    const Game black = analysed(
        QStringLiteral("[FEN \"r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R b KQkq - 3 12\"]\n"
                       "[SetUp \"1\"]\n\n12... Nf6 13. Bb5 *"),
        {});
    const auto blackPages = plan(*black.document, black.analysis, chess::Color::white).listPages;
    ASSERT_EQ(blackPages[0].pairs.size(), 2u);
    EXPECT_EQ(blackPages[0].pairs[0].moveNumber, 12);
    EXPECT_FALSE(blackPages[0].pairs[0].whiteSAN);
    EXPECT_EQ(blackPages[0].pairs[0].blackSAN, QStringLiteral("Nf6"));
    EXPECT_EQ(blackPages[0].pairs[1].moveNumber, 13);
    // The SAN fields keep English letters and the displayed line translates them when no notation
    // is set: N becomes C (cavalier) and B becomes F (fou).
    EXPECT_EQ(blackPages[0].openingLineText(), QStringLiteral("12... Cf6 13. Fb5"));
}

TEST(ReportBuilder, EngineLineCutToFiveAndReadBeforeTheMove) {
    test::ScopedSettings scoped;
    const QString pgn = QStringLiteral("1. e4 e5 2. Bc4 Nc6 3. Nf3 *");
    // White can play Qh5 before 3. Nf3 but not after it: the knight on f3 then blocks the diagonal
    // from d1, and Black is to move. The squares checked below can only come from the earlier
    // position.
    const Game three = analysed(pgn, {{5, C::mistake}}, {"Qh5", "Nf6", "Qxf7#"});
    auto record = [](const Game& g) {
        return criticalPositions(*g.document, criticalEntries(g.analysis), chess::Color::white).at(0);
    };
    const CriticalPositionData d = record(three);
    EXPECT_EQ(d.engineLineDisplay, (QStringList{"Dh5", "Cf6", "Dxf7#"}));
    EXPECT_EQ(d.moveNumberText, QStringLiteral("3. Cf3"));
    EXPECT_EQ(d.bestMoveDisplay, QStringLiteral("Dh5"));
    ASSERT_TRUE(d.bestMoveSquares);
    EXPECT_EQ(d.bestMoveSquares->first, *chess::parseSquare("d1"));
    EXPECT_EQ(d.bestMoveSquares->second, *chess::parseSquare("h5"));
    EXPECT_EQ(d.lastMove->second, *chess::parseSquare("f3"));

    Game nine = analysed(pgn, {{5, C::mistake}}, {"d3", "d6", "c3", "c6", "b3", "b6", "a3", "a6", "h3"});
    EXPECT_EQ(record(nine).engineLineDisplay.size(), 5);
    // The lines after the move answer for the opponent: they are not the best move.
    const QUuid id = nine.document->mainLine()[4]->id();
    nine.analysis.annotations[id].enrichedLines =
        std::vector<EngineLine>{EngineLine{{"Nf6"}, 0, std::nullopt}};
    EXPECT_EQ(record(nine).bestMoveDisplay, QStringLiteral("d3"));

    // The game was parsed before this change, so the setting has to be read when the record is
    // made, not when the PGN is.
    Settings::shared().setValue(QString::fromLatin1(NotationStyle::settingsKey), QStringLiteral("english"));
    EXPECT_EQ(record(three).moveNumberText, QStringLiteral("3. Nf3"));
    EXPECT_EQ(ReportNotation::display(QStringLiteral("e8=Q+")), QStringLiteral("e8=Q+"));
    Settings::shared().remove(QString::fromLatin1(NotationStyle::settingsKey));
    EXPECT_EQ(ReportNotation::display(QStringLiteral("e8=Q+")), QStringLiteral("e8=D+"));
}

TEST(ReportBuilder, CriticalMovesOffTheMainLineGetNoPage) {
    Game g = analysed(QStringLiteral("1. e4 e5 (1... c5 2. Nf3) 2. Nf3 *"), {});
    const MoveNode::Ptr side = g.document->mainLine()[0]->children().at(1);
    MoveAnnotation a;
    a.classification = C::blunder;
    g.analysis.plyByID.insert(side->id(), 2);
    g.analysis.annotations.insert(side->id(), a);
    const Plan p = plan(*g.document, g.analysis, chess::Color::white);
    // The variation's blunder 1... c5 shares ply 2 with 1... e5. The overview lists it, but the
    // critical pages take main-line moves only. Since a critical move does exist, the empty page
    // is not added either, leaving overview and list.
    EXPECT_EQ(p.overview.criticalPlies, std::vector<int>{2});
    EXPECT_TRUE(p.criticalPages.empty());
    EXPECT_FALSE(p.hasEmptyCriticalsPage);
    EXPECT_EQ(p.pageTotal(), 2);
}

TEST(ReportBuilder, RenderFailureNamesThePageIndex) {
    const Game g = analysed(shuffle(10), {{3, C::blunder}});
    int calls = 0;
    try {
        buildDocument(*g.document, g.analysis, chess::Color::white, std::nullopt,
                      [&](const ReportPagePainter& page) {
                          // The renderer does not know which page it is drawing and throws -1;
                          // buildDocument() has to put in the zero-based index, which is 1 for the
                          // second call.
                          if (++calls == 2)
                              throw ReportError::renderingFailed(-1);
                          return renderReportPage(page);
                      });
        FAIL() << "no error";
    } catch (const ReportError& e) {
        EXPECT_EQ(e.kind(), ReportError::Kind::renderingFailed);
        EXPECT_EQ(e.pageIndex(), 1);
    }
    // Three pages: the overview, one list page, and one critical page for the single blunder.
    const PDFDocument pdf = buildDocument(*g.document, g.analysis, chess::Color::white);
    EXPECT_EQ(pdf.pageCount(), 3);
}

} // namespace
} // namespace corvane
