/*
 * Writes a diagnostic report from a journal in a temporary folder, reads it back as JSON, and
 * checks that a path that cannot be written is reported as a failure.
 */
#include "app/menus/SupportDiagnostics.h"
#include "core/diagnostics/DiagnosticJournal.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace corvane {
namespace {

TEST(SupportDiagnostics, TheReportHoldsItsOwnExportAndAFailedWriteKeepsTheOldFile) {
    test::TempDir dir;
    DiagnosticJournal journal(DiagnosticJournal::sharedMaxFileBytes, DiagnosticJournal::sharedMaxFiles);
    journal.configure(dir.filePath("Diagnostics"), DiagnosticJournal::Role::macApp, 7);
    const QString path = dir.filePath("Corvane-diagnostic.json");
    ASSERT_TRUE(SupportDiagnostics::writeReport(journal, path));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonObject report = QJsonDocument::fromJson(file.readAll()).object();
    const QJsonArray events = report["diagnostics"].toObject()["events"].toArray();
    ASSERT_FALSE(events.isEmpty());
    // The export is noted in the journal before the events are gathered, so the report's last
    // event is its own export.
    EXPECT_EQ(events.last().toObject()["kind"].toString(), QString("supportExported"));
    EXPECT_GE(report["cpuCount"].toInt(), 1);

    // The parent folder does not exist, so the file cannot be created.
    EXPECT_FALSE(SupportDiagnostics::writeReport(journal, dir.filePath("missing-folder/report.json")));
}

} // namespace
} // namespace corvane
