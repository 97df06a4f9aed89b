// Cost of one overview page of a report, drawn in its frame and compressed
// as the document keeps it, and the memory of a 250-page document.
#include "app/report/OverviewPage.h"
#include "app/report/PDFDocument.h"
#include "app/report/PDFPageChrome.h"
#include "app/report/ReportPage.h"
#include "support/BenchFixtures.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>

#include <cstdio>
#include <ctime>
#include <functional>

using namespace corvane;

namespace {

// Draws one filled-in overview page again and again to find what a page costs, first as a whole,
// then split into rendering, encoding and decoding. The page is wrapped in its chrome and then in
// a painter that the render functions call, so the same drawing feeds each measurement. Afterwards
// 250 rendered pages are put into one document, to see how far the resident memory grows and how
// long writing takes. The memory part depends on order: the starting figure is read before the
// document is filled.
OverviewPage overview() {
    OverviewPage page;
    page.whiteName = QStringLiteral("Carlsen, Magnus");
    page.blackName = QStringLiteral("Nepomniachtchi, Ian");
    page.whiteElo = QStringLiteral("2855");
    page.blackElo = QStringLiteral("2782");
    page.result = QStringLiteral("1-0");
    page.gameDate = QStringLiteral("2021.12.03");
    page.event = QStringLiteral("Championnat du monde");
    page.openingName = QStringLiteral("Partie espagnole");
    page.openingCode = QStringLiteral("C67");
    page.whiteAccuracy = 91.4;
    page.blackAccuracy = 63.2;
    page.whiteCounts = {{MoveClassification::best, 18}, {MoveClassification::good, 4}};
    page.blackCounts = {{MoveClassification::best, 12}, {MoveClassification::blunder, 1}};
    // The curve moves in steps of 6 between 20 and 80: i = 0 gives 20, and i = 1 gives 44, since
    // 37 % 11 is 4.
    for (int i = 0; i < 120; ++i)
        page.evalHistory.push_back(50 + 30 * ((i * 37) % 11 - 5) / 5.0);
    page.criticalPlies = {8, 40, 77};
    return page;
}

// Counts the processor time of all the process's threads and leaves out waiting, so it can be
// lower than the wall time, or higher if several threads work at once.
double cpuMs() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// Returns -1 when the file can't be opened or has no VmRSS line. From "VmRSS: 51200 kB" the tag is
// cut off and the first word, 51200, is converted.
long residentKiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

// The pages' former keeping, PNG, measured beside the current one.
QByteArray pngPage(const QImage& image) {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

double cpuMsOf(const std::function<void()>& work) {
    const double start = cpuMs();
    work();
    return cpuMs() - start;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const OverviewPage page = overview();
    // The lambda holds page by reference, and framed below holds chrome the same way, so both
    // objects must outlive each render.
    const PDFPageChrome chrome({page.whiteName, page.blackName, page.result, page.gameDate, page.event}, 1, 5,
                               [&](QPainter& p, const QRectF& r) { page.paint(p, r); });
    const ReportPagePainter framed = [&](QPainter& p, const QRectF& r) { chrome.paint(p, r); };

    renderReportPage(framed); // fonts and the logo warm
    std::vector<double> wall, cpu;
    for (int i = 0; i < 30; ++i) {
        QElapsedTimer timer;
        timer.start();
        // The CPU span opens after the wall clock starts and closes before it is read, so it lies
        // inside the wall span.
        const double c0 = cpuMs();
        renderReportPage(framed);
        cpu.push_back(cpuMs() - c0);
        wall.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::printf("overview page, render + compress: median %.1f ms (CPU %.1f ms) over 30 pages\n",
                bench::median(wall), bench::median(cpu));

    // Where the time goes, the former and the current keeping taken in turn.
    std::vector<double> render, encodeBefore, encodeNow, decodeBefore, decodeNow;
    qint64 sizeBefore = 0, sizeNow = 0;
    for (int i = 0; i < 30; ++i) {
        // The image and both encodings are declared outside the lambdas, so each step can use the
        // result of the one before, and both encoders get the same pixels.
        QImage image;
        render.push_back(cpuMsOf([&] { image = renderReportImage(framed); }));
        QByteArray before;
        PDFPage now;
        encodeBefore.push_back(cpuMsOf([&] { before = pngPage(image); }));
        encodeNow.push_back(cpuMsOf([&] { now = compressPage(image); }));
        decodeBefore.push_back(cpuMsOf([&] { QImage::fromData(before, "PNG"); }));
        decodeNow.push_back(cpuMsOf([&] { pageImage(now); }));
        // Overwritten in each round, so the sizes printed are those of the last one. The division
        // by 1000 there drops the remainder: 123456 bytes show as 123 KB.
        sizeBefore = before.size();
        sizeNow = now.bytes.size();
    }
    std::printf("  CPU time: render alone: median %.1f ms\n", bench::median(render));
    std::printf("  compress: PNG %.1f ms (%lld KB), deflated pixel runs %.1f ms (%lld KB)\n",
                bench::median(encodeBefore), sizeBefore / 1000, bench::median(encodeNow), sizeNow / 1000);
    std::printf("  read back for writing: PNG %.1f ms, deflated pixel runs %.1f ms\n",
                bench::median(decodeBefore), bench::median(decodeNow));

    // Memory the allocator still holds from the loops above is already in this figure, so the
    // growth can come out smaller than the page bytes.
    const long before = residentKiB();
    PDFDocument document;
    qint64 bytes = 0;
    for (int i = 0; i < 250; ++i) {
        PDFPage p = renderReportPage(framed);
        // The size has to be read before the page is moved into the document.
        bytes += p.bytes.size();
        // The index equals the number of pages already inserted, so each page goes to the end.
        document.insertPage(std::move(p), i);
    }
    // Page bytes are divided by 1e6 and the resident set by 1024 from KiB, so the two MB figures
    // differ slightly in unit.
    std::printf("250 pages held: %.1f MB of page bytes, resident set grew by %.1f MB (now %.1f MB)\n",
                bytes / 1e6, (residentKiB() - before) / 1024.0, residentKiB() / 1024.0);
    QElapsedTimer timer;
    timer.start();
    const QByteArray pdf = document.dataRepresentation();
    std::printf("writing the 250 pages: %.0f ms, %.1f MB of PDF\n", timer.nsecsElapsed() / 1e6,
                pdf.size() / 1e6);
    std::printf("load average at the end: ");
    // The label is already printed, and the newline comes from the file's own content.
    QFile load(QStringLiteral("/proc/loadavg"));
    if (load.open(QIODevice::ReadOnly))
        std::printf("%s", load.readAll().constData());
    return 0;
}
