#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace corvane::stockfish {

struct InfoValue;

// Evaluation of an info line, from the engine's point of view.
struct InfoScore {
    std::optional<double> cp;
    std::optional<std::int64_t> mate; // in moves; negative when the engine is mated
    std::optional<bool> lowerbound;
    std::optional<bool> upperbound;

    // Assigns "cp", "mate", "lowerbound" or "upperbound"; a value of the wrong
    // kind clears the field, any other sub-keyword changes nothing.
    void setField(const InfoValue& value, std::string_view subKeyword);
    std::string description() const;
    bool operator==(const InfoScore&) const = default;
};

// The line one processor is searching.
struct InfoCurrLine {
    std::optional<std::int64_t> cpunr;
    std::vector<std::string> moves;

    std::string description() const;
    bool operator==(const InfoCurrLine&) const = default;
};

// A bare keyword standing as a value (score bounds).
struct InfoFlag {
    bool operator==(const InfoFlag&) const = default;
};

// The loosely typed value passed between the tokens of an info line and its
// typed fields. monostate stands for an absent value.
struct InfoValue : std::variant<std::monostate, std::string, std::int64_t, double, InfoFlag,
                                std::vector<std::string>, InfoScore, InfoCurrLine> {
    using variant::variant;
    bool isAbsent() const { return std::holds_alternative<std::monostate>(*this); }
};

// One UCI "info" line as a typed record; every field optional.
struct EngineInfo {
    using Score = InfoScore;
    using CurrLine = InfoCurrLine;

    enum class Key {
        depth,
        seldepth,
        time,
        nodes,
        pv,
        multipv,
        score,
        currmove,
        currmovenumber,
        hashfull,
        nps,
        tbhits,
        sbhits,
        cpuload,
        string,
        refutation,
        currline,
    };
    static constexpr int keyCount = 17;

    static std::string_view keyText(Key key);
    // Exact, case-sensitive lookup.
    static std::optional<Key> keyFromText(std::string_view text);
    // Converts a raw value into the type of the keyword's field, or absent.
    static InfoValue typedValue(const InfoValue& value, std::string_view keyword);

    std::optional<std::int64_t> depth;
    std::optional<std::int64_t> seldepth;
    std::optional<std::int64_t> time;
    std::optional<std::int64_t> nodes;
    std::optional<std::vector<std::string>> pv;
    std::optional<std::int64_t> multipv;
    std::optional<Score> score;
    std::optional<std::string> currmove;
    std::optional<std::int64_t> currmovenumber;
    std::optional<double> hashfull;
    std::optional<std::int64_t> nps;
    std::optional<std::int64_t> tbhits;
    std::optional<std::int64_t> sbhits;
    std::optional<std::int64_t> cpuload;
    std::optional<std::string> string;
    std::optional<std::vector<std::string>> refutation;
    std::optional<CurrLine> currline;

    // Assigns the keyword's field; a value of another kind clears it, an
    // unknown keyword changes nothing.
    void setField(const InfoValue& value, std::string_view keyword);

    // Reads the tokens after "info", consuming all of them.
    static EngineInfo parse(std::span<const std::string>& tokens);

    // The first value no engine can send ("multipv 0", negative nodes or time,
    // "hashfull 5000"…), as "<keyword> <value>"; nothing when all are possible.
    std::optional<std::string> impossibleValue() const;

    std::string description() const;
    bool operator==(const EngineInfo&) const = default;
};

// Strict readers of numeric token text, shared with the response parser.
std::optional<std::int64_t> parseInfoInteger(std::string_view text);
std::optional<double> parseInfoReal(std::string_view text);
// Shortest text that reads back to the same value; whole numbers keep ".0".
std::string formatInfoReal(double value);

} // namespace corvane::stockfish
