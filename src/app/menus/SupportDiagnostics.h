#pragma once

#include <QString>
#include <QUrl>

class QWidget;

namespace corvane {

// The two support commands of the Help menu.
namespace SupportDiagnostics {

// Asks where to write the report, writes it with this export's own journal
// event in it, shows the folder and says so in a toast. Cancelling does nothing.
void exportDiagnosticReport(QWidget* parent);

// Writes the report to the path; false when it could not be written (the
// previous file stays whole). The journal is read off the UI thread.
bool writeReport(const QString& path);

} // namespace SupportDiagnostics

} // namespace corvane
