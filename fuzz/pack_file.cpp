// A pack file, any bytes: refused with a PackError, or read into a document
// that writes and reads back equal.
#include "core/packs/CorvanePack.h"
#include "core/packs/PackError.h"

#include <QByteArray>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    corvane::CorvanePack pack;
    try {
        pack = corvane::CorvanePack::decode(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    } catch (const corvane::PackError&) {
        return 0;
    }
    try {
        if (corvane::CorvanePack::decode(pack.encode()) != pack)
            std::abort();
    } catch (const corvane::PackError&) {
        std::abort();
    }
    return 0;
}
