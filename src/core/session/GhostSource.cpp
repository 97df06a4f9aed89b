/*
 * Maps each kind of ghost source to two texts, a key that identifies its group of lines and the
 * name of its symbol. Neither switch has a default, so a compiler that warns about unhandled
 * enumerators points here when a kind is added.
 */
#include "core/session/GhostSource.h"

namespace corvane {

QString GhostSource::zoneKey() const {
    switch (kind_) {
    case Kind::engine:
        return QStringLiteral("engine");
    case Kind::study:
        return QStringLiteral("study:") + url_.path();
    case Kind::folder:
        // Qt writes UUIDs in lower case, so the upper-casing is part of the key: an id ending in
        // "ab12" gives a key ending in "AB12".
        return QStringLiteral("folder:") + id_.toString(QUuid::WithoutBraces).toUpper();
    case Kind::collection:
        return QStringLiteral("collection:") + id_.toString(QUuid::WithoutBraces).toUpper();
    case Kind::book:
        return QStringLiteral("book");
    case Kind::review:
        return QStringLiteral("review");
    case Kind::tree:
        return QStringLiteral("tree");
    }
    return {};
}

QString GhostSource::symbolName() const {
    switch (kind_) {
    case Kind::engine:
        return QStringLiteral("cpu");
    case Kind::study:
        return QStringLiteral("book");
    case Kind::folder:
        return QStringLiteral("folder");
    case Kind::collection:
        return QStringLiteral("books.vertical");
    case Kind::book:
        return QStringLiteral("book.pages.fill");
    case Kind::review:
        return QStringLiteral("magnifyingglass.circle.fill");
    case Kind::tree:
        return QStringLiteral("arrow.triangle.branch");
    }
    return {};
}

} // namespace corvane
