// "games.json" of the library, any bytes: decoded, or refused with its kind.
#include "core/gamelibrary/LibraryFiles.h"

#include <QByteArray>

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    corvane::LibraryFiles::decodeGames(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    return 0;
}
