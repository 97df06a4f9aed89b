#pragma once

#include <QDialog>
#include <QPointer>

class QLabel;
class QProgressBar;
class QPushButton;

namespace corvane {

class LibraryFileImport;
class Settings;

// The reading of a PGN file as it goes: its name, the games read so far and
// a way to stop. A window-modal sheet that closes itself when the reading ends.
class FileImportSheet : public QDialog {
    Q_OBJECT
  public:
    FileImportSheet(LibraryFileImport& import, Settings* settings, QWidget* parent = nullptr);

    QLabel* statusLabel() const { return status_; }
    QProgressBar* progressBar() const { return progress_; }
    QPushButton* cancelButton() const { return cancel_; }

  private:
    void refresh();
    void applyScheme();

    QPointer<LibraryFileImport> import_;
    QLabel* title_;
    QLabel* status_;
    QProgressBar* progress_;
    QPushButton* cancel_;
};

} // namespace corvane
