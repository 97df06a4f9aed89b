#pragma once

#include "stockfish/EngineInfo.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

namespace corvane::stockfish {

// One recognised line of the engine's output: id, bestmove, info, uciok or
// readyok. Every other line gives no response.
class EngineResponse {
  public:
    using Info = EngineInfo;

    struct ID {
        enum class Kind { name, author };
        Kind kind = Kind::name;
        std::string text;
        bool operator==(const ID&) const = default;
    };
    struct BestMove {
        std::string move;
        std::optional<std::string> ponder;
        bool operator==(const BestMove&) const = default;
    };
    struct UciOk {
        bool operator==(const UciOk&) const = default;
    };
    struct ReadyOk {
        bool operator==(const ReadyOk&) const = default;
    };

    using Value = std::variant<ID, BestMove, Info, UciOk, ReadyOk>;
    // A token sequence; readers consume from its front.
    using Tokens = std::span<const std::string>;

    EngineResponse(Value v) : value_(std::move(v)) {}
    template <class T>
    requires(!std::is_same_v<std::remove_cvref_t<T>, EngineResponse> &&
             !std::is_same_v<std::remove_cvref_t<T>, Value> && std::is_constructible_v<Value, T>)
        EngineResponse(T&& v)
        : value_(std::forward<T>(v)) {}

    static EngineResponse id(ID::Kind kind, std::string text) { return ID{kind, std::move(text)}; }
    static EngineResponse bestmove(std::string move, std::optional<std::string> ponder = std::nullopt) {
        return BestMove{std::move(move), std::move(ponder)};
    }
    static EngineResponse info(Info info) { return info; }
    static EngineResponse uciok() { return UciOk{}; }
    static EngineResponse readyok() { return ReadyOk{}; }

    // The line parser: no value for a line the application does not use.
    static std::optional<EngineResponse> fromRawValue(std::string_view line);

    // Cuts a line at Unicode white space and line breaks, dropping empty pieces.
    static std::vector<std::string> tokenize(std::string_view line);
    static std::optional<EngineResponse> parseID(Tokens& tokens);
    static std::optional<EngineResponse> parseBestMove(Tokens& tokens);
    static Info parseInfo(Tokens& tokens) { return Info::parse(tokens); }

    // Bracketed text form for logs and comparison ("<uciok>", "<bestmove> e2e4").
    // It is not UCI and does not parse back.
    std::string rawValue() const;

    const Value& value() const { return value_; }
    template <class T> bool is() const { return std::holds_alternative<T>(value_); }
    template <class T> const T* get() const { return std::get_if<T>(&value_); }

    // Equal exactly when the text forms are equal.
    friend bool operator==(const EngineResponse& a, const EngineResponse& b) {
        return a.rawValue() == b.rawValue();
    }

  private:
    Value value_;
};

} // namespace corvane::stockfish
