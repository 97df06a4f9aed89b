/*
 * Checks that raw system figures become the right numbers and that the report built from them
 * survives a trip through JSON text. The facts, the journal snapshot and an optional app version
 * go into build, encode turns the result into bytes, and the test parses those bytes again, so
 * both steps are covered together.
 */
#include "core/diagnostics/SupportReport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

namespace corvane {
namespace {

TEST(SupportReport, MemoryIsWholeGiBAndTheKernelVersionIsThreeNumbers) {
    // 16 × 1024³ is 17179869184, so this is exactly 16; one byte less must give 15, since the size
    // is cut down and not rounded.
    EXPECT_EQ(SupportReport::memoryGB(17179869184ull), 16u);
    EXPECT_EQ(SupportReport::memoryGB(17179869183ull), 15u);
    // Text after the third number is ignored, a missing number counts as 0, and empty text gives
    // three zeros.
    const std::pair<const char*, std::array<int, 3>> cases[] = {
        {"6.1.0-18-amd64", {6, 1, 0}}, {"15.3.1", {15, 3, 1}}, {"5.10", {5, 10, 0}}, {"", {0, 0, 0}}};
    for (const auto& [text, numbers] : cases)
        EXPECT_EQ(SupportReport::versionNumbers(text), numbers) << text;
}

TEST(SupportReport, HasThePartsKeysSortedAndNoSecrets) {
    SupportReport::SystemFacts system{"Debian GNU/Linux 12 (bookworm)", {6, 1, 0}, 8, 17179869183ull};
    DiagnosticJournal::Snapshot snapshot;
    DiagnosticJournal::Event event;
    event.kind = DiagnosticJournal::Kind::supportExported;
    snapshot.events.push_back(event);
    const QByteArray text = SupportReport::encode(SupportReport::build(std::nullopt, system, snapshot));
    const QJsonObject report = QJsonDocument::fromJson(text).object();
    // QJsonObject returns its keys sorted, so this proves the exact set of keys: an added key
    // fails here until it is listed. The order in the text is checked separately below.
    EXPECT_EQ(report.keys(), (QStringList{"appVersion", "application", "cpuCount", "diagnostics", "memoryGB",
                                          "osVersion", "platform"}));
    // No app version was passed to build, so the report carries "0" in its place.
    EXPECT_EQ(report["appVersion"].toString(), QString("0"));
    EXPECT_EQ(report["application"].toString(), QString("Corvane"));
    EXPECT_EQ(report["platform"].toString(), QString("Debian GNU/Linux 12 (bookworm)"));
    EXPECT_EQ(report["osVersion"].toArray(), (QJsonArray{6, 1, 0}));
    EXPECT_EQ(report["cpuCount"].toInt(), 8);
    EXPECT_EQ(report["memoryGB"].toInteger(), 15);
    EXPECT_EQ(report["diagnostics"].toObject()["schemaVersion"].toInt(), 1);
    EXPECT_EQ(report["diagnostics"].toObject()["events"].toArray().size(), 1);
    // Pretty-printed, top-level keys in sorted order.
    EXPECT_LT(text.indexOf("\"appVersion\""), text.indexOf("\"platform\""));
    EXPECT_TRUE(text.contains("\n    \""));
    EXPECT_EQ(SupportReport::build(QString("0.1.0"), system, {})["appVersion"].toString(), QString("0.1.0"));
}

} // namespace
} // namespace corvane
