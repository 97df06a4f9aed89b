#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace corvane::chess {

// The tags of a game: the seven-tag roster, the named tags below as their own
// fields, every other tag in `other` by its exact name. Empty text = absent.
struct TagRecord {
    std::string event;
    std::string site;
    std::string date;
    std::string round;
    std::string white;
    std::string black;
    std::string result;

    std::string annotator;
    std::string plyCount;
    std::string timeControl;
    std::string time;
    std::string termination;
    std::string mode;
    std::string fen;
    std::string setUp;

    std::map<std::string, std::string, std::less<>> other;

    // Sets a tag by its PGN name: a named field, else an entry of `other`.
    void set(std::string_view name, std::string value);
    // A tag by its PGN name; nothing when absent or empty.
    std::optional<std::string> get(std::string_view name) const;

    friend bool operator==(const TagRecord&, const TagRecord&) = default;
};

} // namespace corvane::chess
