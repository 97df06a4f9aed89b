/*
 * Counts half-moves in one pass over the tokens that follow the headers, with no board and no
 * check that a move is legal. plyCount does the scan and moveCount rounds its result to full
 * moves.
 */
#include "core/library/PGNMoveCounter.h"

#include "chess/PgnTokenizer.h"

#include <QByteArray>

namespace corvane::PGNMoveCounter {

namespace {

bool isMoveNumber(std::string_view symbol) {
    for (char c : symbol)
        if (c < '0' || c > '9')
            return false;
    return true;
}

// Without a blank line the scan starts at 0, and the inTag flag in plyCount then keeps header
// symbols out of the count.
qsizetype movetextStart(QStringView pgn) {
    qsizetype blank = pgn.indexOf(u"\n\n");
    if (blank >= 0)
        return blank + 2;
    blank = pgn.indexOf(u"\r\n\r\n");
    return blank >= 0 ? blank + 4 : 0;
}

} // namespace

qint64 plyCount(QStringView pgn) {
    // The tokenizer reads a view of these bytes, so they must outlive it.
    const QByteArray utf8 = pgn.sliced(movetextStart(pgn)).toUtf8();
    chess::PgnTokenizer tokens(std::string_view(utf8.constData(), size_t(utf8.size())));
    qint64 count = 0;
    qint64 depth = 0;
    bool inTag = false;
    for (;;) {
        const chess::PgnToken t = tokens.next();
        switch (t.kind) {
        case chess::PgnTokenKind::end:
            return count;
        case chess::PgnTokenKind::invalid:
            if (t.text == "{")
                return count; // a comment that never closes runs to the end
            break;
        case chess::PgnTokenKind::variationOpen:
            ++depth;
            break;
        case chess::PgnTokenKind::variationClose:
            // A stray closing parenthesis must not push depth below 0, or later main-line moves
            // would go uncounted.
            if (depth > 0)
                --depth;
            break;
        case chess::PgnTokenKind::tagOpen:
            inTag = true;
            break;
        case chess::PgnTokenKind::tagClose:
            inTag = false;
            break;
        case chess::PgnTokenKind::symbol:
            // In "1. e4 e5 (1... c5) 2. Nf3" this counts 3: the numbers are all digits and c5 sits
            // at depth 1.
            if (depth == 0 && !inTag && !isMoveNumber(t.text))
                ++count;
            break;
        default:
            break;
        }
    }
}

qint64 moveCount(QStringView pgn) {
    // Rounds up, so 3 plies give 2 moves, as do 4.
    return (plyCount(pgn) + 1) / 2;
}

} // namespace corvane::PGNMoveCounter
