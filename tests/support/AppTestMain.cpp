#include "concurrency/DelayedJob.h"
#include "support/DrillStateEnvironment.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
    corvane::test::isolateUserFolders();
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    testing::InitGoogleMock(&argc, argv);
    testing::AddGlobalTestEnvironment(new corvane::test::DrillStateEnvironment);
    const int failed = RUN_ALL_TESTS();
    // A debounced save still due or running would otherwise outlive the
    // application and the statics it writes through.
    corvane::DelayedJob::shutdownAll();
    return failed;
}
