/*
 * Checks a SHA-256 implementation in three ways: against fixed digests, against QCryptographicHash
 * for each length from 0 to 300 bytes, and on text given as a QString. The raw and hexadecimal
 * forms are compared separately for byte input, so a fault in either shows by itself.
 */
#include "core/util/SHA256Portable.h"

#include <QCryptographicHash>

#include <gtest/gtest.h>

namespace corvane {
namespace {

TEST(SHA256Portable, KnownDigests) {
    struct Case {
        QByteArray input;
        const char* hex;
    };
    // Padding adds one marker byte and an 8-byte length: 55 + 9 fills one 64-byte block exactly,
    // and 56 + 9 = 65 spills into a second. The million bytes are 15625 full blocks, so their
    // padding takes a block of its own.
    const Case cases[] = {
        {QByteArray(), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {QByteArray(1'000'000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
        // One block up to 55 bytes, two from 56: the padding's edges, as sha256sum gives them.
        {QByteArray(55, 'a'), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
        {QByteArray(56, 'a'), "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
        {QByteArray(63, 'a'), "7d3e74a05d7db15bce4ad9ec0658ea98e3f06eeecf16b4c6fff2da457ddc2f34"},
        {QByteArray(64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
        {QByteArray(65, 'a'), "635361c48bb9eab14198e76ea8ab7f1a41685d6ad62aa9146d301d4f17eb0ae0"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SHA256Portable::hexDigest(c.input), QLatin1String(c.hex)) << c.input.size();
        EXPECT_EQ(SHA256Portable::digest(c.input), QByteArray::fromHex(c.hex)) << c.input.size();
    }
}

// Every length around the block and padding boundaries, and several blocks,
// give the digest of Qt's own implementation; the hex form keeps each byte's
// leading zero.
TEST(SHA256Portable, AgreesWithQtAtEveryPaddingBoundary) {
    QByteArray bytes;
    for (int size = 0; size <= 300; ++size) {
        const QByteArray expected = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
        EXPECT_EQ(SHA256Portable::digest(bytes), expected) << size;
        EXPECT_EQ(SHA256Portable::hexDigest(bytes), QString::fromLatin1(expected.toHex())) << size;
        // Appended after the checks, so the array holds exactly size bytes at each pass, starting
        // with none. As 131 is odd, the pattern runs through all 256 byte values before it
        // repeats.
        bytes.append(char((size * 131 + 7) & 0xff));
    }
}

TEST(SHA256Portable, TextFormHashesTheUtf8BytesAsTheyStand) {
    // Both show as é, but the bytes are C3 A9 here and 65 CC 81 below. Normalizing the text before
    // hashing would make the two digests equal.
    const QString precomposed = QStringLiteral("\u00e9");
    const QString combining = QStringLiteral("e\u0301");
    EXPECT_EQ(SHA256Portable::hexDigest(precomposed),
              "4a99557e4033c3539de2eb65472017cad5f9557f7a0625a09f1c3f6e2ba69c4c");
    EXPECT_EQ(SHA256Portable::hexDigest(combining),
              "bf12767b0f2a56b2190075bae8169f656e3ce8d6357d4aff184bc6c7ea48f9f6");
}

} // namespace
} // namespace corvane
