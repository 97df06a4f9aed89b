#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

namespace corvane::stockfish {

// One command the application writes to the engine, as a value. Its UCI line
// is built by uciText(); the engine object refuses any command whose text
// would split into two lines (containsLineBreak()).
class EngineCommand {
  public:
    // The position argument of "position": the start position or a FEN text.
    class PositionString {
      public:
        static PositionString startpos() { return PositionString(); }
        static PositionString fen(std::string fenText) { return PositionString(std::move(fenText)); }

        // "startpos", or "fen" followed by exactly six single-blank fields.
        static std::optional<PositionString> fromRawValue(std::string_view raw);

        bool isStartpos() const { return !fen_.has_value(); }
        // The FEN text of a fen value; empty for startpos.
        const std::string& fenText() const;
        // "startpos", or "fen " followed by the FEN text.
        std::string rawValue() const;

        friend bool operator==(const PositionString& a, const PositionString& b) {
            return a.rawValue() == b.rawValue();
        }

      private:
        PositionString() = default;
        explicit PositionString(std::string fenText) : fen_(std::move(fenText)) {}
        std::optional<std::string> fen_;
    };

    using MoveList = std::vector<std::string>;

    struct Debug {
        bool on = false;
        bool operator==(const Debug&) const = default;
    };
    struct SetOption {
        std::string id;
        std::optional<std::string> value;
        bool operator==(const SetOption&) const = default;
    };
    struct Position {
        PositionString position = PositionString::startpos();
        std::optional<MoveList> moves;
        bool operator==(const Position&) const = default;
    };
    // Times in milliseconds, written as given.
    struct Go {
        std::optional<MoveList> searchmoves;
        bool ponder = false;
        std::optional<std::int64_t> wtime;
        std::optional<std::int64_t> btime;
        std::optional<std::int64_t> winc;
        std::optional<std::int64_t> binc;
        std::optional<std::int64_t> movestogo;
        std::optional<std::int64_t> depth;
        std::optional<std::int64_t> nodes;
        std::optional<std::int64_t> mate;
        std::optional<std::int64_t> movetime;
        bool infinite = false;
        bool operator==(const Go&) const = default;
    };
    struct Uci {
        bool operator==(const Uci&) const = default;
    };
    struct IsReady {
        bool operator==(const IsReady&) const = default;
    };
    struct UciNewGame {
        bool operator==(const UciNewGame&) const = default;
    };
    struct Stop {
        bool operator==(const Stop&) const = default;
    };
    struct PonderHit {
        bool operator==(const PonderHit&) const = default;
    };
    struct Quit {
        bool operator==(const Quit&) const = default;
    };

    using Value =
        std::variant<Debug, SetOption, Position, Go, Uci, IsReady, UciNewGame, Stop, PonderHit, Quit>;

    EngineCommand(Value v) : value_(std::move(v)) {}
    template <class T>
    requires(!std::is_same_v<std::remove_cvref_t<T>, EngineCommand> &&
             !std::is_same_v<std::remove_cvref_t<T>, Value> && std::is_constructible_v<Value, T>)
        EngineCommand(T&& v)
        : value_(std::forward<T>(v)) {}

    static EngineCommand debug(bool on) { return Debug{on}; }
    static EngineCommand setoption(std::string id, std::optional<std::string> value = std::nullopt) {
        return SetOption{std::move(id), std::move(value)};
    }
    static EngineCommand position(PositionString p, std::optional<MoveList> moves = std::nullopt) {
        return Position{std::move(p), std::move(moves)};
    }
    static EngineCommand go(Go params) { return params; }
    static EngineCommand uci() { return Uci{}; }
    static EngineCommand isready() { return IsReady{}; }
    static EngineCommand ucinewgame() { return UciNewGame{}; }
    static EngineCommand stop() { return Stop{}; }
    static EngineCommand ponderhit() { return PonderHit{}; }
    static EngineCommand quit() { return Quit{}; }

    const Value& value() const { return value_; }
    template <class T> bool is() const { return std::holds_alternative<T>(value_); }
    template <class T> const T* get() const { return std::get_if<T>(&value_); }

    // The UCI line, without its terminator.
    std::string uciText() const;
    // True when uciText() holds a line feed or a carriage return anywhere.
    bool containsLineBreak() const;

    bool operator==(const EngineCommand&) const = default;

  private:
    Value value_;
};

} // namespace corvane::stockfish
