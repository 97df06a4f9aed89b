#include "ReportSupport.h"

#include "app/report/BatchReport.h"
#include "app/report/ReportError.h"
#include "core/model/GameDocument.h"
#include "core/pgn/PGNDocumentImporter.h"
#include "core/session/GameSession.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTimeZone>

namespace corvane {
namespace {

using namespace test;

BatchPDFExporter::Entry entry(const QString& white, const QString& black, const QString& moves) {
    auto document = PGNDocumentImporter::parse(
        QStringLiteral("[White \"%1\"]\n[Black \"%2\"]\n[Result \"1-0\"]\n\n%3 1-0")
            .arg(white, black, moves));
    AnalysisResult analysis;
    const auto& main = document->mainLine();
    for (std::size_t i = 0; i < main.size(); ++i) {
        analysis.plyByID.insert(main[i]->id(), int(i) + 1);
        MoveAnnotation a;
        a.classification = i == 2 ? MoveClassification::blunder : MoveClassification::good;
        analysis.annotations.insert(main[i]->id(), a);
    }
    return {std::make_shared<GameSession>(document), analysis, chess::Color::white};
}

const QDateTime exportedAt(QDate(2026, 12, 14), QTime(15, 42), QTimeZone::utc());

TEST(BatchReport, CoverThenEachGameWithAnOutlineToEach) {
    const std::vector<BatchPDFExporter::Entry> entries = {
        entry("W1", "B1", "1. e4 e5 2. Nf3 Nc6"), entry("W2", "B2", ""), entry("W3", "B3", "1. d4 d5")};
    ReportBatchExporter exporter;
    const PDFDocument document = exporter.combinedDocument(entries, exportedAt);
    // The cover, then three pages a game: with a critical page, or the closing one.
    ASSERT_EQ(document.pageCount(), 1 + 3 + 3 + 3);
    std::vector<std::pair<QString, int>> outline;
    for (const auto& item : document.outline())
        outline.emplace_back(item.title, item.pageIndex);
    EXPECT_EQ(outline, (std::vector<std::pair<QString, int>>{
                           {"Récapitulatif", 0}, {"W1 vs B1", 1}, {"W2 vs B2", 4}, {"W3 vs B3", 7}}));

    const BatchPDFExporter::Outcome outcome = exporter.buildDocument(entries, exportedAt);
    ASSERT_TRUE(std::holds_alternative<QByteArray>(outcome));
    TempDir dir;
    const QString path = dir.filePath(QStringLiteral("batch.pdf"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(std::get<QByteArray>(outcome));
    file.close();
    const ToolRun json = runTool(QStringLiteral("qpdf"),
                                 {QStringLiteral("--json"), QStringLiteral("--json-key=outlines"), path});
    ASSERT_TRUE(json.ok) << "qpdf is needed";
    const QJsonArray items =
        QJsonDocument::fromJson(json.out.toUtf8()).object().value(QStringLiteral("outlines")).toArray();
    ASSERT_EQ(items.size(), 4);
    EXPECT_EQ(items[3].toObject().value(QStringLiteral("title")).toString(), QStringLiteral("W3 vs B3"));
    EXPECT_EQ(items[3].toObject().value(QStringLiteral("destpageposfrom1")).toInt(), 8);
    EXPECT_TRUE(runTool(QStringLiteral("pdfinfo"), {path})
                    .out.contains(QRegularExpression(QStringLiteral("Pages:\\s+10\\n"))));
    const auto pages = rasterise(path);
    ASSERT_EQ(pages.size(), 10u);
    pages[0].save(screenshotPath(QStringLiteral("report-batch-cover.png")));
}

TEST(BatchReport, AFailedGameOrAnEmptyBatchGivesNoDocument) {
    int calls = 0;
    ReportBatchExporter failing([&](const ReportPagePainter& page) {
        if (++calls == 5) // the cover, game 1's three pages, then game 2's first
            throw ReportError::renderingFailed(-1);
        return renderReportPage(page);
    });
    const auto outcome = failing.buildDocument(
        {entry("W1", "B1", "1. e4 e5 2. Nf3 Nc6"), entry("W2", "B2", "1. d4"), entry("W3", "B3", "")},
        exportedAt);
    ASSERT_TRUE(std::holds_alternative<BatchPDFExporter::Failure>(outcome));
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
    EXPECT_EQ(one.pageCount(), 1 + 3);
}

TEST(BatchReport, CoverTexts) {
    BatchCoverPage cover;
    cover.exportedAt = exportedAt;
    cover.entries.resize(1);
    EXPECT_EQ(cover.title(), QStringLiteral("Rapport d'analyse \u2014 1 parties"));
    EXPECT_EQ(cover.exportedLine(), QStringLiteral("Exporté le 14 décembre 2026 à 15:42"));
    cover.entries.resize(200);
    const int shown = cover.rowsShown(ReportPageGeometry::frame);
    EXPECT_GT(shown, 20);
    EXPECT_LT(shown, 200);
}

} // namespace
} // namespace corvane
