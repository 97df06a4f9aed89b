#pragma once

#include "core/studies/RepertoirePerformance.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

namespace corvane::test {

// Points the drill states' storage root at a folder of the test process
// before any test reaches RepertoirePerformance::shared(), whose root is
// fixed when it is first made: no test writes drill states anywhere else.
class DrillStateEnvironment : public testing::Environment {
  public:
    void SetUp() override {
        folder_ = std::make_unique<QTemporaryDir>();
        RepertoirePerformance::storageRoot().install([path = folder_->path()] { return path; });
    }
    void TearDown() override { RepertoirePerformance::storageRoot().reset(); }

  private:
    std::unique_ptr<QTemporaryDir> folder_;
};

} // namespace corvane::test
