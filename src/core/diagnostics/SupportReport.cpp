/*
 * Collects facts about the machine and joins them with the app version and a journal snapshot into
 * one JSON support report. The steps are separate: currentSystem fills the facts, build assembles
 * the object from them, and encode turns it into text.
 */
#include "core/diagnostics/SupportReport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSysInfo>
#include <QThread>

#include <unistd.h>

namespace corvane::SupportReport {

std::array<int, 3> versionNumbers(const QString& text) {
    // "6.1.0-18-amd64" gives 6, 1, 0.
    static const QRegularExpression leading(QStringLiteral("^(\\d+)(?:\\.(\\d+))?(?:\\.(\\d+))?"));
    const QRegularExpressionMatch match = leading.match(text);
    std::array<int, 3> numbers{};
    // Group i + 1 holds part i. A group that took no part in the match gives an empty string and
    // so 0: "6.1" yields 6, 1, 0.
    for (int i = 0; i < 3; ++i)
        numbers[i] = match.hasMatch() ? match.captured(i + 1).toInt() : 0;
    return numbers;
}

SystemFacts currentSystem() {
    SystemFacts facts;
    facts.platform = QSysInfo::prettyProductName();
    facts.osVersion = versionNumbers(QSysInfo::kernelVersion());
    facts.cpuCount = QThread::idealThreadCount();
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    // sysconf returns -1 when it cannot tell, and memoryBytes then stays 0. Widening first keeps
    // the product from overflowing a 32-bit long.
    if (pages > 0 && pageSize > 0)
        facts.memoryBytes = std::uint64_t(pages) * std::uint64_t(pageSize);
    return facts;
}

QJsonObject build(const std::optional<QString>& appVersion, const SystemFacts& system,
                  const DiagnosticJournal::Snapshot& snapshot) {
    QJsonObject report;
    report.insert(QStringLiteral("application"), QStringLiteral("Corvane"));
    report.insert(QStringLiteral("platform"), system.platform);
    report.insert(QStringLiteral("appVersion"), appVersion.value_or(QStringLiteral("0")));
    report.insert(QStringLiteral("osVersion"),
                  QJsonArray{system.osVersion[0], system.osVersion[1], system.osVersion[2]});
    report.insert(QStringLiteral("cpuCount"), system.cpuCount);
    // 17179869184 bytes are reported as 16, and anything below 1 GiB as 0.
    report.insert(QStringLiteral("memoryGB"), qint64(memoryGB(system.memoryBytes)));
    report.insert(QStringLiteral("diagnostics"), snapshot.toJson());
    return report;
}

QByteArray encode(const QJsonObject& report) {
    // QJsonObject keeps its keys sorted, so the indented text is too.
    return QJsonDocument(report).toJson(QJsonDocument::Indented);
}

} // namespace corvane::SupportReport
