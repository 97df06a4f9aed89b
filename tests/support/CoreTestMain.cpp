#include "concurrency/DelayedJob.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    corvane::test::isolateUserFolders();
    QCoreApplication app(argc, argv);
    testing::InitGoogleMock(&argc, argv);
    const int failed = RUN_ALL_TESTS();
    // A debounced save still due or running would otherwise outlive the
    // application and the statics it writes through.
    corvane::DelayedJob::shutdownAll();
    return failed;
}
