#include "core/studies/StudyTreeAnalysis.h"

#include "core/model/MoveNode.h"

#include <gtest/gtest.h>

using namespace corvane;

TEST(StudyTreeAnalysis, MoveVerdictByNodeID) {
    const auto root = MoveNode::makeRoot(chess::Position::standard());
    const auto other = MoveNode::makeRoot(chess::Position::standard());
    StudyTreeAnalysis analysis;
    EXPECT_FALSE(analysis.moveVerdict(*root));

    analysis.moveVerdicts.insert(root->id(), StudyMoveVerdict{2.5});
    ASSERT_TRUE(analysis.moveVerdict(*root));
    EXPECT_DOUBLE_EQ(analysis.moveVerdict(*root)->loss, 2.5);
    EXPECT_FALSE(analysis.moveVerdict(*other));
}
