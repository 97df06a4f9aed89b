/*
 * Holds a move's sources in one of two forms, told apart by refs_: when set, each ref indexes into
 * the shared games_; when null, list_ owns whole records. Reading methods choose the form on each
 * call, while append and reserve first switch to the owned form through detach.
 */
#include "core/library/PositionMatches.h"

namespace corvane {

const PositionMatches& PositionMatches::empty() {
    static const PositionMatches value;
    return value;
}

// Rows and paths in refs must be valid indexes into games, as the readers use them unchecked.
MoveSources::MoveSources(std::shared_ptr<const Games> games, std::vector<Ref> refs)
    : games_(std::move(games)), refs_(std::make_shared<const std::vector<Ref>>(std::move(refs))) {}

const LibraryGame& MoveSources::gameAt(qsizetype i) const {
    return refs_ ? games_->games[(*refs_)[size_t(i)].row] : list_[i].game;
}

qint64 MoveSources::plyAt(qsizetype i) const {
    return refs_ ? qint64((*refs_)[size_t(i)].ply) : list_[i].ply;
}

bool MoveSources::isMainLineAt(qsizetype i) const {
    return refs_ ? (*refs_)[size_t(i)].path == noPath : list_[i].isMainLine();
}

std::optional<QString> MoveSources::pathAt(qsizetype i) const {
    if (!refs_)
        return list_[i].path;
    const quint32 path = (*refs_)[size_t(i)].path;
    return path == noPath ? std::nullopt : std::optional(games_->paths[path]);
}

MoveSource MoveSources::at(qsizetype i) const {
    if (!refs_)
        return list_[i];
    return MoveSource{gameAt(i), plyAt(i), pathAt(i)};
}

void MoveSources::detach() {
    if (!refs_)
        return;
    QList<MoveSource> list;
    list.reserve(size());
    for (qsizetype i = 0; i < size(); ++i)
        list.push_back(at(i));
    // The copy must be complete before refs_ is reset, because size() and at() read through it.
    list_ = std::move(list);
    refs_.reset();
    games_.reset();
}

void MoveSources::append(MoveSource source) {
    detach();
    list_.push_back(std::move(source));
}

void MoveSources::reserve(qsizetype count) {
    detach();
    list_.reserve(count);
}

bool MoveSources::operator==(const MoveSources& other) const {
    if (size() != other.size())
        return false;
    // Shared refs over the same games settle equality without a walk.
    if (refs_ && refs_ == other.refs_ && games_ == other.games_)
        return true;
    for (qsizetype i = 0; i < size(); ++i)
        if (gameAt(i).id() != other.gameAt(i).id() || plyAt(i) != other.plyAt(i) ||
            pathAt(i) != other.pathAt(i))
            return false;
    return true;
}

} // namespace corvane
