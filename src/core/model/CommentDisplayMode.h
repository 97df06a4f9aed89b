#pragma once

#include <QString>

#include <array>
#include <optional>

namespace corvane {

// How the move list shows comments: not at all, on two lines, or in full.
class CommentDisplayMode {
  public:
    enum Value { hidden, compact, article };

    static constexpr const char* storageKey = "commentDisplayMode";
    // The earlier Boolean setting, carried over once.
    static constexpr const char* legacyStorageKey = "showComments";
    static constexpr Value defaultValue = compact;

    constexpr CommentDisplayMode(Value value) : value_(value) {}

    static const std::array<CommentDisplayMode, 3>& allCases();
    static std::optional<CommentDisplayMode> fromRawValue(const QString& raw);

    constexpr Value value() const { return value_; }
    QString rawValue() const;
    bool showsComments() const { return value_ != hidden; }
    // Lines shown per comment; none means the whole comment.
    std::optional<int> lineLimit() const;
    // The mode a toggle switches to: hidden → compact → article → hidden.
    CommentDisplayMode next() const;

    // The stored choice; a missing or unknown text gives the default.
    static CommentDisplayMode stored();
    static void store(CommentDisplayMode mode);
    // Writes "compact" or "hidden" from a Boolean "showComments" when no mode is stored yet.
    static void migrateLegacySetting();

    friend constexpr bool operator==(CommentDisplayMode a, CommentDisplayMode b) = default;

  private:
    Value value_;
};

size_t qHash(CommentDisplayMode mode, size_t seed = 0);

} // namespace corvane
