#pragma once

#include "core/positions/PositionQuery.h"

#include <QUuid>

#include <optional>

namespace corvane {

// The place the games browser shows. A plain value with no stored form.
class BrowserPlace {
  public:
    // In declaration order; the ordinal feeds the hash.
    enum class Kind { all, online, library, libraryRoot, folder, tag, smartFolder, position };

    static BrowserPlace all() { return BrowserPlace(Kind::all); }
    static BrowserPlace online() { return BrowserPlace(Kind::online); }
    static BrowserPlace library() { return BrowserPlace(Kind::library); }
    // The library's games that are in no folder.
    static BrowserPlace libraryRoot() { return BrowserPlace(Kind::libraryRoot); }
    static BrowserPlace folder(const QUuid& id) { return BrowserPlace(Kind::folder, id); }
    static BrowserPlace tag(const QUuid& id) { return BrowserPlace(Kind::tag, id); }
    static BrowserPlace smartFolder(const QUuid& id) { return BrowserPlace(Kind::smartFolder, id); }
    static BrowserPlace position(const PositionQuery& query) { return BrowserPlace(query); }

    Kind kind() const { return kind_; }
    int ordinal() const { return int(kind_); }
    // The folder, tag or saved view; the null UUID for the other cases.
    const QUuid& id() const { return id_; }
    const std::optional<PositionQuery>& positionQuery() const { return query_; }

    // A position compares by its query's key alone.
    friend bool operator==(const BrowserPlace& a, const BrowserPlace& b);

  private:
    explicit BrowserPlace(Kind kind, QUuid id = {}) : kind_(kind), id_(id) {}
    explicit BrowserPlace(const PositionQuery& query) : kind_(Kind::position), query_(query) {}

    Kind kind_;
    QUuid id_;
    std::optional<PositionQuery> query_;
};

size_t qHash(const BrowserPlace& place, size_t seed = 0);

} // namespace corvane
