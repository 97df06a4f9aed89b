/*
 * Gathers the facts of one analysed game into a Plan, then draws that plan page by page into a
 * PDFDocument. plan() picks the critical entries from the analysis, joins them to main-line nodes,
 * and builds the move list, whose page references depend on the order of those critical records.
 * buildDocument() wraps each content painter in page chrome and hands it to the renderer. Plies
 * tie the pieces together: the analysis maps node ids to plies, and classes and page references
 * are looked up by ply.
 */
#include "app/report/ReportBuilder.h"

#include "app/report/ReportError.h"
#include "app/report/ReportNotation.h"
#include "chess/San.h"
#include "core/model/GameDocument.h"

#include <QHash>

#include <algorithm>
#include <map>

namespace corvane::ReportBuilder {

namespace {

// Position in the critical order: blunder gives 0, inaccuracy 3. A class outside the list gives 4,
// but criticalEntries() drops those before it sorts.
int rank(MoveClassification c) {
    const auto& order = ReportNotation::criticalClassificationOrder;
    return static_cast<int>(std::find(order.begin(), order.end(), c) - order.begin());
}

// An absent tag gives nullopt, while a tag that is present but empty still gives a string.
std::optional<QString> otherTag(const GameTags& tags, const char* name) {
    const auto it = tags.other.constFind(QString::fromLatin1(name));
    return it == tags.other.constEnd() ? std::nullopt : std::optional<QString>(*it);
}

// The moved side: the opposite of the side to move after the move.
chess::Color mover(const MoveNode& node) {
    return chess::opposite(node.sideToMove());
}

} // namespace

QString resultText(GameResult r) {
    switch (r) {
    case GameResult::whiteWins:
        return QStringLiteral("1-0");
    case GameResult::blackWins:
        return QStringLiteral("0-1");
    case GameResult::draw:
        return QStringLiteral("1/2-1/2");
    case GameResult::ongoing:
        break;
    }
    return QStringLiteral("*");
}

std::vector<CriticalEntry> criticalEntries(const AnalysisResult& analysis) {
    std::vector<CriticalEntry> out;
    for (auto it = analysis.annotations.constBegin(); it != analysis.annotations.constEnd(); ++it) {
        const auto ply = analysis.plyByID.constFind(it.key());
        // Without a ply an entry could be neither ordered nor linked to a page, so it is dropped
        // like the non-critical ones.
        if (ply == analysis.plyByID.constEnd() || !ReportNotation::isCritical(it->classification))
            continue;
        out.push_back({*ply, it.key(), *it});
    }
    // Ply breaks ties within a class: mistakes at plies 9 and 5 and a blunder at ply 30 come out
    // as 30, 5, 9.
    std::sort(out.begin(), out.end(), [](const CriticalEntry& a, const CriticalEntry& b) {
        const int ra = rank(a.annotation.classification), rb = rank(b.annotation.classification);
        return ra != rb ? ra < rb : a.ply < b.ply;
    });
    return out;
}

// Joins entries to main-line nodes by id. The incoming order is kept inside each of the two
// groups, and the final order decides which page a critical lands on.
std::vector<CriticalPositionData> criticalPositions(const GameDocument& document,
                                                    const std::vector<CriticalEntry>& entries,
                                                    chess::Color userColor) {
    QHash<QUuid, MoveNode::Ptr> byID;
    for (const MoveNode::Ptr& node : document.mainLine())
        byID.insert(node->id(), node);
    std::vector<CriticalPositionData> user, others;
    for (const CriticalEntry& entry : entries) {
        const MoveNode::Ptr node = byID.value(entry.nodeID);
        const MoveNode::Ptr parent = node ? node->parent() : nullptr;
        const auto move = node ? node->move() : std::nullopt;
        // An entry off the main line finds no node, and a node without parent or move has no
        // position before it or no squares to mark. Such entries are skipped, so the result can be
        // shorter than the input.
        if (!node || !parent || !move)
            continue;
        const chess::Color side = mover(*node);
        CriticalPositionData d;
        d.ply = entry.ply;
        d.moveNumberText = QString::number(node->moveNumber()) +
                           (side == chess::Color::white ? QStringLiteral(". ") : QStringLiteral("... ")) +
                           ReportNotation::display(node->san().value_or(QString()));
        d.classification = entry.annotation.classification;
        d.positionBefore = parent->position();
        d.lastMove = {{move->from, move->to}};
        d.winPercentBefore = entry.annotation.winPercentBefore;
        d.winPercentAfter = entry.annotation.winPercentAfter;
        // The lines found before the move: the enriched ones belong to the
        // position after it and would answer for the opponent.
        const auto& lines = entry.annotation.bestLines;
        if (!lines.empty() && !lines.front().moves.isEmpty()) {
            const QString first = lines.front().moves.front();
            d.bestMoveDisplay = ReportNotation::display(first);
            // Parsing takes the stored SAN, not the localized text, and the position where the
            // engine line starts. If it fails, the text stays and only the squares are left unset.
            if (const auto best = chess::parseSan(d.positionBefore, first.toStdString()))
                d.bestMoveSquares = {{best->from, best->to}};
            for (const QString& san : lines.front().moves.mid(0, engineLineMoves))
                d.engineLineDisplay << ReportNotation::display(san);
        }
        d.whoseMove = side == chess::Color::white ? QStringLiteral("Blancs") : QStringLiteral("Noirs");
        d.isUserMove = side == userColor;
        d.userIsBlack = userColor == chess::Color::black;
        d.coachNote = node->comment();
        (d.isUserMove ? user : others).push_back(std::move(d));
    }
    // The grouping outranks the class: a user's inaccuracy comes before an opponent's blunder.
    user.insert(user.end(), std::make_move_iterator(others.begin()), std::make_move_iterator(others.end()));
    return user;
}

namespace {

// The main line walked two plies a line, with each half's ply.
struct Half {
    // Borrowed from the document, which must outlive it. Null marks an empty half, whose ply of 0
    // means nothing.
    const MoveNode* node = nullptr;
    std::int64_t ply = 0;
};
struct Line {
    Half white;
    Half black;
};

// Pairs by who moved, not by index parity. Five plies starting with White give (1,2), (3,4),
// (5,-); starting with Black they give (-,1), (2,3), (4,5). moveListPages() relies on getting the
// same sequence here as movePairs() did.
std::vector<Line> lines(const GameDocument& document, const AnalysisResult& analysis) {
    const auto& main = document.mainLine();
    const bool useIndexes = analysis.plyByID.isEmpty();
    // With an empty ply map the whole line uses 1-based indexes. Otherwise a node missing from the
    // map takes the fallback: its index plus one, or, for Black's half of a full pair, White's ply
    // plus one.
    auto plyOf = [&](std::size_t j, std::int64_t fallback) -> std::int64_t {
        if (useIndexes)
            return static_cast<std::int64_t>(j) + 1;
        const auto it = analysis.plyByID.constFind(main[j]->id());
        return it == analysis.plyByID.constEnd() ? fallback : *it;
    };
    std::vector<Line> out;
    std::size_t j = 0;
    while (j < main.size()) {
        const MoveNode& node = *main[j];
        if (mover(node) == chess::Color::black) {
            out.push_back({{}, {&node, plyOf(j, static_cast<std::int64_t>(j) + 1)}});
            j += 1;
            continue;
        }
        Line line{{&node, plyOf(j, static_cast<std::int64_t>(j) + 1)}, {}};
        if (j + 1 < main.size())
            line.black = {main[j + 1].get(), plyOf(j + 1, line.white.ply + 1)};
        out.push_back(line);
        j += 2;
    }
    return out;
}

} // namespace

std::vector<MoveListPair> movePairs(const GameDocument& document, const AnalysisResult& analysis) {
    std::map<std::int64_t, MoveClassification> classes;
    for (const MoveNode::Ptr& node : document.mainLine()) {
        const auto ply = analysis.plyByID.constFind(node->id());
        const auto annotation = analysis.annotations.constFind(node->id());
        if (ply != analysis.plyByID.constEnd() && annotation != analysis.annotations.constEnd())
            classes[*ply] = annotation->classification;
    }
    auto classOf = [&](std::int64_t ply) -> std::optional<MoveClassification> {
        const auto it = classes.find(ply);
        return it == classes.end() ? std::nullopt : std::optional(it->second);
    };
    // Numbering and classes follow the document's own plies; with no
    // analysis plies at all, the line's indexes stand in.
    std::vector<MoveListPair> out;
    for (const Line& line : lines(document, analysis)) {
        MoveListPair pair;
        // lines() fills at least one half, so this is not null; Black's node supplies the number
        // when the line opens with Black's move.
        const MoveNode* first = line.white.node ? line.white.node : line.black.node;
        pair.moveNumber = static_cast<int>(first->moveNumber());
        if (line.white.node) {
            pair.whiteSAN = line.white.node->san();
            pair.whiteClassification = classOf(line.white.ply);
        }
        if (line.black.node) {
            pair.blackSAN = line.black.node->san();
            pair.blackClassification = classOf(line.black.ply);
        }
        out.push_back(pair);
    }
    return out;
}

std::pair<QStringList, chess::Position> openingExcerpt(const GameDocument& document, int plies) {
    const auto& main = document.mainLine();
    // The clamp to 0 must come before the cast, or a negative limit would become a huge unsigned
    // count. A game of 9 plies with a limit of 14 gives nine moves.
    const std::size_t n = std::min(main.size(), static_cast<std::size_t>(std::max(plies, 0)));
    if (n == 0)
        return {{}, document.root()->position()};
    QStringList sans;
    // A move without SAN adds an empty string, so the list keeps one entry per ply.
    for (std::size_t i = 0; i < n; ++i)
        sans << main[i]->san().value_or(QString());
    return {sans, main[n - 1]->position()};
}

// The remainder after the first page is rounded up: 60 pairs give 1 page, 61 and 180 give 2, 181
// gives 3. No pairs still give one page.
int moveListPageCount(int pairCount) {
    if (pairCount <= pairsOnFirstListPage)
        return 1;
    const int rest = pairCount - pairsOnFirstListPage;
    return 1 + (rest + pairsOnLaterListPages - 1) / pairsOnLaterListPages;
}

std::vector<OpeningPage> moveListPages(const GameDocument& document, const AnalysisResult& analysis,
                                       const std::vector<CriticalPositionData>& orderedCriticals,
                                       bool userIsBlack) {
    std::vector<MoveListPair> pairs = movePairs(document, analysis);
    const int pageCount = moveListPageCount(static_cast<int>(pairs.size()));
    // Report pages count from 1: the overview, the list pages, then the criticals. With pageCount
    // 2, indexes 0 and 1 fall on page 4 and index 2 on 1 + 2 + 2 / 2 + 1 = 5. A change to the page
    // order in Plan::contents() must be matched here.
    std::map<std::int64_t, int> criticalPage;
    for (std::size_t i = 0; i < orderedCriticals.size(); ++i)
        criticalPage[orderedCriticals[i].ply] = 1 + pageCount + static_cast<int>(i) / criticalsPerPage + 1;
    auto pageOf = [&](const Half& half) -> std::optional<int> {
        const auto it = criticalPage.find(half.ply);
        return half.node && it != criticalPage.end() ? std::optional(it->second) : std::nullopt;
    };
    const std::vector<Line> walked = lines(document, analysis);
    // Both sequences come from lines() over the same input, so an index names the same pair in
    // each.
    for (std::size_t i = 0; i < pairs.size() && i < walked.size(); ++i) {
        pairs[i].whiteCriticalPage = pageOf(walked[i].white);
        pairs[i].blackCriticalPage = pageOf(walked[i].black);
    }

    const auto [sans, position] = openingExcerpt(document, openingExcerptPlies);
    const chess::Position root = document.root()->position();
    const DocumentPly::Origin origin(root.sideToMove(), root.fullmoveNumber());
    std::vector<OpeningPage> pages;
    std::size_t next = 0;
    for (int p = 0; p < pageCount; ++p) {
        // The cap keeps the iterators in range on the last page: 200 pairs are split into 60, 120
        // and 20.
        const std::size_t take =
            std::min(pairs.size() - next,
                     static_cast<std::size_t>(p == 0 ? pairsOnFirstListPage : pairsOnLaterListPages));
        OpeningPage page;
        page.eco = analysis.openingECO;
        page.diagramPosition = position;
        page.pairs.assign(pairs.begin() + static_cast<std::ptrdiff_t>(next),
                          pairs.begin() + static_cast<std::ptrdiff_t>(next + take));
        next += take;
        // Counts within the move list only, unlike the whole-report numbers in criticalPage.
        page.pageNumber = p + 1;
        page.pageTotal = pageCount;
        page.isFirstPage = p == 0;
        page.userIsBlack = userIsBlack;
        page.origin = origin;
        if (p == 0)
            page.openingMovesSAN = sans;
        pages.push_back(std::move(page));
    }
    return pages;
}

// The painters point into this Plan, so it must stay in place, with its page vectors unchanged,
// until the last one has run. Their number must agree with pageTotal().
std::vector<ReportPagePainter> Plan::contents() const {
    std::vector<ReportPagePainter> out;
    out.push_back([this](QPainter& p, const QRectF& r) { overview.paint(p, r); });
    for (const OpeningPage& page : listPages)
        out.push_back([&page](QPainter& p, const QRectF& r) { page.paint(p, r); });
    for (const CriticalPositionPage& page : criticalPages)
        out.push_back([&page](QPainter& p, const QRectF& r) { page.paint(p, r); });
    if (hasEmptyCriticalsPage)
        out.push_back([](QPainter& p, const QRectF& r) { EmptyCriticalsPage{}.paint(p, r); });
    return out;
}

Plan plan(const GameDocument& document, const AnalysisResult& analysis, chess::Color userColor,
          std::optional<chess::Color> userSide) {
    Plan out;
    const GameTags& tags = document.tags();
    const QString result = resultText(tags.result);
    out.context = {tags.white, tags.black, result, tags.date, tags.event};
    const bool userIsBlack = userColor == chess::Color::black;

    const std::vector<CriticalEntry> entries = criticalEntries(analysis);
    // Built before the list pages, which turn this order into page references; the critical pages
    // below are cut from the same order.
    const std::vector<CriticalPositionData> criticals = criticalPositions(document, entries, userColor);
    out.listPages = moveListPages(document, analysis, criticals, userIsBlack);
    // Five criticals give the slices [0,2), [2,4) and [4,5).
    for (std::size_t i = 0; i < criticals.size(); i += criticalsPerPage)
        out.criticalPages.push_back(CriticalPositionPage{
            {criticals.begin() + static_cast<std::ptrdiff_t>(i),
             criticals.begin() +
                 static_cast<std::ptrdiff_t>(std::min(i + criticalsPerPage, criticals.size()))}});
    // Only an analysis can find a game free of errors.
    const bool analysed = !analysis.annotations.isEmpty();
    out.hasEmptyCriticalsPage = entries.empty() && analysed;

    OverviewPage& o = out.overview;
    o.whiteName = tags.white;
    o.blackName = tags.black;
    o.whiteElo = otherTag(tags, "WhiteElo");
    o.blackElo = otherTag(tags, "BlackElo");
    o.result = result;
    o.gameDate = tags.date;
    o.event = tags.event;
    if (analysis.openingECO) {
        o.openingName = analysis.openingECO->name;
        o.openingCode = analysis.openingECO->code;
    }
    o.analysed = analysed;
    // A side without moves keeps the field's default instead of taking over the analysis value.
    if (analysis.hasMoves(chess::Color::white))
        o.whiteAccuracy = analysis.whiteAccuracy;
    if (analysis.hasMoves(chess::Color::black))
        o.blackAccuracy = analysis.blackAccuracy;
    o.whiteCounts = analysis.whiteCounts;
    o.blackCounts = analysis.blackCounts;
    o.evalHistory = analysis.evalHistory;
    for (const CriticalEntry& e : entries)
        o.criticalPlies.push_back(static_cast<int>(e.ply));
    o.userSide = userSide;
    return out;
}

PDFDocument buildDocument(const GameDocument& document, const AnalysisResult& analysis,
                          chess::Color userColor, std::optional<chess::Color> userSide,
                          const PageRenderer& render) {
    // Held for the whole loop because the painters from contents() point into it.
    const Plan report = plan(document, analysis, userColor, userSide);
    const int total = report.pageTotal();
    PDFDocument pdf;
    int index = 0;
    for (const ReportPagePainter& content : report.contents()) {
        // The chrome numbers pages from 1, while insertPage() and the error count from 0.
        const PDFPageChrome chrome(report.context, index + 1, total, content);
        try {
            pdf.insertPage(render([&](QPainter& p, const QRectF& r) { chrome.paint(p, r); }), index);
        } catch (const ReportError& error) {
            // The default renderer cannot tell which page it draws and reports -1, so the error is
            // raised again with the index. Other kinds pass through unchanged.
            if (error.kind() == ReportError::Kind::renderingFailed)
                throw ReportError::renderingFailed(index);
            throw;
        }
        ++index;
    }
    return pdf;
}

} // namespace corvane::ReportBuilder
