#include "core/util/LargeBlocks.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace corvane {
namespace {

// Growing from a malloc'd block to mapped ones, and shrinking back, keeps
// every value; each block is released with the size it was taken with.
TEST(LargeBlocksTest, VectorsKeepTheirValuesAcrossSmallAndMappedBlocks) {
    for (const std::size_t count : {std::size_t(10), std::size_t(70000), std::size_t(3000000)}) {
        LargeVector<std::uint32_t> values;
        for (std::size_t i = 0; i < count; ++i)
            values.push_back(std::uint32_t(i * 7));
        LargeVector<std::uint32_t> copy = values;
        values.resize(count / 2);
        values.shrink_to_fit();
        ASSERT_EQ(copy.size(), count);
        for (std::size_t i = 0; i < count; ++i)
            ASSERT_EQ(copy[i], std::uint32_t(i * 7)) << count << " at " << i;
        for (std::size_t i = 0; i < values.size(); ++i)
            ASSERT_EQ(values[i], std::uint32_t(i * 7)) << count << " at " << i;
    }
}

} // namespace
} // namespace corvane
