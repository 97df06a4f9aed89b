/*
 * Makes the cache key by picking the fifth field out of a FEN and appending it to the canonical
 * four; a position is first printed as FEN.
 */
#include "core/evaluation/EvaluationCacheKey.h"

#include "chess/Position.h"
#include "core/positions/PositionKey.h"

namespace corvane::EvaluationCacheKey {

QString make(QStringView fen) {
    // The fifth field, copied as text ("007" stays "007"); runs of white space separate.
    QStringView clock = u"0";
    int field = 0;
    for (qsizetype i = 0, n = fen.size(); i < n && field < 5;) {
        while (i < n && fen[i].isSpace())
            ++i;
        const qsizetype start = i;
        while (i < n && !fen[i].isSpace())
            ++i;
        // field counts the fields already passed, so 4 marks the fifth: a FEN ending in "3 17"
        // gives the clock 3.
        if (i > start && field++ == 4)
            clock = fen.mid(start, i - start);
    }
    return PositionKey::canonical(fen).fen4 + QLatin1Char(' ') + clock.toString();
}

QString make(const chess::Position& position) {
    return make(QString::fromStdString(position.fen()));
}

} // namespace corvane::EvaluationCacheKey
