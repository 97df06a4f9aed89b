#include "core/model/DocumentPly.h"

#include <algorithm>

namespace corvane::DocumentPly {

namespace {

std::int64_t plyIndex(std::int64_t number, chess::Color side)
{
    return 2 * number + (side == chess::Color::black ? 1 : 0);
}

std::int64_t absoluteIndex(std::int64_t ply, const Origin& origin)
{
    return plyIndex(origin.firstMoveNumber, origin.firstMover) + ply - 1;
}

chess::Color colorOfIndex(std::int64_t index)
{
    return index % 2 == 0 ? chess::Color::white : chess::Color::black;
}

bool isSpaceOrTab(QChar c)
{
    return c == u' ' || c == u'\t';
}

} // namespace

std::optional<QString> fenTag(QStringView pgn)
{
    static constexpr QStringView opener = u"[FEN \"";
    const qsizetype start = pgn.indexOf(opener);
    if (start < 0)
        return std::nullopt;
    const qsizetype valueStart = start + opener.size();
    const qsizetype end = pgn.indexOf(u'"', valueStart);
    if (end < 0)
        return std::nullopt;
    qsizetype from = valueStart;
    qsizetype to = end;
    while (from < to && isSpaceOrTab(pgn[from]))
        ++from;
    while (to > from && isSpaceOrTab(pgn[to - 1]))
        --to;
    if (from == to)
        return std::nullopt;
    return pgn.mid(from, to - from).toString();
}

Origin origin(QStringView pgn)
{
    const auto fen = fenTag(pgn);
    if (!fen)
        return Origin::standard();
    const auto position = chess::Position::fromFen(fen->toStdString());
    if (!position)
        return Origin::standard();
    return Origin(position->sideToMove(), position->fullmoveNumber());
}

chess::Color moverColor(std::int64_t ply, const Origin& origin)
{
    return colorOfIndex(absoluteIndex(ply, origin));
}

std::int64_t moveNumber(std::int64_t ply, const Origin& origin)
{
    return absoluteIndex(ply, origin) / 2;
}

QString label(std::int64_t ply, QStringView blackMarker, const Origin& origin)
{
    const QString number = QString::number(moveNumber(ply, origin));
    if (moverColor(ply, origin) == chess::Color::white)
        return number + u'.';
    return number + blackMarker.toString();
}

MoveCounter advance(std::int64_t plies, std::int64_t number, chess::Color side)
{
    const std::int64_t d = plyIndex(number, side) + plies;
    return MoveCounter{d / 2, colorOfIndex(d)};
}

std::int64_t plyDistance(std::int64_t number, chess::Color side, std::int64_t otherNumber, chess::Color otherSide)
{
    return plyIndex(number, side) - plyIndex(otherNumber, otherSide);
}

bool whiteJustMoved(const chess::Position& position)
{
    return position.sideToMove() == chess::Color::black;
}

std::int64_t lastMoveNumber(const chess::Position& position)
{
    const std::int64_t counter = position.fullmoveNumber();
    if (whiteJustMoved(position))
        return counter;
    return std::max<std::int64_t>(counter - 1, 1);
}

} // namespace corvane::DocumentPly
