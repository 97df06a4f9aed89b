/*
 * Shows the progress of a running LibraryFileImport and lets the user stop it. The constructor
 * builds the widgets, then subscribes to the import: progressChanged leads to refresh(), and
 * runningChanged closes the sheet with accept() once the import no longer runs. Cancelling goes
 * the other way, from the button or Escape to the import's cancel(). import_ is a QPointer, which
 * turns null if the import is destroyed first, so it is tested before each use.
 */
#include "app/windows/sheets/FileImportSheet.h"

#include "app/look/Appearance.h"
#include "app/look/Palette.h"
#include "app/look/Typography.h"
#include "core/gamelibrary/LibraryFileImport.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace corvane {

FileImportSheet::FileImportSheet(LibraryFileImport& import, Settings* settings, QWidget* parent)
    : QDialog(parent), import_(&import) {
    setObjectName(QStringLiteral("corvane.fileImportSheet"));
    setWindowTitle(QStringLiteral("Importation"));
    setWindowModality(Qt::WindowModal);
    // A fixed size: the counts change many times a second and must not resize the window.
    setFixedSize(460, 150);
    setAutoFillBackground(true);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(20, 16, 20, 16);
    root->setSpacing(10);
    title_ = new QLabel(this);
    title_->setObjectName(QStringLiteral("corvane.fileImportTitle"));
    title_->setFont(Typography::semibold12());
    title_->setTextFormat(Qt::PlainText);
    // Ignored lets the label be narrower than its text, so a long file name puts no demand on the
    // fixed width.
    title_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("corvane.fileImportStatus"));
    status_->setTextFormat(Qt::PlainText);
    progress_ = new QProgressBar(this);
    progress_->setObjectName(QStringLiteral("corvane.fileImportProgress"));
    progress_->setTextVisible(false);
    progress_->setFixedHeight(6);
    root->addWidget(title_);
    root->addWidget(status_);
    root->addWidget(progress_);
    auto* footer = new QHBoxLayout;
    cancel_ = new QPushButton(QStringLiteral("Annuler"), this);
    cancel_->setObjectName(QStringLiteral("corvane.fileImportCancel"));
    footer->addStretch(1);
    footer->addWidget(cancel_);
    root->addLayout(footer);

    connect(cancel_, &QPushButton::clicked, this, [this] {
        if (import_)
            import_->cancel();
    });
    // Escape stops the reading rather than hiding it.
    connect(this, &QDialog::rejected, this, [this] {
        if (import_)
            import_->cancel();
    });
    connect(&import, &LibraryFileImport::progressChanged, this, &FileImportSheet::refresh);
    connect(&import, &LibraryFileImport::runningChanged, this, [this] {
        if (!import_ || !import_->isRunning())
            accept();
        else
            refresh();
    });
    if (WindowAppearance* appearance = WindowAppearance::attach(this, settings))
        connect(appearance, &WindowAppearance::colorSchemeChanged, this, &FileImportSheet::applyScheme);
    applyScheme();
    refresh();
}

void FileImportSheet::refresh() {
    if (!import_)
        return;
    // The 40 is the layout's left and right margins, 20 each: the name gets 460 - 40 = 420 pixels
    // and loses its middle beyond that.
    title_->setText(title_->fontMetrics().elidedText(import_->fileName(), Qt::ElideMiddle, width() - 40));
    status_->setText(LibraryFileImport::progressText(import_->done(), import_->total()));
    // Busy until the file's games are counted.
    progress_->setRange(0, int(std::max<qint64>(import_->total(), 0)));
    // Set after the range, because QProgressBar ignores a value outside it: 50 games done of 200
    // need the range 0 to 200 in place. A total of zero or less gives 0 to 0, which Qt shows as
    // busy.
    progress_->setValue(int(import_->done()));
}

void FileImportSheet::applyScheme() {
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Palette::backgroundAlt.resolve(this));
    palette.setColor(QPalette::Highlight, Palette::accent.resolve(this));
    palette.setColor(QPalette::WindowText, Palette::textTitle.resolve(this));
    setPalette(palette);
    // Read after the sheet's palette is set, so the label starts from the new inherited colours
    // and overrides only its text.
    QPalette secondary = status_->palette();
    secondary.setColor(QPalette::WindowText, Palette::textSecondary.resolve(this));
    status_->setPalette(secondary);
}

} // namespace corvane
