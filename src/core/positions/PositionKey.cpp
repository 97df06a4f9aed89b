#include "core/positions/PositionKey.h"

#include "chess/Polyglot.h"
#include "chess/Position.h"

#include <array>

namespace corvane::PositionKey {

namespace {

// Table offset of each FEN piece letter: 64 × Polyglot kind.
int pieceOffset(char16_t c) {
    switch (c) {
    case 'p':
        return 0;
    case 'P':
        return 64;
    case 'n':
        return 128;
    case 'N':
        return 192;
    case 'b':
        return 256;
    case 'B':
        return 320;
    case 'r':
        return 384;
    case 'R':
        return 448;
    case 'q':
        return 512;
    case 'Q':
        return 576;
    case 'k':
        return 640;
    case 'K':
        return 704;
    default:
        return -1;
    }
}

// Fills a 64-square board (a1 = 0) from the placement field; false when it is not one.
bool parsePlacement(QStringView placement, std::array<char16_t, 64>& board) {
    board.fill(0);
    int rank = 7;
    int file = 0;
    for (QChar qc : placement) {
        const char16_t c = qc.unicode();
        if (c == '/') {
            if (rank == 0)
                return false;
            --rank;
            file = 0;
        } else if (c >= '1' && c <= '8') {
            file += c - '0';
            if (file > 8)
                return false;
        } else if (pieceOffset(c) >= 0) {
            if (file >= 8)
                return false;
            board[rank * 8 + file] = c;
            ++file;
        } else {
            return false;
        }
    }
    return true;
}

// The en-passant file when a pawn stands ready to capture, else -1.
int countingEnPassantFile(QStringView field, const std::array<char16_t, 64>& board) {
    if (field.isEmpty() || field == u"-")
        return -1;
    const char16_t f = field[0].unicode();
    if (f < 'a' || f > 'h')
        return -1;
    bool ok = false;
    const int rank = field.mid(1).toInt(&ok);
    if (!ok || (rank != 3 && rank != 6))
        return -1;
    const int file = f - 'a';
    const char16_t capturer = rank == 3 ? u'p' : u'P';
    const int row = rank == 3 ? 3 : 4;
    if (file > 0 && board[row * 8 + file - 1] == capturer)
        return file;
    if (file < 7 && board[row * 8 + file + 1] == capturer)
        return file;
    return -1;
}

std::uint64_t fnv1a(const QByteArray& bytes) {
    std::uint64_t h = 0xcbf29ce484222325ULL;
    for (char c : bytes) {
        h ^= static_cast<unsigned char>(c);
        h *= 0x100000001b3ULL;
    }
    return h;
}

} // namespace

Canonical canonical(QStringView fen) {
    const auto fields = fen.split(u' ', Qt::SkipEmptyParts);
    std::array<char16_t, 64> board;
    if (fields.size() < 4 || !parsePlacement(fields[0], board)) {
        QString text;
        for (qsizetype i = 0; i < fields.size() && i < 4; ++i) {
            if (i > 0)
                text += u' ';
            text += fields[i];
        }
        return Canonical{fnv1a(text.toUtf8()), text};
    }

    const auto& table = chess::polyglotRandom64();
    std::uint64_t key = 0;
    for (int s = 0; s < 64; ++s)
        if (board[s])
            key ^= table[pieceOffset(board[s]) + s];

    const QStringView castling = fields[2];
    const char16_t rights[] = {u'K', u'Q', u'k', u'q'};
    for (int i = 0; i < 4; ++i)
        if (castling.contains(QChar(rights[i])))
            key ^= table[chess::polyglotCastlingOffset + i];

    const int epFile = countingEnPassantFile(fields[3], board);
    if (epFile >= 0)
        key ^= table[chess::polyglotEnPassantOffset + epFile];

    if (fields[1] == u"w")
        key ^= table[chess::polyglotTurnOffset];

    QString text;
    text.reserve(fields[0].size() + fields[1].size() + fields[2].size() + 8);
    text += fields[0];
    text += u' ';
    text += fields[1];
    text += u' ';
    text += fields[2];
    text += u' ';
    if (epFile >= 0)
        text += fields[3];
    else
        text += u'-';
    return Canonical{key, text};
}

Canonical canonical(const chess::Position& position) {
    return canonical(QString::fromStdString(position.fen()));
}

std::uint64_t zobrist(QStringView fen) {
    return canonical(fen).zobrist;
}

QString fen4(QStringView fen) {
    return canonical(fen).fen4;
}

QString hex(std::uint64_t key) {
    return QStringLiteral("%1").arg(key, 16, 16, QLatin1Char('0'));
}

} // namespace corvane::PositionKey
