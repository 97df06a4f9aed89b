#pragma once

#include "core/openings/ECOEntry.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace corvane {

class GameDocument;

// The table of named openings ("eco.tsv": a header line, then code, name and
// SAN moves separated by tabs). Rows are kept longest line first, so the
// first match is the longest named line a game has followed.
class ECODatabase {
  public:
    struct Row {
        QStringList moves;
        ECOEntry entry;
    };

    // The resource "eco.tsv"; nothing when it is missing or not UTF-8.
    static std::optional<ECODatabase> load();
    static std::optional<ECODatabase> loadFile(const QString& path);
    static std::optional<ECODatabase> parse(const QByteArray& utf8);
    // The resource, read by the first thread that looks something up (empty
    // when it cannot be read); copies share what was read.
    static ECODatabase lazy();
    // Reads a lazy table now, so that a later lookup does not wait for it.
    void prefetch() const { (void)rows(); }

    // The application's table once it installed one, else one loaded on
    // first use; empty when loading failed.
    static const ECODatabase& shared();
    static void installShared(ECODatabase* table);

    // The longest row whose moves begin the given moves.
    std::optional<ECOEntry> lookup(const QStringList& sans) const;
    // The same for the document's main line.
    std::optional<ECOEntry> lookupMainLine(const GameDocument& document) const;
    // The given moves begin (or are) some named line.
    bool isBookLine(const QStringList& sans) const;
    // The name of the code's shortest row; the code is read upper-cased.
    std::optional<QString> nameForCode(const QString& code) const;

    const std::vector<Row>& entries() const { return rows(); }
    // The most moves a row holds: no lookup reads further into a game.
    qsizetype longestLine() const { return lines().longest; }

  private:
    // The rows by the hash of their whole line, each list in table order, and
    // the longest line: a lookup tries the game's own prefixes, longest first,
    // rather than reading every row, for every game a library classifies.
    struct LineIndex {
        QHash<std::size_t, std::vector<std::uint32_t>> byLine;
        qsizetype longest = 0;
    };
    static LineIndex indexOf(const std::vector<Row>& rows);

    struct Deferred {
        std::once_flag once;
        std::vector<Row> rows;
        LineIndex lines;
    };
    const std::vector<Row>& rows() const;
    const LineIndex& lines() const;

    std::vector<Row> entries_;
    LineIndex lines_;
    std::shared_ptr<Deferred> deferred_;
};

} // namespace corvane
