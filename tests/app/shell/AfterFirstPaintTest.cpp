#include "app/shell/AfterFirstPaint.h"
#include "support/TestSupport.h"

#include <QEvent>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace corvane {
namespace {

// Counts the paints a widget has received.
struct PaintCount : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        paints += event->type() == QEvent::Paint;
        return false;
    }
};

// The work waits for the first window's paint and runs once, after it; work
// added later runs at once.
TEST(AfterFirstPaint, RunsOnceAfterTheFirstWindowHasPainted) {
    AfterFirstPaint later(std::chrono::hours(1));
    QWidget window;
    window.resize(200, 100);
    PaintCount count;
    window.installEventFilter(&count);
    int runs = 0;
    int paintsWhenRun = -1;
    later.add([&] {
        ++runs;
        paintsWhenRun = count.paints;
    });
    QCoreApplication::processEvents();
    EXPECT_EQ(runs, 0) << "no window has painted yet";

    window.show();
    ASSERT_TRUE(test::waitUntil([&] { return runs > 0; }));
    EXPECT_GE(paintsWhenRun, 1);
    window.update();
    ASSERT_TRUE(test::waitUntil([&] { return count.paints > paintsWhenRun; }));
    EXPECT_EQ(runs, 1);
    bool ranAtOnce = false;
    later.add([&] { ranAtOnce = true; });
    EXPECT_TRUE(ranAtOnce);
}

// Without any window painted (a start-up with nothing to show), the work is
// not held for ever.
TEST(AfterFirstPaint, RunsWhenNoWindowPaintsInTime) {
    AfterFirstPaint later(std::chrono::milliseconds(50));
    bool ran = false;
    later.add([&] { ran = true; });
    EXPECT_FALSE(ran);
    ASSERT_TRUE(test::waitUntil([&] { return ran; }));
    EXPECT_TRUE(later.hasRun());
}

} // namespace
} // namespace corvane
