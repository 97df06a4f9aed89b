#include "app/browser/BrowserToolbarControls.h"
#include "core/model/GameDocument.h"
#include "core/session/BatchAnalysisQueue.h"

#include <gtest/gtest.h>

namespace corvane {

struct BatchAnalysisQueueTesting {
    static void publish(BatchAnalysisQueue& queue, int pending, int completed, int total) {
        queue.pending_.clear();
        for (int i = 0; i < pending; ++i)
            queue.pending_.push_back(GameDocument::newCasualGame());
        queue.completed_.assign(std::size_t(completed), BatchAnalysisQueue::CompletedEntry{});
        queue.total_ = total;
        emit queue.pendingChanged();
        emit queue.completedChanged();
        emit queue.totalChanged();
    }
};

namespace {

TEST(AnalysisQueueButton, ShowsTheTrayAloneUntilGamesWaitThenTheirProgress) {
    BatchAnalysisQueue queue;
    AnalysisQueueButton button(&queue);
    EXPECT_EQ(button.symbol(), "tray");
    EXPECT_TRUE(button.text().isEmpty());
    BatchAnalysisQueueTesting::publish(queue, 0, 3, 3);
    EXPECT_EQ(button.symbol(), "tray") << "finished games alone show the bare tray";
    EXPECT_TRUE(button.text().isEmpty());
    BatchAnalysisQueueTesting::publish(queue, 4, 1, 5);
    EXPECT_EQ(button.symbol(), "tray.full.fill");
    EXPECT_EQ(button.text(), "1/5");
}

} // namespace
} // namespace corvane
