/*
 * Reads and writes game tags by name through one shared lookup. A name the lookup knows leads to
 * its own member, and any other name goes to the `other` map. Setting empty text stores it, and
 * get() then reports the tag as absent.
 */
#include "chess/TagRecord.h"

namespace corvane::chess {

namespace {

// Record is deduced as const when get() calls, which makes Ptr a pointer to const, so one table
// serves both callers. Matching is exact: "event" misses "Event" and ends up in `other`.
template <class Record> auto* field(Record& r, std::string_view name) {
    using Ptr = decltype(&r.event);
    struct Entry {
        std::string_view name;
        Ptr ptr;
    };
    const Entry entries[] = {
        {"Event", &r.event},       {"Site", &r.site},
        {"Date", &r.date},         {"Round", &r.round},
        {"White", &r.white},       {"Black", &r.black},
        {"Result", &r.result},     {"Annotator", &r.annotator},
        {"PlyCount", &r.plyCount}, {"TimeControl", &r.timeControl},
        {"Time", &r.time},         {"Termination", &r.termination},
        {"Mode", &r.mode},         {"FEN", &r.fen},
        {"SetUp", &r.setUp},
    };
    for (const Entry& e : entries)
        if (e.name == name)
            return e.ptr;
    return static_cast<Ptr>(nullptr);
}

} // namespace

void TagRecord::set(std::string_view name, std::string value) {
    if (auto* f = field(*this, name))
        *f = std::move(value);
    else
        other.insert_or_assign(std::string(name), std::move(value));
}

std::optional<std::string> TagRecord::get(std::string_view name) const {
    if (const auto* f = field(*this, name))
        return f->empty() ? std::nullopt : std::optional<std::string>(*f);
    const auto it = other.find(name);
    if (it == other.end() || it->second.empty())
        return std::nullopt;
    return it->second;
}

} // namespace corvane::chess
