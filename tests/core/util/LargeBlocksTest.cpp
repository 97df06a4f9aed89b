#include "core/util/LargeBlocks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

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

// A given-back block serves the next asker of about its size, huge or not,
// and is released with the size it was mapped with, whatever was asked.
TEST(LargeBlocksTest, GivenBackBlocksServeTheNextAskerOfAboutTheirSize) {
    for (const std::size_t bytes : {std::size_t(300) << 10, std::size_t(5) << 20}) {
        void* first = largeblocks::allocate(bytes);
        std::memset(first, 0x5A, bytes);
        largeblocks::release(first, bytes);
        void* again = largeblocks::allocate(bytes - 1000);
        EXPECT_EQ(again, first) << bytes;
        std::memset(again, 0x11, bytes - 1000);
        // Much smaller: a fresh block rather than a quarter wasted.
        void* small = largeblocks::allocate(bytes / 2);
        EXPECT_NE(small, first) << bytes;
        std::memset(small, 0x22, bytes / 2);
        largeblocks::release(small, bytes / 2);
        largeblocks::release(again, bytes - 1000);
        // The kept block is whole again for its full size.
        void* whole = largeblocks::allocate(bytes);
        std::memset(whole, 0x33, bytes);
        largeblocks::release(whole, bytes);
    }
}

TEST(LargeBlocksTest, ZeroedBlocksReadZeroWhetherMappedOrNot) {
    for (const std::size_t count : {std::size_t(0), std::size_t(100), std::size_t(200000)}) {
        // A used block first, so that malloc may hand it back.
        void* used = std::malloc(count * sizeof(std::uint64_t) + 1);
        std::memset(used, 0xAB, count * sizeof(std::uint64_t) + 1);
        std::free(used);
        auto* values =
            static_cast<std::uint64_t*>(largeblocks::allocateZeroed(count * sizeof(std::uint64_t)));
        ASSERT_NE(values, nullptr);
        for (std::size_t i = 0; i < count; ++i)
            ASSERT_EQ(values[i], 0u) << count << " at " << i;
        if (count > 0)
            values[count - 1] = 7;
        largeblocks::releaseZeroed(values, count * sizeof(std::uint64_t));
    }
}

} // namespace
} // namespace corvane
