#include "core/util/RandomUuid.h"

#include <QRandomGenerator>
#include <QtEndian>

#include <bit>
#include <cstring>
#include <type_traits>

namespace corvane {

static_assert(sizeof(QUuid) == 16 && std::is_trivially_copyable_v<QUuid>);

namespace {

// xoshiro256**: imports draw two numbers per move, and this is several times
// cheaper than a Mersenne twister while as good for unique ids.
class Xoshiro256 {
  public:
    Xoshiro256() {
        for (quint64& word : state_)
            word = QRandomGenerator::system()->generate64();
    }
    quint64 operator()() {
        const quint64 result = rotate(state_[1] * 5, 7) * 9;
        const quint64 t = state_[1] << 17;
        state_[2] ^= state_[0];
        state_[3] ^= state_[1];
        state_[1] ^= state_[2];
        state_[0] ^= state_[3];
        state_[2] ^= t;
        state_[3] = rotate(state_[3], 45);
        return result;
    }

  private:
    static quint64 rotate(quint64 x, int k) { return (x << k) | (x >> (64 - k)); }
    quint64 state_[4];
};

} // namespace

QUuid randomUuid() {
    thread_local Xoshiro256 engine;
    const quint64 hi = engine();
    const quint64 lo = engine();
    QUuid id;
    if constexpr (std::endian::native == std::endian::little) {
        // The same fields as below, built as two words: filling the id byte by
        // byte and returning it stalls on reading the bytes back.
        const quint64 words[2] = {
            (hi >> 32) | (((hi >> 16) & 0xffff) << 32) | (((hi & 0x0fff) | 0x4000) << 48),
            (qbswap(lo) & ~quint64(0xff)) | (((lo >> 56) & 0x3f) | 0x80),
        };
        std::memcpy(static_cast<void*>(&id), words, sizeof words);
        return id;
    }
    id.data1 = static_cast<uint>(hi >> 32);
    id.data2 = static_cast<ushort>(hi >> 16);
    id.data3 = static_cast<ushort>((hi & 0x0fff) | 0x4000);
    id.data4[0] = static_cast<uchar>(((lo >> 56) & 0x3f) | 0x80);
    for (int i = 1; i < 8; ++i)
        id.data4[i] = static_cast<uchar>(lo >> (56 - 8 * i));
    return id;
}

} // namespace corvane
