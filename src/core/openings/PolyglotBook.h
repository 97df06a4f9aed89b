#pragma once

#include "chess/Move.h"
#include "chess/Position.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class QFile;

namespace corvane {

// One offered entry of the book, squares only. Castling keeps the book's form,
// king takes own rook (e1h1), and a promotion carries no piece.
struct BookMove {
    int fromFile = 0;
    int fromRank = 0;
    int toFile = 0;
    int toRank = 0;
    std::uint16_t weight = 0;

    chess::Square fromSquare() const { return chess::makeSquare(fromFile, fromRank); }
    chess::Square toSquare() const { return chess::makeSquare(toFile, toRank); }

    // Whether the rules library's move is this entry, by origin and
    // destination: the book's king-takes-rook is our king's castling move
    // (e1h1 is e1g1), so book castling compares equal to a played castling.
    bool matches(const chess::Move& move, const chess::Position& position) const;

    friend bool operator==(const BookMove&, const BookMove&) = default;
};

// A read-only opening book in the Polyglot format, mapped into memory.
class PolyglotBook {
  public:
    // The resource "<name>.<ext>"; nothing when it cannot be found or read.
    static std::shared_ptr<const PolyglotBook> init(const QString& name, const QString& ext);
    static std::shared_ptr<const PolyglotBook> open(const QString& path);

    // The application's book ("Book.bin"), opened once; nothing when missing.
    static std::shared_ptr<const PolyglotBook> shared();

    ~PolyglotBook();
    PolyglotBook(const PolyglotBook&) = delete;
    PolyglotBook& operator=(const PolyglotBook&) = delete;

    // Heaviest first; entries of equal weight in file order.
    std::vector<BookMove> moves(const chess::Position& position) const;
    static std::uint64_t key(const chess::Position& position);
    // The lowest index holding the key.
    std::optional<std::size_t> firstIndex(std::uint64_t key) const;

    // Whole 16-byte entries; trailing bytes are ignored.
    std::size_t entryCount() const { return entryCount_; }

  private:
    PolyglotBook() = default;

    std::uint64_t keyAt(std::size_t index) const;

    std::unique_ptr<QFile> file_;
    const unsigned char* entries_ = nullptr;
    std::size_t entryCount_ = 0;
};

} // namespace corvane
