/*
 * Gives library games and online games one common set of accessors, and builds the sorted list and
 * the board preview from them. A row holds either kind in a variant, and most accessors send the
 * payload through onPayload with one function per kind. Sorting works on keys computed beforehand
 * and then copies the rows in the resulting order. The preview feeds the PGN text to a visitor
 * that remembers where the main line ends.
 */
#include "core/library/UnifiedGameItem.h"

#include "chess/PgnReader.h"
#include "core/library/LibraryQuery.h"
#include "core/util/CountText.h"
#include "core/util/JsonCoding.h"

namespace corvane {

namespace {

// Calls the function that fits the payload's kind. The `auto` return type is deduced from both
// returns, so the two functions must give exactly the same type; that is why some callers wrap a
// value in std::optional. The online alternative is fetched by index because its type is private
// to UnifiedGameItem and can't be named here.
template <class Local, class Remote> auto onPayload(const auto& payload, Local&& local, Remote&& remote) {
    if (const auto* game = std::get_if<LibraryGame>(&payload))
        return local(*game);
    return remote(std::get<1>(payload).game);
}

// The main line only: the last move and the position it reaches.
class MainLineEnd final : public chess::PgnVisitor {
  public:
    // Stays the standard position, with no last move and zero plies, if the reader reports neither
    // a start nor a move.
    chess::Position position = chess::Position::standard();
    std::optional<chess::Move> last;
    qint64 plies = 0;

    void start(const chess::Position& start, bool) override { position = start; }
    void move(const chess::PgnMoveEvent& event) override {
        // Moves inside variations have a depth other than 0. Letting them through would move the
        // preview off the main line and inflate the ply count.
        if (event.variationDepth != 0)
            return;
        position = event.after;
        last = event.move;
        ++plies;
    }
    chess::PgnBadMoveAction badMove(const chess::PgnBadMove&) override {
        return chess::PgnBadMoveAction::skipLine;
    }
};

} // namespace

// Index 0 is the library game and index 1 the online one. onPayload reads the online side by
// index, so the order of the variant's types must not change.
UnifiedGameItem UnifiedGameItem::local(LibraryGame game) {
    return UnifiedGameItem(std::variant<LibraryGame, Online>(std::in_place_index<0>, std::move(game)));
}

UnifiedGameItem UnifiedGameItem::online(OnlineGame game, QString accountUsername) {
    return UnifiedGameItem(std::variant<LibraryGame, Online>(
        std::in_place_index<1>, Online{std::move(game), std::move(accountUsername)}));
}

// The pointer leads into this row's own payload, so it must not be kept after the row is destroyed
// or assigned to.
const OnlineGame* UnifiedGameItem::onlineGame() const {
    const auto* online = std::get_if<Online>(&payload_);
    return online ? &online->game : nullptr;
}

QString UnifiedGameItem::accountUsername() const {
    const auto* online = std::get_if<Online>(&payload_);
    return online ? online->accountUsername : QString();
}

QString UnifiedGameItem::dedupeKey() const {
    return onPayload(
        payload_, [](const LibraryGame& g) { return LibraryGame::sourceKey(g.url, g.pgn); },
        [](const OnlineGame& g) { return LibraryGame::sourceKey(g.url, g.pgn); });
}

QString UnifiedGameItem::sourceIdentifier() const {
    return onPayload(
        payload_, [](const LibraryGame& g) { return g.url ? json::urlText(*g.url) : json::uuidText(g.id()); },
        [](const OnlineGame& g) { return g.url ? json::urlText(*g.url) : g.id; });
}

// A library game's platform is free text that has to be recognised first, while an online game
// carries the enum value. So a library game with a recognised platform is reported as lichess or
// chesscom here, although isLocal() is true for it.
UnifiedGameItem::SourceKind UnifiedGameItem::sourceKind() const {
    const auto platform = onPayload(
        payload_, [](const LibraryGame& g) { return detectOnlinePlatform(g.platform.value_or(QString())); },
        [](const OnlineGame& g) { return std::optional<OnlinePlatform>(g.platform); });
    if (!platform)
        return SourceKind::local;
    // Whatever platform is not lichess counts as chesscom, so a further OnlinePlatform value would
    // need its own case here.
    return *platform == OnlinePlatform::lichess ? SourceKind::lichess : SourceKind::chesscom;
}

std::optional<QDateTime> UnifiedGameItem::addedDate() const {
    return onPayload(
        payload_, [](const LibraryGame& g) { return std::optional<QDateTime>(g.addedAt); },
        [](const OnlineGame& g) { return g.endDate; });
}

QString UnifiedGameItem::sourceLabel(SourceKind kind) {
    switch (kind) {
    case SourceKind::local:
        return QStringLiteral("Local");
    case SourceKind::lichess:
        return QStringLiteral("Lichess");
    case SourceKind::chesscom:
        return QStringLiteral("Chess.com");
    }
    // Reached only by a value outside the enum; each named case has returned above.
    return {};
}

QString UnifiedGameItem::white() const {
    return onPayload(
        payload_, [](const LibraryGame& g) { return g.white; }, [](const OnlineGame& g) { return g.white; });
}

QString UnifiedGameItem::black() const {
    return onPayload(
        payload_, [](const LibraryGame& g) { return g.black; }, [](const OnlineGame& g) { return g.black; });
}

// The online rating is rebuilt as an optional qint64 so that both functions return the same type;
// a missing rating stays missing instead of becoming 0.
std::optional<qint64> UnifiedGameItem::whiteElo() const {
    return onPayload(
        payload_, [](const LibraryGame& g) { return std::optional<qint64>(g.whiteElo); },
        [](const OnlineGame& g) { return g.whiteElo ? std::optional<qint64>(*g.whiteElo) : std::nullopt; });
}

std::optional<qint64> UnifiedGameItem::blackElo() const {
    return onPayload(
        payload_, [](const LibraryGame& g) { return std::optional<qint64>(g.blackElo); },
        [](const OnlineGame& g) { return g.blackElo ? std::optional<qint64>(*g.blackElo) : std::nullopt; });
}

QString UnifiedGameItem::result() const {
    return onPayload(
        payload_, [](const LibraryGame& g) { return g.result; },
        [](const OnlineGame& g) { return g.result; });
}

std::optional<QDateTime> UnifiedGameItem::date() const {
    return onPayload(
        payload_, [](const LibraryGame& g) { return g.date; }, [](const OnlineGame& g) { return g.endDate; });
}

std::optional<QString> UnifiedGameItem::ecoCode() const {
    return onPayload(
        payload_, [](const LibraryGame& g) { return g.ecoCode; },
        [](const OnlineGame& g) { return g.ecoCode; });
}

std::optional<QString> UnifiedGameItem::ecoName() const {
    return onPayload(
        payload_, [](const LibraryGame& g) { return g.ecoName; },
        [](const OnlineGame& g) { return g.ecoName; });
}

std::optional<QString> UnifiedGameItem::timeControl() const {
    return onPayload(
        payload_, [](const LibraryGame& g) { return g.timeControl; },
        [](const OnlineGame& g) { return g.timeControl; });
}

std::optional<OnlinePlatform> UnifiedGameItem::onlinePlatform() const {
    return onPayload(
        payload_, [](const LibraryGame& g) { return DisplayableLibraryGame::platformOf(g.platform); },
        [](const OnlineGame& g) { return std::optional<OnlinePlatform>(g.platform); });
}

QString UnifiedGameItem::pgn() const {
    return onPayload(
        payload_, [](const LibraryGame& g) { return g.pgn; }, [](const OnlineGame& g) { return g.pgn; });
}

// Online games carry no tags, so their rows give an empty list.
QList<QUuid> UnifiedGameItem::sortedTagIDs() const {
    return onPayload(
        payload_, [](const LibraryGame& g) { return DisplayableLibraryGame::sortedTagIDs(g.tagIDs); },
        [](const OnlineGame&) { return QList<QUuid>(); });
}

QList<UnifiedGameItem> UnifiedGameItem::sortedByRecentlyOpened(const QList<UnifiedGameItem>& rows) {
    // Keys made once per sort, never kept in the rows.
    std::vector<LibraryQuery::detail::SortEntry> entries;
    entries.reserve(std::size_t(rows.size()));
    // Entries are made in the order of `rows`, so entry i describes rows[i]. The sort returns
    // indexes that are used on `rows` below, so skipping a row here would shift them all.
    for (const UnifiedGameItem& row : rows) {
        LibraryQuery::detail::SortEntry entry;
        entry.date = LibraryQuery::detail::sortDate(row.addedDate());
        entry.rowID = row.id();
        entries.push_back(std::move(entry));
    }
    const auto order = LibraryQuery::detail::sortOrder(entries, {LibraryQuery::SortKey::date, false});
    QList<UnifiedGameItem> sorted;
    sorted.reserve(rows.size());
    for (const qsizetype index : order)
        sorted.push_back(rows[index]);
    return sorted;
}

ApercuPartie ApercuPartie::of(const UnifiedGameItem& row) {
    return of(row.id(), row.pgn());
}

// Replays the PGN through the visitor and copies its end state. A text without main-line moves
// gives the starting position, no last move and the "Position de départ" caption.
ApercuPartie ApercuPartie::of(const QString& id, const QString& pgn) {
    MainLineEnd end;
    // The reader gets only a view of these bytes, so they need a named variable that outlives the
    // call.
    const QByteArray text = pgn.toUtf8();
    chess::readPgnGame(std::string_view(text.constData(), std::size_t(text.size())), end);
    ApercuPartie preview;
    preview.id = id;
    preview.position = end.position;
    if (end.last)
        preview.dernierCoup = DernierCoup{end.last->from, end.last->to};
    // Plies are rounded up to full moves: 5 plies give (5 + 1) / 2 = 3, and 4 plies give 5 / 2 = 2
    // in integer division.
    preview.libelle = end.plies == 0 ? QStringLiteral("Position de départ")
                                     : QStringLiteral("Position finale — ") +
                                           countText((end.plies + 1) / 2, u"coup", u"coups");
    return preview;
}

} // namespace corvane
