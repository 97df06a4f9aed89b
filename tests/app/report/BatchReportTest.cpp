/*
 * Checks that a selection of games exports as one PDF: a cover, then each game's own pages, with
 * an outline entry pointing at each part. Hand-built entries test page counts, outline targets and
 * failures, while the end-to-end test goes from PGN text through a stored analysis,
 * CombinedPDFReport::entries and a written file to the text read back from it. That order matters
 * there: analyses must be stored before the entries are gathered. External tools (qpdf, pdfinfo,
 * pdftotext) read the results, so the tests need them installed. Expected texts are French, as the
 * reports are.
 */
#include "ReportSupport.h"

#include "app/browser/CombinedPDFReport.h"
#include "app/report/BatchReport.h"
#include "app/report/ReportError.h"
#include "core/analysisstore/AnalysisCache.h"
#include "core/model/GameDocument.h"
#include "core/openings/ECODatabase.h"
#include "core/pgn/PGNDocumentImporter.h"
#include "core/session/GameSession.h"
#include "support/ScopedDataFolder.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTimeZone>

#include <set>

namespace corvane {
namespace {

using namespace test;

// Builds an analysed game from bare moves without running an engine. Empty moves give an empty
// main line, so the loop adds nothing and the analysis stays empty; the page counts below rely on
// that to get a shorter game.
BatchPDFExporter::Entry entry(const QString& white, const QString& black, const QString& moves) {
    auto document = PGNDocumentImporter::parse(
        QStringLiteral("[White \"%1\"]\n[Black \"%2\"]\n[Result \"1-0\"]\n\n%3 1-0")
            .arg(white, black, moves));
    AnalysisResult analysis;
    const auto& main = document->mainLine();
    for (std::size_t i = 0; i < main.size(); ++i) {
        // Plies count from 1 while the main line is indexed from 0.
        analysis.plyByID.insert(main[i]->id(), int(i) + 1);
        MoveAnnotation a;
        // Index 2 is White's second move: "1. e4 e5 2. Nf3 Nc6" gets its blunder on Nf3, while "1.
        // d4 d5" is too short to have one and ends on the closing page instead.
        a.classification = i == 2 ? MoveClassification::blunder : MoveClassification::good;
        analysis.annotations.insert(main[i]->id(), a);
    }
    return {std::make_shared<GameSession>(document), analysis, chess::Color::white, std::nullopt};
}

// A fixed moment in UTC, so the date line expected of the cover does not depend on the clock or
// time zone of the machine.
const QDateTime exportedAt(QDate(2026, 12, 14), QTime(15, 42), QTimeZone::utc());

TEST(BatchReport, CoverThenEachGameWithAnOutlineToEach) {
    const std::vector<BatchPDFExporter::Entry> entries = {
        entry("W1", "B1", "1. e4 e5 2. Nf3 Nc6"), entry("W2", "B2", ""), entry("W3", "B3", "1. d4 d5")};
    ReportBatchExporter exporter;
    const PDFDocument document = exporter.combinedDocument(entries, exportedAt);
    // The cover, then three pages an analysed game: with a critical page, or
    // the closing one; the game without a move has nothing analysed to close on.
    ASSERT_EQ(document.pageCount(), 1 + 3 + 2 + 3);
    std::vector<std::pair<QString, int>> outline;
    for (const auto& item : document.outline())
        outline.emplace_back(item.title, item.pageIndex);
    // Page indexes count from 0 and each is the sum of what comes before: the cover is 0, game 1
    // starts at 1, game 2 at 1 + 3 = 4, game 3 at 4 + 2 = 6, which leaves 9 pages in all.
    EXPECT_EQ(outline, (std::vector<std::pair<QString, int>>{
                           {"Récapitulatif", 0}, {"W1 vs B1", 1}, {"W2 vs B2", 4}, {"W3 vs B3", 6}}));

    // The same entries now go through the call that returns either bytes or a failure, so the
    // outline is also checked as another program reads it from the file.
    const BatchPDFExporter::Outcome outcome = exporter.buildDocument(entries, exportedAt);
    ASSERT_TRUE(std::holds_alternative<QByteArray>(outcome));
    TempDir dir;
    const QString path = dir.filePath(QStringLiteral("batch.pdf"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(std::get<QByteArray>(outcome));
    // Closing flushes the buffered bytes; qpdf opens the file by its path and could otherwise find
    // it cut short.
    file.close();
    const ToolRun json = runTool(QStringLiteral("qpdf"),
                                 {QStringLiteral("--json"), QStringLiteral("--json-key=outlines"), path});
    ASSERT_TRUE(json.ok) << "qpdf is needed";
    const QJsonArray items =
        QJsonDocument::fromJson(json.out.toUtf8()).object().value(QStringLiteral("outlines")).toArray();
    ASSERT_EQ(items.size(), 4);
    EXPECT_EQ(items[3].toObject().value(QStringLiteral("title")).toString(), QStringLiteral("W3 vs B3"));
    // qpdf counts pages from 1, so index 6 in the outline above reads as 7 here.
    EXPECT_EQ(items[3].toObject().value(QStringLiteral("destpageposfrom1")).toInt(), 7);
    EXPECT_TRUE(runTool(QStringLiteral("pdfinfo"), {path})
                    .out.contains(QRegularExpression(QStringLiteral("Pages:\\s+9\\n"))));
    const auto pages = rasterise(path);
    ASSERT_EQ(pages.size(), 9u);
    pages[0].save(screenshotPath(QStringLiteral("report-batch-cover.png")));
}

TEST(BatchReport, AFailedGameOrAnEmptyBatchGivesNoDocument) {
    int calls = 0;
    // The painter passed in replaces the normal rendering and counts its calls, which makes one
    // chosen page fail while the others are really drawn. It holds calls by reference, so calls
    // has to outlive the exporter.
    ReportBatchExporter failing([&](const ReportPagePainter& page) {
        if (++calls == 5) // the cover, game 1's three pages, then game 2's first
            throw ReportError::renderingFailed(-1);
        return renderReportPage(page);
    });
    const auto outcome = failing.buildDocument(
        {entry("W1", "B1", "1. e4 e5 2. Nf3 Nc6"), entry("W2", "B2", "1. d4"), entry("W3", "B3", "")},
        exportedAt);
    ASSERT_TRUE(std::holds_alternative<BatchPDFExporter::Failure>(outcome));
    // The fifth page of the batch fails, yet the message is expected to say page 1, neither 5 nor
    // the thrown -1. Game 1 was already complete by then, and the outcome still holds a failure
    // and no partial document.
    EXPECT_EQ(std::get<BatchPDFExporter::Failure>(outcome).description,
              QStringLiteral("Impossible de produire la page 1 du rapport."));
    ReportBatchExporter exporter;
    const auto empty = exporter.buildDocument({}, exportedAt);
    ASSERT_TRUE(std::holds_alternative<BatchPDFExporter::Failure>(empty));
    EXPECT_EQ(std::get<BatchPDFExporter::Failure>(empty).description,
              QStringLiteral("Aucune partie à exporter."));
    // One game still has its cover and its summary entry.
    const PDFDocument one = exporter.combinedDocument({entry("W", "B", "1. e4")}, exportedAt);
    EXPECT_EQ(one.outline().front().title, QStringLiteral("Récapitulatif"));
    // The single move is classed as good, so the game takes the closing page and still has three
    // pages after the cover.
    EXPECT_EQ(one.pageCount(), 1 + 3);
}

// Wraps a PGN as a local library game. Names and result are placeholders, so whatever the report
// says about the players and the moves has to come from the PGN itself.
UnifiedGameItem libraryItem(const QString& pgn) {
    return UnifiedGameItem::local(
        LibraryGame(QUuid::createUuid(), std::nullopt, {}, "?", "?", std::nullopt, std::nullopt, std::nullopt,
                    "*", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                    std::nullopt, pgn, QDateTime::currentDateTimeUtc(), std::nullopt));
}

// Stores an analysis of every main-line move, blunders at the given plies.
void storeAnalysis(const QString& pgn, const std::set<int>& blunders = {}) {
    const auto document = PGNDocumentImporter::parse(pgn);
    QHash<QUuid, MoveAnnotation> annotations;
    const auto& main = document->mainLine();
    for (std::size_t i = 0; i < main.size(); ++i) {
        MoveAnnotation a;
        a.classification =
            blunders.contains(int(i) + 1) ? MoveClassification::blunder : MoveClassification::best;
        a.winPercentBefore = 50;
        a.winPercentAfter = 50;
        // The accuracy the test later looks for as "87.0%".
        a.accuracy = 87;
        annotations.insert(main[i]->id(), a);
    }
    // One win percentage more than there are moves: the position before the first move counts too.
    ASSERT_EQ(AnalysisCache::save(annotations, std::vector<double>(main.size() + 1, 50.0), *document),
              std::nullopt);
}

// What a reader finds on each game's pages of a written batch, in the order of the games.
std::vector<QString> gameTexts(const PDFDocument& document, const QString& path) {
    std::vector<QString> texts;
    const auto& outline = document.outline();
    for (std::size_t i = 1; i < outline.size(); ++i) {
        const int first = outline[i].pageIndex + 1;
        const int last = i + 1 < outline.size() ? outline[i + 1].pageIndex : document.pageCount();
        const ToolRun run = runTool(QStringLiteral("pdftotext"),
                                    {QStringLiteral("-f"), QString::number(first), QStringLiteral("-l"),
                                     QString::number(last), path, QStringLiteral("-")});
        EXPECT_TRUE(run.ok) << "pdftotext is needed";
        // The fonts' ligatures ("ﬁ", "ﬀ") read back as their letters.
        texts.push_back(run.out.normalized(QString::NormalizationForm_KC));
    }
    return texts;
}

// A selection with a game never analysed and a game whose Black never moved:
// what the file says, read back as a reader would, claims nothing for them.
TEST(BatchReport, NothingIsClaimedForAGameNeverAnalysedNorForASideThatNeverMoved) {
    TempDir data;
    // In place before the first analysis is stored and until the test ends. Locals are destroyed
    // in reverse order, so the folder setting goes before the directory it names.
    ScopedDataFolder folder(data.path());
    const ECODatabase openings = *ECODatabase::parse("eco\tname\tpgn\nC42\tPetrov's Defense\t1. e4 e5 2. Nf3 "
                                                     "Nf6\nC50\tItalian Game\t1. e4 e5 2. Nf3 Nc6 3. Bc4\n");
    const QString italian = QStringLiteral("[White \"Ana\"]\n[Black \"Bo\"]\n[Result \"*\"]\n\n"
                                           "1. e4 e5 2. Nf3 Nc6 3. Bc4 Nd4 4. Nxe5 Qg5 *");
    const QString petrov = QStringLiteral("[White \"Cyr\"]\n[Black \"Dan\"]\n[Result \"*\"]\n\n"
                                          "1. e4 e5 2. Nf3 Nf6 3. Nxe5 d6 *");
    const QString fromFEN =
        QStringLiteral("[White \"Eve\"]\n[Black \"Fay\"]\n[Result \"*\"]\n"
                       "[SetUp \"1\"]\n[FEN \"4k3/8/8/8/8/8/4P3/4K3 w - - 0 1\"]\n\n1. e4 *");
    // Ply 7 is 4. Nxe5. The Petrov game is deliberately given no stored analysis.
    storeAnalysis(italian, {7});
    storeAnalysis(fromFEN);
    // The account is written "ana" and the PGN says "Ana", so the one "vous" mark expected in game
    // 1 depends on matching them despite the capital.
    const auto entries =
        CombinedPDFReport::entries({libraryItem(italian), libraryItem(petrov), libraryItem(fromFEN)},
                                   &openings, {QStringLiteral("ana")});
    ASSERT_EQ(entries.size(), 3u);
    ReportBatchExporter exporter;
    const PDFDocument document = exporter.combinedDocument(entries, exportedAt);
    TempDir dir;
    const QString path = dir.filePath(QStringLiteral("batch.pdf"));
    ASSERT_TRUE(document.write(path));
    const std::vector<QString> texts = gameTexts(document, path);
    ASSERT_EQ(texts.size(), 3u);

    // Finds "0.0%" or "0.0 %" standing alone; the look-behind keeps figures such as "50.0%" or
    // "100.0%" from matching on their tail. A plain space is enough, because the normalisation in
    // gameTexts also turns no-break spaces into plain ones.
    const QRegularExpression zeroFigure(QStringLiteral("(?<![0-9.])0\\.0 ?%"));
    // Analysed, and played by one of the user's accounts.
    EXPECT_TRUE(texts[0].contains(QStringLiteral("Précision Blancs"))) << texts[0].toStdString();
    EXPECT_TRUE(texts[0].contains(QStringLiteral("87.0%")));
    EXPECT_TRUE(texts[0].contains(QStringLiteral("Italian Game")));
    EXPECT_EQ(texts[0].count(QStringLiteral("· vous")), 1);

    // Never analysed: marked so where its figures would be, and no verdict at all.
    const QString& never = texts[1];
    EXPECT_TRUE(never.contains(QStringLiteral("non analysée"))) << never.toStdString();
    for (const char* claim : {"Précision Blancs", "Précision Noirs", "Aucune erreur significative",
                              "ni gaffe", "hors répertoire", "vous"})
        EXPECT_FALSE(never.contains(QString::fromUtf8(claim))) << claim;
    EXPECT_FALSE(never.contains(zeroFigure));
    EXPECT_TRUE(never.contains(QStringLiteral("Petrov's Defense"))) << "naming the opening takes no analysis";

    // Black never moved: a dash for Black, White's figure, nobody marked as the user.
    const QString& oneMove = texts[2];
    EXPECT_TRUE(oneMove.contains(QStringLiteral("Précision Noirs"))) << oneMove.toStdString();
    EXPECT_TRUE(oneMove.contains(QStringLiteral("—")));
    EXPECT_TRUE(oneMove.contains(QStringLiteral("87.0%")));
    EXPECT_FALSE(oneMove.contains(zeroFigure));
    EXPECT_FALSE(oneMove.contains(QStringLiteral("vous")));
}

TEST(BatchReport, CoverTexts) {
    BatchCoverPage cover;
    cover.exportedAt = exportedAt;
    // Default entries will do, since the texts checked here need only their number.
    cover.entries.resize(1);
    EXPECT_EQ(cover.title(), QStringLiteral("Rapport d'analyse \u2014 1 parties"));
    EXPECT_EQ(cover.exportedLine(), QStringLiteral("Exporté le 14 décembre 2026 à 15:42"));
    cover.entries.resize(200);
    // Checked as a range: 200 games cannot all fit on one cover, but more than 20 must be listed.
    const int shown = cover.rowsShown(ReportPageGeometry::frame);
    EXPECT_GT(shown, 20);
    EXPECT_LT(shown, 200);
}

} // namespace
} // namespace corvane
