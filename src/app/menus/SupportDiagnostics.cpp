#include "app/menus/SupportDiagnostics.h"

#include "core/diagnostics/DiagnosticJournal.h"
#include "core/diagnostics/SupportReport.h"
#include "core/util/AtomicFile.h"
#include "core/util/ToastSink.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QGridLayout>
#include <QLabel>
#include <QtConcurrent>

namespace corvane::SupportDiagnostics {

bool writeReport(const QString& path) {
    DiagnosticJournal::shared().record(DiagnosticJournal::Kind::supportExported);
    // The journal reads its files on its own queue; the UI keeps running meanwhile.
    QFutureWatcher<DiagnosticJournal::Snapshot> watcher;
    QEventLoop loop;
    QObject::connect(&watcher, &QFutureWatcher<DiagnosticJournal::Snapshot>::finished, &loop,
                     &QEventLoop::quit);
    watcher.setFuture(QtConcurrent::run([] { return DiagnosticJournal::shared().snapshot(); }));
    if (!watcher.isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    const QString version = QApplication::applicationVersion();
    const QJsonObject report =
        SupportReport::build(version.isEmpty() ? std::nullopt : std::optional<QString>(version),
                             SupportReport::currentSystem(), watcher.result());
    return writeFileAtomically(path, SupportReport::encode(report));
}

void exportDiagnosticReport(QWidget* parent) {
    QFileDialog dialog(parent, QStringLiteral("Exporter un diagnostic"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(QStringLiteral("Fichiers JSON (*.json)"));
    dialog.setDefaultSuffix(QStringLiteral("json"));
    dialog.selectFile(QStringLiteral("Corvane-diagnostic.json"));
    dialog.setLabelText(QFileDialog::Accept, QStringLiteral("Enregistrer"));
    dialog.setLabelText(QFileDialog::Reject, QStringLiteral("Annuler"));
    // The panel says what goes into the report before the user chooses.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout())) {
        auto* message = new QLabel(QStringLiteral(
            "Ce rapport contient la version de Corvane et les événements techniques récents. Il ne "
            "contient ni parties ni comptes, et rien n'est envoyé automatiquement : vous pouvez le lire, "
            "puis le joindre à votre message au support."));
        message->setWordWrap(true);
        grid->addWidget(message, grid->rowCount(), 0, 1, grid->columnCount());
    }
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString path = dialog.selectedFiles().front();
    if (!writeReport(path)) {
        toastError(QStringLiteral("Impossible d'enregistrer le diagnostic à cet emplacement."));
        return;
    }
    // No desktop-neutral way to select a file: its folder is opened.
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
    toastSuccess(QStringLiteral("Diagnostic enregistré. Vous pouvez le joindre à votre message au support."));
}

} // namespace corvane::SupportDiagnostics
