#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

// The endgame tablebase's answer and the verdict the application keeps.

namespace corvane {

enum class TablebaseCategory { win, loss, draw, cursedWin, blessedLoss, unknown };

QString rawText(TablebaseCategory category);
// Only the six raw texts.
std::optional<TablebaseCategory> tablebaseCategory(const QString& raw);
// A string outside the six is unknown, so a verdict the service adds later
// still decodes; a value that is no string gives nothing.
std::optional<TablebaseCategory> decodeTablebaseCategory(const QJsonValue& value);

struct TablebaseResult {
    TablebaseCategory category = TablebaseCategory::unknown;
    std::optional<std::int64_t> dtz;
    std::optional<std::int64_t> dtm;
    std::optional<QString> bestMove;

    QJsonObject toJson() const;
    static std::optional<TablebaseResult> fromJson(const QJsonValue& value);

    friend bool operator==(const TablebaseResult&, const TablebaseResult&) = default;
};

struct SyzygyResponse {
    struct SyzygyMove {
        QString uci;
        QString san;
        std::optional<std::int64_t> dtz;
        std::optional<std::int64_t> dtm;
        TablebaseCategory category = TablebaseCategory::unknown;

        QJsonObject toJson() const;
        static std::optional<SyzygyMove> fromJson(const QJsonValue& value);

        friend bool operator==(const SyzygyMove&, const SyzygyMove&) = default;
    };

    bool checkmate = false;
    bool stalemate = false;
    bool insufficientMaterial = false;
    std::optional<std::int64_t> dtz;
    std::optional<std::int64_t> dtm;
    TablebaseCategory category = TablebaseCategory::unknown;
    std::vector<SyzygyMove> moves;

    // "insufficient_material" is the service's key.
    QJsonObject toJson() const;
    static std::optional<SyzygyResponse> fromJson(const QJsonValue& value);

    friend bool operator==(const SyzygyResponse&, const SyzygyResponse&) = default;
};

} // namespace corvane
