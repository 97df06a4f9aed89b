/*
 * Reads a tab-separated table of opening lines and finds the opening that a list of moves belongs
 * to. parse() sorts the rows longest first, then indexes them by a hash of their moves; lookup()
 * hashes the game's prefixes and probes that index from the longest down. isBookLine() and
 * nameForCode() scan the rows instead. The shared table starts empty and loads its file at the
 * first query, so queries must go through rows() and lines(), not the members behind them.
 */
#include "core/openings/ECODatabase.h"

#include "concurrency/Hook.h"
#include "core/model/GameDocument.h"
#include "core/storage/CoreResourceLocator.h"
#include "core/util/TextTrimming.h"

#include <QFile>
#include <QStringDecoder>

#include <algorithm>

namespace corvane {

namespace {

// Spaces, tabs and the other space separators; line breaks are not among them.
bool isFieldSpace(QChar c) {
    return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space;
}

// The result is a view into `text` and must not outlive its characters.
QStringView trimmed(QStringView text) {
    const auto [begin, end] = text::trimmedBounds(text, isFieldSpace);
    return text.sliced(begin, end - begin);
}

// Move numbers ("1.", "2...", "1.e4") and a comment's first word are not moves.
QStringList movesOf(QStringView field) {
    QStringList moves;
    qsizetype start = 0;
    // The loop runs one step past the end so that the last piece is closed like the others. "1. e4
    // e5 2. Nf3" gives e4, e5, Nf3.
    for (qsizetype i = 0; i <= field.size(); ++i) {
        if (i < field.size() && !isFieldSpace(field[i]))
            continue;
        const QStringView piece = field.sliced(start, i - start);
        start = i + 1;
        if (piece.isEmpty() || piece.contains(QLatin1Char('.')) || piece.startsWith(QLatin1Char('{')))
            continue;
        moves.append(piece.toString());
    }
    return moves;
}

// `list` must be at least as long as `prefix`: this form of std::equal does not check the end of
// the second range. Both callers compare the sizes first.
bool beginsWith(const QStringList& list, const QStringList& prefix) {
    return std::equal(prefix.begin(), prefix.end(), list.begin());
}

// The hash of a line, one move further.
std::size_t lineHash(std::size_t line, const QString& move) {
    // The hash so far is the seed of the next, so the order of moves counts and a prefix extends
    // by one move without rehashing.
    return qHash(move, line);
}

} // namespace

std::optional<ECODatabase> ECODatabase::load() {
    const auto path = CoreResourceLocator::required(QStringLiteral("eco"), QStringLiteral("tsv"));
    if (!path)
        return std::nullopt;
    return loadFile(*path);
}

std::optional<ECODatabase> ECODatabase::loadFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return parse(file.readAll());
}

std::optional<ECODatabase> ECODatabase::parse(const QByteArray& utf8) {
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(utf8);
    // One malformed byte sequence rejects the whole table, rather than leaving replacement
    // characters in names or moves.
    if (decoder.hasError())
        return std::nullopt;
    ECODatabase table;
    const QList<QStringView> lines = QStringView(text).split(QLatin1Char('\n'));
    // Starts at 1: the first line never becomes a row.
    for (qsizetype n = 1; n < lines.size(); ++n) {
        QStringView line = lines[n];
        // A table saved with CRLF line ends would otherwise keep "\r" on each row's last move.
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        const QList<QStringView> fields = line.split(QLatin1Char('\t'));
        if (fields.size() < 3)
            continue;
        QStringList moves = movesOf(trimmed(fields[2]));
        // A row without moves would count as the shortest line of its code in nameForCode().
        if (moves.isEmpty())
            continue;
        table.entries_.push_back(
            Row{std::move(moves), ECOEntry{trimmed(fields[0]).toString(), trimmed(fields[1]).toString()}});
    }
    // Stable, so rows of equal length keep the file's order; when two rows hold the same line, the
    // earlier one answers lookup().
    std::stable_sort(table.entries_.begin(), table.entries_.end(),
                     [](const Row& a, const Row& b) { return a.moves.size() > b.moves.size(); });
    // Must follow the sort, since the index stores row positions.
    table.lines_ = indexOf(table.entries_);
    return table;
}

ECODatabase::LineIndex ECODatabase::indexOf(const std::vector<Row>& rows) {
    LineIndex index;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        std::size_t hash = 0;
        for (const QString& move : rows[i].moves)
            hash = lineHash(hash, move);
        // A list for each hash, because equal lines, and now and then different ones, share a
        // value.
        index.byLine[hash].push_back(std::uint32_t(i));
        index.longest = std::max(index.longest, rows[i].moves.size());
    }
    return index;
}

namespace {

SharedInstance<ECODatabase>& sharedSlot() {
    static SharedInstance<ECODatabase> slot;
    return slot;
}

} // namespace

const ECODatabase& ECODatabase::shared() {
    return sharedSlot().getOr([] { return new ECODatabase(lazy()); });
}

ECODatabase ECODatabase::lazy() {
    ECODatabase table;
    // A std::once_flag can be neither copied nor moved; keeping it on the heap lets the table
    // itself be returned by value.
    table.deferred_ = std::make_shared<Deferred>();
    return table;
}

const std::vector<ECODatabase::Row>& ECODatabase::rows() const {
    if (!deferred_)
        return entries_;
    // Threads that arrive during the first load wait for it. A load that finds no usable table
    // also uses up the flag: the rows then stay empty and later queries find nothing, without
    // another try.
    std::call_once(deferred_->once, [this] {
        if (std::optional<ECODatabase> table = load()) {
            deferred_->rows = std::move(table->entries_);
            deferred_->lines = std::move(table->lines_);
        }
    });
    return deferred_->rows;
}

const ECODatabase::LineIndex& ECODatabase::lines() const {
    if (!deferred_)
        return lines_;
    // Called for its effect: it fills deferred_->lines along with the rows.
    rows();
    return deferred_->lines;
}

void ECODatabase::installShared(ECODatabase* table) {
    sharedSlot().install(table);
}

std::optional<ECOEntry> ECODatabase::lookup(const QStringList& sans) const {
    const std::vector<Row>& table = rows();
    const LineIndex& index = lines();
    // Moves beyond the longest known line cannot match: with a longest line of 20 moves, a game of
    // 80 has only its first 20 hashed.
    const qsizetype reach = std::min(sans.size(), index.longest);
    std::vector<std::size_t> prefixes(static_cast<std::size_t>(reach));
    std::size_t hash = 0;
    // prefixes[k] is the hash of the first k + 1 moves, hence the length - 1 below.
    for (qsizetype i = 0; i < reach; ++i)
        prefixes[std::size_t(i)] = hash = lineHash(hash, sans[i]);
    for (qsizetype length = reach; length > 0; --length) {
        const auto candidates = index.byLine.constFind(prefixes[std::size_t(length - 1)]);
        if (candidates == index.byLine.cend())
            continue;
        for (const std::uint32_t i : *candidates) {
            const Row& row = table[i];
            // An equal hash does not prove an equal line, so the length and the moves are compared
            // too. The first match is the longest, as lengths go down.
            if (row.moves.size() == length && beginsWith(sans, row.moves))
                return row.entry;
        }
    }
    return std::nullopt;
}

std::optional<ECOEntry> ECODatabase::lookupMainLine(const GameDocument& document) const {
    QStringList sans;
    for (const auto& node : document.mainLine()) {
        // Later moves could not change the answer, so a long game is not walked to its end.
        if (sans.size() >= longestLine())
            break;
        if (const auto san = node->san())
            sans.push_back(*san);
    }
    return lookup(sans);
}

bool ECODatabase::isBookLine(const QStringList& sans) const {
    if (sans.isEmpty())
        return false;
    const std::vector<Row>& table = rows();
    // A full scan, because the index knows complete lines only: after e4 alone, a row e4 e5 Nf3
    // makes this true even if no row is just e4.
    return std::any_of(table.begin(), table.end(), [&](const Row& row) {
        return row.moves.size() >= sans.size() && beginsWith(row.moves, sans);
    });
}

std::optional<QString> ECODatabase::nameForCode(const QString& code) const {
    const QString wanted = code.toUpper();
    if (wanted.size() != 3)
        return std::nullopt;
    const Row* best = nullptr;
    for (const Row& row : rows()) {
        // The shortest line of a code gives its name; the strict comparison keeps the earlier row
        // on a tie. Only the wanted code was put in capitals, so a code in small letters in the
        // table never matches.
        if (row.entry.code == wanted && (!best || row.moves.size() < best->moves.size()))
            best = &row;
    }
    if (!best)
        return std::nullopt;
    return best->entry.name;
}

} // namespace corvane
