#pragma once

#include "app/report/CriticalPositionPage.h"
#include "app/report/OpeningPage.h"
#include "app/report/OverviewPage.h"
#include "app/report/PDFDocument.h"
#include "app/report/PDFPageChrome.h"
#include "chess/Piece.h"
#include "core/analysisstore/AnalysisResult.h"
#include "core/model/GameTags.h"
#include "core/model/MoveAnnotation.h"

#include <QStringList>
#include <QUuid>

#include <functional>
#include <utility>
#include <vector>

namespace corvane {

class GameDocument;

// Turns one analysed game into its report: the overview, the move list over
// as many pages as it needs, the critical moves two to a page (or a closing
// page when there are none). Holds nothing between calls.
namespace ReportBuilder {

inline constexpr int openingExcerptPlies = 14;
inline constexpr int pairsOnFirstListPage = 60;
inline constexpr int pairsOnLaterListPages = 120;
inline constexpr int criticalsPerPage = 2;
inline constexpr int engineLineMoves = 5;

struct CriticalEntry {
    std::int64_t ply = 0;
    QUuid nodeID;
    MoveAnnotation annotation;
};

// "1-0", "0-1", "1/2-1/2" or "*".
QString resultText(GameResult result);

// Every critical move, worst class first, then by ply.
std::vector<CriticalEntry> criticalEntries(const AnalysisResult& analysis);
// One record per entry on the main line; the user's moves first.
std::vector<CriticalPositionData> criticalPositions(const GameDocument& document,
                                                    const std::vector<CriticalEntry>& entries,
                                                    chess::Color userColor);
std::vector<MoveListPair> movePairs(const GameDocument& document, const AnalysisResult& analysis);
// The first moves' English SAN and the position after them.
std::pair<QStringList, chess::Position> openingExcerpt(const GameDocument& document, int plies);
int moveListPageCount(int pairCount);
std::vector<OpeningPage> moveListPages(const GameDocument& document, const AnalysisResult& analysis,
                                       const std::vector<CriticalPositionData>& orderedCriticals,
                                       bool userIsBlack);

// Everything a report shows, before any page is drawn.
struct Plan {
    PDFReportContext context;
    OverviewPage overview;
    std::vector<OpeningPage> listPages;
    std::vector<CriticalPositionPage> criticalPages;
    bool hasEmptyCriticalsPage = false;

    int pageTotal() const {
        return 1 + static_cast<int>(listPages.size()) + static_cast<int>(criticalPages.size()) +
               (hasEmptyCriticalsPage ? 1 : 0);
    }
    // Each page's content, in document order.
    std::vector<ReportPagePainter> contents() const;
};
// `userColor` is the side the report is written for; `userSide` the side that
// is one of the user's accounts, if any.
Plan plan(const GameDocument& document, const AnalysisResult& analysis, chess::Color userColor,
          std::optional<chess::Color> userSide = std::nullopt);

using PageRenderer = std::function<PDFPage(const ReportPagePainter&)>;
// Throws ReportError::renderingFailed with the index of the page that failed.
PDFDocument buildDocument(const GameDocument& document, const AnalysisResult& analysis,
                          chess::Color userColor, std::optional<chess::Color> userSide = std::nullopt,
                          const PageRenderer& render = renderReportPage);

} // namespace ReportBuilder

} // namespace corvane
