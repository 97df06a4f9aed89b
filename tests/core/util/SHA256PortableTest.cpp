#include "core/util/SHA256Portable.h"

#include <QCryptographicHash>

#include <gtest/gtest.h>

namespace corvane {
namespace {

TEST(SHA256Portable, KnownDigests) {
    EXPECT_EQ(SHA256Portable::hexDigest(QByteArray()),
              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(SHA256Portable::hexDigest("abc"),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

// Every length around the block and padding boundaries, and several blocks,
// give the digest of Qt's own implementation.
TEST(SHA256Portable, AgreesWithQtAtEveryPaddingBoundary) {
    QByteArray bytes;
    for (int size = 0; size <= 300; ++size) {
        EXPECT_EQ(SHA256Portable::hexDigest(bytes),
                  QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex()))
            << size;
        bytes.append(char((size * 131 + 7) & 0xff));
    }
}

} // namespace
} // namespace corvane
