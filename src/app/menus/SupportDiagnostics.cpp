/*
 * Builds a support report from the diagnostic journal and saves it as JSON where the user chooses.
 * The dialog runs on the calling thread and passes the path on; the report is then built and
 * written on the serial executor, and the outcome comes back to the main thread as a toast. The
 * version and system facts are gathered before the work is posted, and the journal is held by
 * reference, so it must live until the posted work has run.
 */
#include "app/menus/SupportDiagnostics.h"

#include "app/about/AboutWindow.h"
#include "app/state/FilePanels.h"
#include "concurrency/SerialExecutor.h"
#include "core/diagnostics/DiagnosticJournal.h"
#include "core/diagnostics/SupportReport.h"
#include "core/util/AtomicFile.h"
#include "core/util/ToastSink.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QPointer>

namespace corvane::SupportDiagnostics {

namespace {

// The export is recorded before the snapshot is taken; in the other order the report would lack
// its own event.
bool writeReport(DiagnosticJournal& journal, const QString& path, const std::optional<QString>& version,
                 const SupportReport::SystemFacts& system) {
    journal.record(DiagnosticJournal::Kind::supportExported);
    const QJsonObject report = SupportReport::build(version, system, journal.snapshot());
    return writeFileAtomically(path, SupportReport::encode(report));
}

// An unset version becomes no value, so the report builder can tell it from a real one.
std::optional<QString> applicationVersion() {
    const QString version = QApplication::applicationVersion();
    return version.isEmpty() ? std::nullopt : std::optional<QString>(version);
}

} // namespace

bool writeReport(DiagnosticJournal& journal, const QString& path) {
    return writeReport(journal, path, applicationVersion(), SupportReport::currentSystem());
}

void writeReportLater(DiagnosticJournal& journal, SerialExecutor& writer, const QString& path,
                      QObject* context, std::function<void(bool written)> done) {
    QPointer<QObject> receiver(context);
    // The captures are evaluated here, on the calling thread, so the task itself does not query
    // the application. The path is copied, since the caller's string may be gone when the task
    // runs.
    writer.post([&journal, path, version = applicationVersion(), system = SupportReport::currentSystem(),
                 receiver, done] {
        const bool written = writeReport(journal, path, version, system);
        // The receiver is looked at on the main thread only.
        if (QCoreApplication* app = QCoreApplication::instance())
            QMetaObject::invokeMethod(
                app,
                [receiver, done, written] {
                    // Checked when the queued call runs, not when it is posted: a receiver
                    // destroyed in between means that done is not called.
                    if (receiver)
                        done(written);
                },
                Qt::QueuedConnection);
    });
}

void exportDiagnosticReport(DiagnosticJournal& journal, SerialExecutor& writer, QWidget* parent) {
    QFileDialog dialog(parent, QStringLiteral("Exporter un diagnostic"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(QStringLiteral("Fichiers JSON (*.json)"));
    // Added when the user types a name without an extension: "rapport" is saved as "rapport.json".
    dialog.setDefaultSuffix(QStringLiteral("json"));
    dialog.selectFile(QStringLiteral("Corvane-diagnostic.json"));
    dialog.setLabelText(QFileDialog::Accept, QStringLiteral("Enregistrer"));
    dialog.setLabelText(QFileDialog::Reject, QStringLiteral("Annuler"));
    // Qt's own panel: it says what goes into the report before the user chooses.
    useFrenchFileDialog(dialog);
    // If the dialog's layout is not a grid the cast gives null, and the dialog opens without the
    // note.
    if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout())) {
        auto* message = new QLabel(QStringLiteral(
            "Ce rapport contient la version de Corvane et les événements techniques récents. Il ne "
            "contient ni parties ni comptes, et rien n'est envoyé automatiquement : vous pouvez le lire, "
            "puis le joindre à votre message au support."));
        message->setWordWrap(true);
        // rowCount() is the first row past the existing ones, so the note goes under the controls
        // and spans the full width.
        grid->addWidget(message, grid->rowCount(), 0, 1, grid->columnCount());
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    saveDiagnosticReport(journal, writer, dialog.selectedFiles().front());
}

// Returns before the file is written. The application object is the context, so the result is
// still reported after the dialog and its parent are gone.
void saveDiagnosticReport(DiagnosticJournal& journal, SerialExecutor& writer, const QString& path) {
    writeReportLater(journal, writer, path, qApp, [path](bool written) {
        if (!written) {
            toastError(QStringLiteral("Impossible d'enregistrer le diagnostic à cet emplacement."));
            return;
        }
        toastSuccess(
            QStringLiteral("Diagnostic enregistré. Vous pouvez le joindre à votre message au support."));
        // No desktop-neutral way to select a file: its folder is opened.
        openInWorkspaceOrSay(nullptr, QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
    });
}

} // namespace corvane::SupportDiagnostics
