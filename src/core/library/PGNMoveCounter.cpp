#include "core/library/PGNMoveCounter.h"

#include <QChar>
#include <QString>

namespace corvane::PGNMoveCounter {

namespace {

bool isDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

bool isMoveToken(QStringView token) {
    if (token.isEmpty() || token.front() == u'$')
        return false;
    if (token == u"1-0" || token == u"0-1" || token == u"1/2-1/2" || token == u"*")
        return false;
    // Move numbers ("12", "12.", "12...") and lone dots.
    qsizetype i = 0;
    while (i < token.size() && isDigit(token[i]))
        ++i;
    while (i < token.size() && token[i] == u'.')
        ++i;
    return i < token.size();
}

bool endsToken(QChar c) {
    return c.isSpace() || c == u'{' || c == u'(' || c == u')' || c == u';';
}

qsizetype movetextStart(QStringView pgn) {
    qsizetype blank = pgn.indexOf(u"\n\n");
    if (blank >= 0)
        return blank + 2;
    blank = pgn.indexOf(u"\r\n\r\n");
    return blank >= 0 ? blank + 4 : 0;
}

} // namespace

qint64 plyCount(QStringView pgn) {
    qint64 count = 0;
    qint64 depth = 0;
    qsizetype i = movetextStart(pgn);
    const qsizetype size = pgn.size();
    while (i < size) {
        const QChar c = pgn[i];
        if (c == u'{' || c == u';') {
            const qsizetype close = pgn.indexOf(c == u'{' ? u'}' : u'\n', i + 1);
            if (close < 0)
                break;
            i = close + 1;
        } else if (c == u'(') {
            ++depth;
            ++i;
        } else if (c == u')') {
            if (depth > 0)
                --depth;
            ++i;
        } else if (c.isSpace()) {
            ++i;
        } else {
            const qsizetype start = i;
            while (i < size && !endsToken(pgn[i]))
                ++i;
            if (depth == 0 && isMoveToken(pgn.sliced(start, i - start)))
                ++count;
        }
    }
    return count;
}

qint64 moveCount(QStringView pgn) {
    return (plyCount(pgn) + 1) / 2;
}

} // namespace corvane::PGNMoveCounter
