#include "core/packs/PackContentHash.h"

#include "core/packs/PackPGNMarks.h"
#include "core/util/SHA256Portable.h"

namespace corvane::PackContentHash {

QString normalize(QStringView pgn) {
    QString out;
    out.reserve(pgn.size());
    // Blank lines before the first line taken and after the last are dropped,
    // and a run between two lines counts as one: a blank only marks that one
    // is owed before the next line.
    bool blankOwed = false;
    const qsizetype size = pgn.size();
    for (qsizetype start = 0; start <= size;) {
        qsizetype end = start;
        while (end < size && pgn[end] != u'\n' && pgn[end] != u'\r')
            ++end;
        qsizetype next = end + 1;
        if (end + 1 < size && pgn[end] == u'\r' && pgn[end + 1] == u'\n')
            ++next;
        qsizetype kept = end;
        while (kept > start && (pgn[kept - 1] == u' ' || pgn[kept - 1] == u'\t'))
            --kept;
        const QStringView line = pgn.mid(start, kept - start);
        start = next;
        if (line.isEmpty()) {
            blankOwed = true;
            continue;
        }
        if (PackPGNMarks::isMarkLine(line))
            continue;
        if (!out.isEmpty())
            out += blankOwed ? QLatin1StringView("\n\n") : QLatin1StringView("\n");
        out += line;
        blankOwed = false;
    }
    return out;
}

QString compute(QStringView pgn) {
    return SHA256Portable::hexDigest(normalize(pgn));
}

} // namespace corvane::PackContentHash
