/*
 * Computes SHA-256 digests as raw bytes or hexadecimal text. The overloads all end in digest(),
 * which picks one of two routes giving the same bytes: the processor's SHA instructions where the
 * build and the machine have them, Qt's hash otherwise. The instruction route compresses the whole
 * blocks straight from the input, then a padded tail, carrying the same eight state words through
 * both.
 */
#include "core/util/SHA256Portable.h"

#include <QCryptographicHash>

#include <cstdint>
#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <cpuid.h>
#include <immintrin.h>
#define CORVANE_SHA256_X86 1
#endif

namespace corvane::SHA256Portable {

namespace {

// Reads exactly 32 bytes and writes two digits for each, high half first: 0xa5 gives "a5". This
// fills all 64 uninitialised characters.
QString hexOf(const unsigned char* digest) {
    static constexpr char digits[] = "0123456789abcdef";
    QString hex(64, Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(hex.data());
    for (int i = 0; i < 32; ++i) {
        out[2 * i] = char16_t(digits[digest[i] >> 4]);
        out[2 * i + 1] = char16_t(digits[digest[i] & 0x0f]);
    }
    return hex;
}

#ifdef CORVANE_SHA256_X86

// Every game of an imported file is fingerprinted: the processor's SHA
// instructions hash it several times faster than the portable code.
bool hasShaInstructions() {
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (!__get_cpuid(1, &a, &b, &c, &d))
        return false;
    // Taken before the next query, which overwrites c.
    const bool ssse3 = c & (1u << 9), sse41 = c & (1u << 19);
    if (!__get_cpuid_count(7, 0, &a, &b, &c, &d))
        return false;
    return ssse3 && sse41 && (b & (1u << 29));
}

// The aligned load in compress() faults if this table loses its 16-byte alignment.
alignas(16) constexpr std::uint32_t roundConstants[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

// Compiled for instructions the rest of the file does not assume, so call it only once
// hasShaInstructions() has said yes. It updates state in place, accepts unaligned data and does
// nothing to the state when blocks is 0.
__attribute__((target("sha,sse4.1,ssse3"))) void compress(std::uint32_t state[8], const unsigned char* data,
                                                          std::size_t blocks) {
    // SHA-256 reads its words big-endian, so the bytes of each 32-bit word are reversed: 61 62 63
    // 80 becomes 0x61626380.
    const __m128i byteSwap = _mm_set_epi64x(0x0c0d0e0f08090a0bULL, 0x0405060700010203ULL);
    // The instructions keep the state as ABEF and CDGH.
    __m128i cdab = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state)), 0xB1);
    __m128i efgh = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state + 4)), 0x1B);
    __m128i abef = _mm_alignr_epi8(cdab, efgh, 8);
    __m128i cdgh = _mm_blend_epi16(efgh, cdab, 0xF0);
    for (; blocks > 0; --blocks, data += 64) {
        const __m128i abefStart = abef, cdghStart = cdgh;
        __m128i w[4];
#pragma GCC unroll 16
        // Each pass does four rounds. The first four load the block's 16 words; later ones derive
        // four new words from the previous 16, with w as a ring. At g = 4, words 16 to 19 replace
        // w[0], and the shifted pair w[3], w[2] supplies words 9 to 12, those seven places back.
        for (int g = 0; g < 16; ++g) {
            if (g < 4) {
                w[g] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16 * g)),
                                        byteSwap);
            } else {
                __m128i t = _mm_sha256msg1_epu32(w[g & 3], w[(g - 3) & 3]);
                t = _mm_add_epi32(t, _mm_alignr_epi8(w[(g - 1) & 3], w[(g - 2) & 3], 4));
                w[g & 3] = _mm_sha256msg2_epu32(t, w[(g - 1) & 3]);
            }
            __m128i k = _mm_add_epi32(
                w[g & 3], _mm_load_si128(reinterpret_cast<const __m128i*>(roundConstants + 4 * g)));
            // One instruction does two rounds with the low two words of k and returns the new
            // ABEF, while the old ABEF becomes the new CDGH. The variables therefore swap roles
            // here and swap back in the second call, for which the shuffle brings down the upper
            // two words of k.
            cdgh = _mm_sha256rnds2_epu32(cdgh, abef, k);
            k = _mm_shuffle_epi32(k, 0x0E);
            abef = _mm_sha256rnds2_epu32(abef, cdgh, k);
        }
        abef = _mm_add_epi32(abef, abefStart);
        cdgh = _mm_add_epi32(cdgh, cdghStart);
    }
    const __m128i feba = _mm_shuffle_epi32(abef, 0x1B);
    const __m128i dchg = _mm_shuffle_epi32(cdgh, 0xB1);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state), _mm_blend_epi16(feba, dchg, 0xF0));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state + 4), _mm_alignr_epi8(dchg, feba, 8));
}

QByteArray digestWithShaInstructions(const unsigned char* data, std::size_t size) {
    std::uint32_t state[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                              0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    const std::size_t whole = size / 64;
    compress(state, data, whole);
    // The rest, the 0x80 marker and the length in bits fill one or two last blocks.
    unsigned char tail[128] = {};
    const std::size_t rest = size - whole * 64;
    // An empty input may come with a null pointer, which memcpy must not be given even for zero
    // bytes.
    if (rest > 0)
        std::memcpy(tail, data + whole * 64, rest);
    tail[rest] = 0x80;
    // The marker and the eight length bytes need 9 bytes after the rest: 55 + 9 fills one block
    // exactly, 56 + 9 spills into a second. An empty rest still takes a block.
    const std::size_t tailBlocks = rest < 56 ? 1 : 2;
    const std::uint64_t bits = std::uint64_t(size) * 8;
    // The length goes big-endian into the last eight bytes: for 3 bytes of input, 24 lands in
    // tail[63].
    for (int i = 0; i < 8; ++i)
        tail[tailBlocks * 64 - 1 - i] = static_cast<unsigned char>(bits >> (8 * i));
    compress(state, tail, tailBlocks);
    QByteArray digest(32, Qt::Uninitialized);
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 4; ++j)
            digest[4 * i + j] = static_cast<char>(state[i] >> (24 - 8 * j));
    return digest;
}

#endif

} // namespace

QByteArray digest(QByteArrayView bytes) {
#ifdef CORVANE_SHA256_X86
    // The processor is asked once, on the first call; later calls reuse the answer.
    static const bool shaInstructions = hasShaInstructions();
    if (shaInstructions)
        return digestWithShaInstructions(reinterpret_cast<const unsigned char*>(bytes.data()),
                                         std::size_t(bytes.size()));
#endif
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

QString hexDigest(QByteArrayView bytes) {
    const QByteArray bytesOfDigest = digest(bytes);
    return hexOf(reinterpret_cast<const unsigned char*>(bytesOfDigest.constData()));
}

QString hexDigest(QStringView text) {
    // The temporary UTF-8 bytes live until the inner call has returned, so the view of them stays
    // valid throughout.
    return hexDigest(text.toUtf8());
}

} // namespace corvane::SHA256Portable
