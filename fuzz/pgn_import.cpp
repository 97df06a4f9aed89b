// The PGN document import over any bytes: games or a PGN error, nothing else.
#include "core/pgn/PGNDocumentImportError.h"
#include "core/pgn/PGNDocumentImporter.h"

#include <QByteArray>

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    const auto text = corvane::PGNDocumentImporter::decodeText(
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (!text)
        return 0;
    try {
        corvane::PGNDocumentImporter::parseAll(*text, 20);
    } catch (const corvane::PGNDocumentImportError&) {
    }
    return 0;
}
