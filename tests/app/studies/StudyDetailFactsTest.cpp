/*
 * Checks the functions that turn a study's main-line preview, metadata and drill summary into the
 * texts and states of the detail pane and the summary strip. They are called directly on hand-made
 * values, without a store or a window. The same drill accuracy feeds both the pane's success row
 * and the strip's mean, and the tests hold the two to the same rounding.
 */
#include "app/studies/StudyDetailFacts.h"

#include <QLocale>

#include <gtest/gtest.h>

namespace corvane {
namespace {

using Model = MyStudiesBrowserModel;
using namespace studydetail;

// Builds a preview whose values reveal their index: move n is labelled "m" followed by n and goes
// from square n-1 to n+7, so the sixth is "m6" with squares 5 and 13. There is one position more
// than there are moves, since the start counts too.
Model::MainLinePreview lineOf(int plies, bool truncated = false) {
    Model::MainLinePreview line;
    for (int i = 0; i < plies; ++i) {
        line.labels << QStringLiteral("m%1").arg(i + 1);
        line.moveSquares.append({i, i + 8});
    }
    line.positions.resize(std::size_t(plies + 1));
    line.isTruncated = truncated;
    return line;
}

TEST(StudyDetailFactsTest, CurrentPlyHighlightAndNavigation) {
    struct Case {
        int plies;
        std::optional<int> previewPly;
        int ply;
        std::optional<std::pair<int, int>> highlight;
        bool back, forward;
        QString text;
    };
    // Without a chosen ply the preview stands at the tenth, or at the end of a shorter line: 10 of
    // 30, 6 of 6. A chosen 0 differs from no choice: it is the start, with no move to mark and no
    // way back. The mark for ply n is the pair at index n-1.
    const Case cases[] = {
        {6, {}, 6, std::pair{5, 13}, true, false, "m6"},
        {30, {}, 10, std::pair{9, 17}, true, true, "m10"},
        {30, 0, 0, std::nullopt, false, true, "Départ"},
        {30, 1, 1, std::pair{0, 8}, true, true, "m1"},
        {30, 30, 30, std::pair{29, 37}, true, false, "m30"},
    };
    for (const Case& c : cases) {
        const std::optional<Model::MainLinePreview> line = lineOf(c.plies);
        EXPECT_EQ(currentPly(line, c.previewPly), c.ply) << c.plies;
        EXPECT_EQ(lastMoveHighlight(line, c.previewPly), c.highlight) << c.plies;
        const Navigation nav = navigation(*line, c.ply);
        EXPECT_EQ(nav.canGoBack, c.back) << c.plies;
        EXPECT_EQ(nav.canGoForward, c.forward) << c.plies;
        EXPECT_EQ(nav.plyText, c.text) << c.plies;
    }
    EXPECT_EQ(lastMoveHighlight(std::nullopt, 3), std::nullopt);
    Model::MainLinePreview short_ = lineOf(4);
    short_.moveSquares.removeLast();
    EXPECT_EQ(lastMoveHighlight(short_, 4), std::nullopt) << "too few squares: no mark";
    EXPECT_EQ(navigation(lineOf(80, true), 10).endTooltip, "Fin de l'aperçu (la ligne continue au-delà)");
    EXPECT_EQ(navigation(lineOf(80, false), 10).endTooltip, "Dernier coup de la ligne principale");
}

TEST(StudyDetailFactsTest, RowValues) {
    // The month name in the expected date comes from the default locale, which is put back at the
    // end so later tests do not inherit it.
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    const StudyEntry study(QUuid::createUuid(), "Najdorf", "/x/Najdorf.pgn",
                           QDateTime(QDate(2026, 12, 14), QTime(12, 0)), std::nullopt, {}, std::nullopt);
    Model::StudyMetadata computed;
    computed.mainLineCount = 12;
    computed.variationCount = 3;
    computed.computedAt = QDateTime::currentDateTimeUtc();

    // Counts not computed yet show an ellipsis, whereas a missing folder or a success rate without
    // drills shows a dash.
    const Rows pending = rows(study, {}, {}, std::nullopt);
    EXPECT_EQ(pending.moves, "…");
    EXPECT_EQ(pending.variations, "…");
    EXPECT_EQ(pending.folder, "—");
    EXPECT_EQ(pending.drills, "0");
    EXPECT_EQ(pending.success, "—");
    EXPECT_EQ(pending.modified, "14 déc. 2026");

    const Rows filled = rows(study, computed, {3, 2.0 / 3.0}, QString("A / B"));
    EXPECT_EQ(filled.moves, "12");
    EXPECT_EQ(filled.variations, "3");
    EXPECT_EQ(filled.folder, "A / B");
    EXPECT_EQ(filled.drills, "3");
    // 2/3 is 66.67%, and the value is cut, not rounded to 67.
    EXPECT_EQ(filled.success, "66%");
    QLocale::setDefault(QLocale::c());
}

// One drill session has one accuracy: the study's figures read the whole
// percent its summary showed, 93 for 29 right of 31 (93.5), 58 for 29 of 50.
TEST(StudyDetailFactsTest, ADrillSessionReadsTheAccuracyItsSummaryShowed) {
    struct Case {
        int right, asked;
        const char* shown;
    };
    // 29 of 50 is the delicate case: in double arithmetic 0.58 * 100 falls just below 58, so
    // cutting it directly would read 57%.
    for (const Case& c : {Case{29, 31, "93%"}, Case{29, 50, "58%"}, Case{2, 3, "66%"}}) {
        const Model::DrillSummary drills{c.asked, double(c.right) / double(c.asked)};
        StudyEntry study(QUuid::createUuid(), "s", "/s.pgn", {}, std::nullopt, {}, std::nullopt);
        EXPECT_EQ(rows(study, {}, drills, std::nullopt).success, c.shown) << c.right << "/" << c.asked;
        const QList<SummaryCell> cells = summaryCells({study}, 0, [&](const QUuid&) { return drills; });
        ASSERT_EQ(cells.size(), 4);
        EXPECT_EQ(cells[3], (SummaryCell{c.shown, "maîtrise moyenne"})) << c.right << "/" << c.asked;
    }
}

TEST(StudyDetailFactsTest, SummaryMeansOverDrilledStudiesOnly) {
    // The first studies receive the given summaries. The others get a default one from the lookup,
    // which counts as not drilled.
    const auto cellsFor = [](int undrilled, QList<Model::DrillSummary> drilled, qsizetype folders) {
        QList<StudyEntry> studies;
        QHash<QUuid, Model::DrillSummary> summaries;
        for (int i = 0; i < undrilled + drilled.size(); ++i) {
            StudyEntry study(QUuid::createUuid(), "s", "/s.pgn", {}, std::nullopt, {}, std::nullopt);
            if (i < drilled.size())
                summaries.insert(study.id, drilled[i]);
            studies << study;
        }
        return summaryCells(studies, folders, [&](const QUuid& id) { return summaries.value(id); });
    };
    // Without a drilled study there is no mean to show, and the fourth cell is left out.
    EXPECT_EQ(cellsFor(0, {}, 0),
              (QList<SummaryCell>{{"0", "études"}, {"0", "dossiers"}, {"0", "drills cumulés"}}));
    // The mean is taken per study, (50 + 100) / 2 = 75%. Neither the ten undrilled studies nor the
    // larger number of drills in the second one shifts it.
    EXPECT_EQ(
        cellsFor(10, {{2, 0.5}, {4, 1.0}}, 3),
        (QList<SummaryCell>{
            {"12", "études"}, {"3", "dossiers"}, {"6", "drills cumulés"}, {"75%", "maîtrise moyenne"}}));
    // Thousands set apart as French writes them.
    const QList<SummaryCell> many = cellsFor(20000, {}, 1500);
    ASSERT_EQ(many.size(), 3);
    // U+202F is the narrow no-break space. This test sets no French default locale, so the
    // grouping must not rely on one.
    EXPECT_EQ(many[0].value, QStringLiteral("20\u202F000"));
    EXPECT_EQ(many[1].value, QStringLiteral("1\u202F500"));
}

} // namespace
} // namespace corvane
