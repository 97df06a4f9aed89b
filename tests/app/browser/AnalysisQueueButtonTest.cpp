/*
 * Publishes successive states into one BatchAnalysisQueue and reads back the symbol and text of a
 * button built before the first of them, so the button has to follow the queue.
 */
#include "app/browser/BrowserToolbarControls.h"
#include "core/model/GameDocument.h"
#include "core/session/BatchAnalysisQueue.h"
#include "support/BatchQueueTesting.h"

#include <gtest/gtest.h>

namespace corvane {

namespace {

std::vector<std::shared_ptr<GameDocument>> waiting(int count) {
    std::vector<std::shared_ptr<GameDocument>> games;
    for (int i = 0; i < count; ++i)
        games.push_back(GameDocument::newCasualGame());
    return games;
}

TEST(AnalysisQueueButton, ShowsTheTrayAloneUntilGamesWaitThenTheirProgress) {
    BatchAnalysisQueue queue;
    AnalysisQueueButton button(&queue);
    EXPECT_EQ(button.symbol(), "tray");
    EXPECT_TRUE(button.text().isEmpty());
    // With 3 of 3 done and nobody waiting, the text stays empty instead of reading "3/3".
    BatchAnalysisQueueTesting::publish(queue, waiting(0), 3, 3, 0);
    EXPECT_EQ(button.symbol(), "tray") << "finished games alone show the bare tray";
    EXPECT_TRUE(button.text().isEmpty());
    // One done plus four waiting makes the five in "1/5".
    BatchAnalysisQueueTesting::publish(queue, waiting(4), 1, 5, 0);
    EXPECT_EQ(button.symbol(), "tray.full.fill");
    EXPECT_EQ(button.text(), "1/5");
}

} // namespace
} // namespace corvane
