// Opens "Toutes les parties" in the pack composer on 100,000 games (in 50
// folders, a tag on one game in five) in an offscreen window of 940 × 680,
// then scrolls the list to its end by flicks of thirty rows. Prints the
// first paint (budget 100 ms) and the frames of the scroll (budget: none over
// 16 ms), in ms; and the first paint of "Toutes les études" on 10,000 studies.

#include "app/look/AppStyle.h"
#include "app/packs/PackComposerSheet.h"
#include "support/BenchFixtures.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QListView>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimeZone>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace corvane;

namespace {

constexpr int gameCount = 100'000;
constexpr int studyCount = 10'000;

PackComposerInputs inputs(const QList<QUuid>& tagIDs) {
    static const QStringList names{"Marie", "Paul", "Chloé", "Denis", "Inès",
                                   "Hugo",  "Léa",  "Lucas", "Emma",  "Noé"};
    PackComposerInputs in;
    std::vector<QUuid> folders;
    for (int i = 0; i < 50; ++i) {
        folders.push_back(QUuid::createUuid());
        in.folderNames.insert(folders.back(), QStringLiteral("Tournoi %1").arg(i));
    }
    for (int i = 0; i < studyCount; ++i) {
        in.studies.push_back(StudyEntry(QUuid::createUuid(), QStringLiteral("Défense Française %1").arg(i),
                                        QStringLiteral("/tmp/etude.pgn"), QDateTime(),
                                        folders[size_t(i % 50)], {}, chess::Color::white));
        // Half the studies have a summary, so rows of two heights mix.
        if (i % 2)
            in.studyMetas.insert(in.studies.back().id, {20, 3, {"e4", "e6", "d4", "d5"}});
    }
    const QDateTime start(QDate(2015, 1, 1), QTime(12, 0), QTimeZone::utc());
    in.games.reserve(gameCount);
    for (int i = 0; i < gameCount; ++i) {
        QSet<QUuid> tags;
        if (i % 5 == 0)
            tags.insert(tagIDs[i % tagIDs.size()]);
        in.games << LibraryGame(
            QUuid::createUuid(), folders[size_t(i % 50)], tags, names[i % 10] + QString::number(i % 997),
            names[(i / 10) % 10] + QString::number(i % 991), 1500 + i % 900, 1500 + (i * 7) % 900,
            std::nullopt, i % 3 == 0 ? "1-0" : (i % 3 == 1 ? "0-1" : "1/2-1/2"),
            start.addSecs(qint64(i) * 3600), QStringLiteral("C84"), QStringLiteral("Partie espagnole"),
            std::nullopt, std::nullopt, QStringLiteral("lichess"), std::nullopt, QString(), start,
            std::nullopt);
    }
    return in;
}

void report(const char* what, std::vector<double> values, double budget) {
    std::sort(values.begin(), values.end());
    const auto over = std::count_if(values.begin(), values.end(), [&](double ms) { return ms > budget; });
    std::printf("%-14s median %6.2f ms  99th %6.2f ms  worst %6.2f ms  over %.0f ms: %td of %zu\n", what,
                bench::median(values), values[values.size() * 99 / 100], values.back(), budget, over,
                values.size());
}

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.filePath("data").toUtf8());
    qputenv("XDG_CONFIG_HOME", home.filePath("config").toUtf8());
    QApplication app(argc, argv);
    AppStyle::install();
    bench::postToEventLoop();

    QHash<QUuid, Tag> tagTable;
    QList<QUuid> tagIDs;
    for (int i = 0; i < 12; ++i) {
        const Tag tag{QUuid::createUuid(), QStringLiteral("Tag %1").arg(i), QStringLiteral("blue"), {}};
        tagTable.insert(tag.id, tag);
        tagIDs << tag.id;
    }

    PackComposerSheet sheet(inputs(tagIDs), tagTable, {}, {});
    sheet.resize(940, 680);
    sheet.show();
    QApplication::processEvents();
    QListView* list = sheet.itemList();

    // The tab's click to the painted list, with every game of the library.
    std::vector<double> opens;
    for (int run = 0; run < 5; ++run) {
        sheet.setNature(PackComposerNature::studies);
        list->viewport()->repaint();
        QElapsedTimer clock;
        clock.start();
        sheet.setNature(PackComposerNature::games);
        list->viewport()->repaint();
        opens.push_back(clock.nsecsElapsed() / 1e6);
    }
    std::printf("%d rows shown\n", list->model()->rowCount());
    report("first paint", opens, 100);

    // The same for "Toutes les études" on 10,000 studies, whose rows differ in height.
    std::vector<double> studyOpens;
    for (int run = 0; run < 5; ++run) {
        QElapsedTimer clock;
        clock.start();
        sheet.setNature(PackComposerNature::studies);
        list->viewport()->repaint();
        studyOpens.push_back(clock.nsecsElapsed() / 1e6);
        sheet.setNature(PackComposerNature::games);
        list->viewport()->repaint();
    }
    report("studies paint", studyOpens, 100);

    // Flicks of thirty rows, from the top to the end of the list: each frame paints fresh rows.
    QScrollBar* bar = list->verticalScrollBar();
    const int step = 30 * list->sizeHintForRow(0);
    std::vector<double> frames;
    const double cpuBefore = bench::processCpuMs();
    bar->setValue(0);
    while (bar->value() < bar->maximum()) {
        QElapsedTimer clock;
        clock.start();
        bar->setValue(bar->value() + step);
        list->viewport()->repaint();
        frames.push_back(clock.nsecsElapsed() / 1e6);
    }
    report("scroll frame", frames, 16);
    // A frame over budget while the process used little CPU waited for the machine, not for the list.
    std::printf("CPU per scroll frame: %.2f ms\n",
                (bench::processCpuMs() - cpuBefore) / double(frames.size()));
    QElapsedTimer clock;
    clock.start();
    bar->setValue(0);
    list->viewport()->repaint();
    std::printf("jump back to the top: %.2f ms\n", clock.nsecsElapsed() / 1e6);
    return 0;
}
