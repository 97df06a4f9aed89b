// The report of one analysed 60-move game, and a batch of 50 such games
// (about 250 pages): wall time and peak memory, on the UI thread as the
// application builds them.
#include "app/report/BatchReport.h"
#include "app/report/ReportBuilder.h"
#include "app/report/ReportPage.h"
#include "core/model/GameDocument.h"
#include "core/pgn/PGNDocumentImporter.h"
#include "core/session/GameSession.h"
#include "support/BenchFixtures.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>

#include <cstdio>
#include <sys/resource.h>

using namespace corvane;

namespace {

// Builds reports from made-up analysed games and times three things in turn: one report built and
// then written, two ways of keeping its pages, and a batch of 50. analysedGame supplies the
// entries for all of them, and pngPage is handed to buildDocument as its page function for the
// comparison. The single timer is restarted before each measured step, so a new step needs its own
// restart. Peak memory is read last and covers the whole process, not the batch alone.
BatchPDFExporter::Entry analysedGame(int seed) {
    // Both knights go out and come back, so the position repeats after four plies and the moves
    // stay legal at any length.
    static const char* cycle[] = {"Nf3", "Nf6", "Ng1", "Ng8"};
    QString pgn =
        QStringLiteral("[White \"Blancs %1\"]\n[Black \"Noirs %1\"]\n[Event \"Bench\"]\n\n").arg(seed);
    // 120 plies make 60 moves. The number is written before White's moves only: i = 0 gives "1. "
    // and i = 118 gives "60. ".
    for (int i = 0; i < 120; ++i)
        pgn += (i % 2 == 0 ? QString::number(i / 2 + 1) + QStringLiteral(". ") : QString()) +
               QString::fromLatin1(cycle[i % 4]) + u' ';
    auto document = PGNDocumentImporter::parse(pgn + u'*');
    AnalysisResult analysis;
    const auto& main = document->mainLine();
    for (std::size_t i = 0; i < main.size(); ++i) {
        MoveAnnotation a;
        // Over 120 plies this makes blunders at i = 5, 42, 79 and 116, and mistakes at 7, 30, 53,
        // 76 and 99. The other plies are good.
        a.classification = i % 37 == 5   ? MoveClassification::blunder
                           : i % 23 == 7 ? MoveClassification::mistake
                                         : MoveClassification::good;
        a.winPercentBefore = 55;
        a.winPercentAfter = 30;
        a.bestLines = {EngineLine{{"e4", "e5", "d4"}, 30, std::nullopt}};
        analysis.annotations.insert(main[i]->id(), a);
        // Plies count from 1 while i counts from 0, and both maps use the node's id as their key.
        analysis.plyByID.insert(main[i]->id(), int(i) + 1);
        // The values stay between 30 and 69: i = 0 gives 30, i = 1 gives 43 and i = 4 gives 42,
        // since 52 % 40 is 12.
        analysis.evalHistory.push_back(50 + (int(i) * 13 % 40) - 20);
    }
    return {std::make_shared<GameSession>(document), analysis, chess::Color::white};
}

// The pages' former keeping, PNG, timed beside the current one; the bytes
// are dropped, so such a document is for timing only, never written.
PDFPage pngPage(const ReportPagePainter& painter) {
    // The function takes the painter, not an image, so its time includes the rendering as well as
    // the PNG encoding.
    const QImage image = renderReportImage(painter);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return {};
}

double peakMB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Linux gives ru_maxrss in KiB, so 204800 becomes 200. It is a high-water mark and does not
    // fall when memory is freed.
    return usage.ru_maxrss / 1024.0;
}

} // namespace

int main(int argc, char** argv) {
    // Must be set before QApplication is constructed, which is when Qt picks its platform plugin.
    // No display is then needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const BatchPDFExporter::Entry one = analysedGame(0);
    ReportBuilder::buildDocument(one.session->document(), one.analysis, chess::Color::white); // warm
    QElapsedTimer timer;
    timer.start();
    const PDFDocument report =
        ReportBuilder::buildDocument(one.session->document(), one.analysis, chess::Color::white);
    const double single = timer.nsecsElapsed() / 1e6;
    timer.restart();
    const QByteArray bytes = report.dataRepresentation();
    std::printf("one 60-move game: %d pages built in %.0f ms, written in %.0f ms (%.1f MB)\n",
                report.pageCount(), single, timer.nsecsElapsed() / 1e6, bytes.size() / 1e6);

    // The former and the current keeping taken in turn, under the same load.
    std::vector<double> buildBefore, buildNow, writeNow;
    for (int round = 0; round < 5; ++round) {
        timer.restart();
        // The returned document is a temporary, so its destruction falls inside this timing,
        // whereas pdf below lives until the end of the round.
        ReportBuilder::buildDocument(one.session->document(), one.analysis, chess::Color::white, std::nullopt,
                                     pngPage);
        buildBefore.push_back(timer.nsecsElapsed() / 1e6);
        timer.restart();
        const PDFDocument pdf =
            ReportBuilder::buildDocument(one.session->document(), one.analysis, chess::Color::white);
        buildNow.push_back(timer.nsecsElapsed() / 1e6);
        timer.restart();
        pdf.dataRepresentation();
        writeNow.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::printf("one 60-move game, median of 5 in turn: built in %.0f ms with PNG pages, %.0f ms with "
                "deflated pixel runs, written in %.0f ms\n",
                bench::median(buildBefore), bench::median(buildNow), bench::median(writeNow));

    std::vector<BatchPDFExporter::Entry> batch;
    for (int i = 0; i < 50; ++i)
        batch.push_back(analysedGame(i));
    ReportBatchExporter exporter;
    // Restarted once the 50 entries exist, so parsing the games is not counted in the batch time.
    timer.restart();
    const auto outcome = exporter.buildDocument(batch, QDateTime::currentDateTime());
    const double seconds = timer.nsecsElapsed() / 1e9;
    // A result other than bytes is reported as -1, which prints as -0.0 MB instead of throwing
    // from std::get.
    const qsizetype size =
        std::holds_alternative<QByteArray>(outcome) ? std::get<QByteArray>(outcome).size() : -1;
    std::printf("50 games: %.1f s, %.1f MB of PDF, peak resident %.0f MB\n", seconds, size / 1e6, peakMB());
    QFile load(QStringLiteral("/proc/loadavg"));
    if (load.open(QIODevice::ReadOnly))
        std::printf("load average at the end: %s", load.readAll().constData());
    return 0;
}
