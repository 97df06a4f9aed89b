// Times the games browser's sidebar with 2,000 folders, 200 tags and 100
// saved views: the first fill of a new sidebar, then one folder's count
// changing. Prints the median of each in milliseconds; the budgets are 50 ms
// and 10 ms.

#include "app/browser/frame/BrowserSidebarView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTreeView>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace corvane;

namespace {

BrowserSidebarInputs inputs() {
    BrowserSidebarInputs in;
    for (int i = 0; i < 2000; ++i)
        in.folders.push_back({QUuid::createUuid(), QStringLiteral("Dossier %1").arg(i), std::nullopt, i * 3});
    for (int i = 0; i < 200; ++i)
        in.tags.push_back(
            {QUuid::createUuid(), QStringLiteral("Tag %1").arg(i), i, TagColors::allCases[i % 10]});
    for (int i = 0; i < 100; ++i)
        in.smartFolders.push_back({QUuid::createUuid(), QStringLiteral("Vue %1").arg(i), i * 7});
    in.rootCount = 321;
    in.onCreateFolder = [] {};
    in.onCreateTag = [] {};
    in.onDropGames = [](const LibraryGameDragPayload&, const std::optional<QUuid>&) {};
    in.onDropGamesToTag = [](const LibraryGameDragPayload&, const QUuid&) {};
    return in;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    const BrowserSidebarInputs base = inputs();
    std::vector<double> fills, changes;
    for (int run = 0; run < 15; ++run) {
        BrowserSidebarView sidebar;
        sidebar.resize(BrowserSidebarView::sidebarWidth, 900);
        sidebar.show();
        QApplication::processEvents();
        QElapsedTimer clock;
        clock.start();
        sidebar.setInputs(base);
        // The rows are laid out and what needs it painted, as the event loop would.
        QApplication::processEvents();
        fills.push_back(clock.nsecsElapsed() / 1e6);

        BrowserSidebarInputs changed = base;
        changed.folders[1000].count += 1;
        clock.restart();
        sidebar.setInputs(std::move(changed));
        QApplication::processEvents();
        changes.push_back(clock.nsecsElapsed() / 1e6);
    }
    std::printf("browser_sidebar first fill (2,000 folders, 200 tags, 100 views): %.2f ms (budget 50)\n",
                median(fills));
    std::printf("browser_sidebar one count change: %.2f ms (budget 10)\n", median(changes));
    return 0;
}
