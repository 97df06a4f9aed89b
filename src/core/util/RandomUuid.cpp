#include "core/util/RandomUuid.h"

#include <QRandomGenerator>

#include <random>

namespace corvane {

QUuid randomUuid() {
    thread_local std::mt19937_64 engine = [] {
        std::seed_seq seq{QRandomGenerator::system()->generate(), QRandomGenerator::system()->generate(),
                          QRandomGenerator::system()->generate(), QRandomGenerator::system()->generate()};
        return std::mt19937_64(seq);
    }();
    const quint64 hi = engine();
    const quint64 lo = engine();
    QUuid id;
    id.data1 = static_cast<uint>(hi >> 32);
    id.data2 = static_cast<ushort>(hi >> 16);
    id.data3 = static_cast<ushort>((hi & 0x0fff) | 0x4000);
    id.data4[0] = static_cast<uchar>(((lo >> 56) & 0x3f) | 0x80);
    for (int i = 1; i < 8; ++i)
        id.data4[i] = static_cast<uchar>(lo >> (56 - 8 * i));
    return id;
}

} // namespace corvane
