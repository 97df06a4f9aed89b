#pragma once

#include <QString>
#include <QUrl>

#include <functional>

class QObject;
class QWidget;

namespace corvane {

class DiagnosticJournal;
class SerialExecutor;

// The two support commands of the Help menu.
namespace SupportDiagnostics {

// Asks where to write the report, writes it with this export's own journal
// event in it, shows the folder and says so in a toast. Cancelling does nothing.
// The report is written on `writer`, which must outlive the journal's use.
void exportDiagnosticReport(DiagnosticJournal& journal, SerialExecutor& writer, QWidget* parent);

// What the export does once the path is chosen: writes the report on
// `writer`, then opens its folder (or gives its path to copy when nothing
// opens it) and says so in a toast, or says that it could not be written.
void saveDiagnosticReport(DiagnosticJournal& journal, SerialExecutor& writer, const QString& path);

// Writes the report to the path; false when it could not be written (the
// previous file stays whole). Waits for the journal's queue: not for the UI thread.
bool writeReport(DiagnosticJournal& journal, const QString& path);

// The same on `writer`; `done` runs later on the main thread, unless the
// context (an object of the main thread) is gone by then.
void writeReportLater(DiagnosticJournal& journal, SerialExecutor& writer, const QString& path,
                      QObject* context, std::function<void(bool written)> done);

} // namespace SupportDiagnostics

} // namespace corvane
