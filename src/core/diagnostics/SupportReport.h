#pragma once

#include "core/diagnostics/DiagnosticJournal.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>

namespace corvane {

// The report a user attaches to a message to the support: versions, the
// machine's size and the journal's recent technical events. No games, no
// accounts, no tokens.
namespace SupportReport {

struct SystemFacts {
    // The distribution's name, e.g. "Debian GNU/Linux 12 (bookworm)".
    QString platform;
    // The kernel's major, minor and patch numbers.
    std::array<int, 3> osVersion{};
    int cpuCount = 0;
    std::uint64_t memoryBytes = 0;
};

SystemFacts currentSystem();

// Whole GiB, the remainder dropped.
constexpr std::uint64_t memoryGB(std::uint64_t bytes) {
    return bytes >> 30;
}

// "0" when the version is missing.
QJsonObject build(const std::optional<QString>& appVersion, const SystemFacts& system,
                  const DiagnosticJournal::Snapshot& snapshot);
// Pretty-printed, keys sorted.
QByteArray encode(const QJsonObject& report);

// The kernel's version text as three numbers; missing parts are 0.
std::array<int, 3> versionNumbers(const QString& text);

} // namespace SupportReport

} // namespace corvane
