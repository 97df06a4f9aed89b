// A stored analysis file, any bytes: read back whole once written, or refused.
#include "core/analysis/CachedAnalysis.h"

#include <QByteArray>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    const auto record =
        corvane::CachedAnalysis::fromJson(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (!record)
        return 0;
    const auto bytes = record->toJson();
    if (bytes && !corvane::CachedAnalysis::fromJson(*bytes))
        std::abort();
    return 0;
}
