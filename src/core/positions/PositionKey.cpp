/*
 * Derives a position's identity, a 64-bit key and a four-field text, from FEN text or from a
 * library position. Both forms of canonical keep the en-passant square of a readable position only
 * when polyglotCountsEnPassant accepts it. The text forms of zobrist and fen4 each run canonical
 * in full, while zobrist on a position skips building the text.
 */
#include "core/positions/PositionKey.h"

#include "chess/Fen.h"
#include "chess/Polyglot.h"
#include "chess/Position.h"
#include "chess/Square.h"

namespace corvane::PositionKey {

using namespace Qt::StringLiterals;

namespace {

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
    QString text;
    for (qsizetype i = 0; i < fields.size() && i < 4; ++i) {
        if (i > 0)
            text += u' ';
        text += fields[i];
    }
    const std::optional<chess::Position> position = chess::readFenForKey(text.toStdString());
    // The fields were rejoined with single spaces, so even unreadable text keeps one key whatever
    // its spacing or later fields.
    if (!position)
        return Canonical{fnv1a(text.toUtf8()), text};
    if (!chess::polyglotCountsEnPassant(*position))
        text.replace(text.lastIndexOf(u' ') + 1, text.size(), u"-"_s);
    return Canonical{chess::polyglotKey(*position), text};
}

Canonical canonical(const chess::Position& position) {
    const std::string fen = position.fen();
    // Placement, side and castling as printed, then the en-passant field only when it counts.
    std::size_t end = 0;
    // Leaves end just past the third space, so the copied text keeps that space and the last field
    // can be appended directly.
    for (int spaces = 0; spaces < 3; ++spaces)
        end = fen.find(' ', end) + 1;
    QString text = QString::fromLatin1(fen.data(), qsizetype(end));
    if (chess::polyglotCountsEnPassant(position))
        text += QString::fromLatin1(chess::squareName(position.enPassantTarget()));
    else
        text += u'-';
    return Canonical{chess::polyglotKey(position), text};
}

std::uint64_t zobrist(const chess::Position& position) {
    return chess::polyglotKey(position);
}

std::uint64_t zobrist(QStringView fen) {
    return canonical(fen).zobrist;
}

QString fen4(QStringView fen) {
    return canonical(fen).fen4;
}

QString hex(std::uint64_t key) {
    // Padded with zeros to full width: 255 gives fourteen zeros and then ff.
    return QStringLiteral("%1").arg(key, 16, 16, QLatin1Char('0'));
}

} // namespace corvane::PositionKey
