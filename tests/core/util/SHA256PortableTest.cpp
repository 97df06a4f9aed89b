#include "core/util/SHA256Portable.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

TEST(SHA256Portable, KnownDigests) {
    EXPECT_EQ(SHA256Portable::hexDigest(QByteArray()),
              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(SHA256Portable::hexDigest("abc"),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

} // namespace
} // namespace corvane
