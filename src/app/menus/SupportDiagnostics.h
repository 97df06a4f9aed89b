#pragma once

#include <QString>
#include <QUrl>

#include <functional>

class QObject;
class QWidget;

namespace corvane {

class DiagnosticJournal;

// The two support commands of the Help menu.
namespace SupportDiagnostics {

// Asks where to write the report, writes it with this export's own journal
// event in it, shows the folder and says so in a toast. Cancelling does nothing.
void exportDiagnosticReport(DiagnosticJournal& journal, QWidget* parent);

// Writes the report to the path; false when it could not be written (the
// previous file stays whole). Waits for the journal's queue: not for the UI thread.
bool writeReport(DiagnosticJournal& journal, const QString& path);

// The same on the report's own executor; `done` runs later on the main
// thread, unless the context (an object of the main thread) is gone by then.
void writeReportLater(DiagnosticJournal& journal, const QString& path, QObject* context,
                      std::function<void(bool written)> done);

} // namespace SupportDiagnostics

} // namespace corvane
