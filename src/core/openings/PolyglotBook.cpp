/*
 * Answers which moves a Polyglot opening book offers for a position, reading entries straight from
 * the mapped file. The position is hashed to a 64-bit key, a binary search finds the first entry
 * with that key, and the run of equal keys from there on is decoded and sorted by weight. The
 * search relies on entries standing in ascending key order. Callers share one book through const
 * pointers, and the mapping lasts as long as the book.
 */
#include "core/openings/PolyglotBook.h"

#include "chess/Piece.h"
#include "core/positions/PositionKey.h"
#include "core/storage/CoreResourceLocator.h"

#include <QFile>

#include <algorithm>

namespace corvane {

namespace {

// Key in bytes 0 to 7, move in 8 and 9, weight in 10 and 11; the last four bytes are not read.
constexpr std::size_t entrySize = 16;

// The bytes 03 1C give 0x031C, which is 796. A count above 8 would shift the leading bytes out.
std::uint64_t bigEndian(const unsigned char* bytes, int count) {
    std::uint64_t value = 0;
    for (int i = 0; i < count; ++i)
        value = (value << 8) | bytes[i];
    return value;
}

} // namespace

bool BookMove::matches(const chess::Move& move, const chess::Position& position) const {
    chess::Square from = fromSquare();
    chess::Square to = toSquare();
    // Needs the position before the move is played. The rook must be the king's own, or a king
    // capturing an enemy rook along its rank would be taken for castling. e1a1 becomes e1c1.
    const auto mover = position.pieceAt(from);
    const auto target = position.pieceAt(to);
    if (mover && target && mover->kind == chess::PieceKind::king && target->kind == chess::PieceKind::rook &&
        mover->color == target->color && chess::rankOf(from) == chess::rankOf(to))
        to = chess::makeSquare(to > from ? 6 : 2, chess::rankOf(from));
    return move.from == from && move.to == to;
}

// Defined here because the header only forward declares QFile, and unique_ptr needs the full type
// to delete it.
PolyglotBook::~PolyglotBook() = default;

std::shared_ptr<const PolyglotBook> PolyglotBook::init(const QString& name, const QString& ext) {
    const auto path = CoreResourceLocator::required(name, ext);
    if (!path)
        return nullptr;
    return open(*path);
}

std::shared_ptr<const PolyglotBook> PolyglotBook::open(const QString& path) {
    auto file = std::make_unique<QFile>(path);
    if (!file->open(QIODevice::ReadOnly))
        return nullptr;
    std::shared_ptr<PolyglotBook> book(new PolyglotBook);
    const qint64 size = file->size();
    // An empty file cannot be mapped, yet it is a book without moves.
    if (size > 0) {
        book->entries_ = file->map(0, size);
        if (!book->entries_)
            return nullptr;
    }
    // Integer division drops a partial last entry: 40 bytes make 2 entries.
    book->entryCount_ = static_cast<std::size_t>(size) / entrySize;
    // The mapping belongs to the QFile and ends with it, so the book must keep the file as long as
    // it uses entries_.
    book->file_ = std::move(file);
    return book;
}

std::shared_ptr<const PolyglotBook> PolyglotBook::shared() {
    // A failed load is kept too: a missing book stays null until the program ends.
    static const std::shared_ptr<const PolyglotBook> book =
        init(QStringLiteral("Book"), QStringLiteral("bin"));
    return book;
}

std::uint64_t PolyglotBook::key(const chess::Position& position) {
    return PositionKey::canonical(position).zobrist;
}

// The index is not checked; callers keep it below entryCount_, so an empty book's null entries_ is
// never read.
std::uint64_t PolyglotBook::keyAt(std::size_t index) const {
    return bigEndian(entries_ + index * entrySize, 8);
}

std::optional<std::size_t> PolyglotBook::firstIndex(std::uint64_t key) const {
    std::optional<std::size_t> found;
    std::size_t lo = 0;
    std::size_t hi = entryCount_;
    // Half-open [lo, hi): keeps going left after a match, so the lowest index wins.
    while (lo < hi) {
        // Keys 5, 7, 7, 9 searched for 7: mid 2 matches, mid 1 matches, mid 0 is too small, and
        // the result is 1.
        const std::size_t mid = lo + (hi - lo) / 2;
        const std::uint64_t midKey = keyAt(mid);
        if (midKey < key) {
            lo = mid + 1;
        } else {
            if (midKey == key)
                found = mid;
            hi = mid;
        }
    }
    return found;
}

std::vector<BookMove> PolyglotBook::moves(const chess::Position& position) const {
    std::vector<BookMove> result;
    const std::uint64_t wanted = key(position);
    const auto start = firstIndex(wanted);
    if (!start)
        return result;
    for (std::size_t i = *start; i < entryCount_ && keyAt(i) == wanted; ++i) {
        const unsigned char* entry = entries_ + i * entrySize;
        const auto move = static_cast<unsigned>(bigEndian(entry + 8, 2));
        const auto weight = static_cast<std::uint16_t>(bigEndian(entry + 10, 2));
        // Entries of weight 0 are not offered, so a position found in the book can still give an
        // empty list.
        if (weight == 0)
            continue;
        // Three bits each, from the lowest: to file, to rank, from file, from rank. 796 gives 4,
        // 3, 4, 1, which is e2e4.
        result.push_back(BookMove{
            .fromFile = static_cast<int>(move >> 6 & 7),
            .fromRank = static_cast<int>(move >> 9 & 7),
            .toFile = static_cast<int>(move & 7),
            .toRank = static_cast<int>(move >> 3 & 7),
            .weight = weight,
        });
    }
    std::stable_sort(result.begin(), result.end(),
                     [](const BookMove& a, const BookMove& b) { return a.weight > b.weight; });
    return result;
}

} // namespace corvane
