#pragma once

#include "app/look/AppTooltip.h"
#include "app/settings/SettingsForm.h"

#include <QDateTime>
#include <QMessageBox>
#include <QPointer>

#include <functional>
#include <optional>

class QLabel;

class QPushButton;
class QToolButton;

namespace corvane {

// Where the data lives, a way to show it, and a dated backup copy.
class StorageSettingsTab : public SettingsPage {
    Q_OBJECT
  public:
    struct Services {
        QPointer<AppTooltips> tooltips{};
        // A destination folder asked under the title, its button saying the prompt; none when cancelled.
        std::function<std::optional<QString>(const QString& title, const QString& prompt)> chooseFolder{};
        std::function<QDateTime()> now{};
        // Shows the item selected in the file manager.
        std::function<void(const QString& path)> reveal{};
    };

    explicit StorageSettingsTab(Services services, QWidget* parent = nullptr);

    // One per data location, in order: its folder and the row's widgets.
    struct Location {
        QString title;
        QString folder;
        QLabel* path = nullptr;
        QToolButton* revealButton = nullptr;
    };
    const std::vector<Location>& locations() const { return locations_; }
    QPushButton* openLibraryButton() const { return openLibrary_; }
    QPushButton* backupButton() const { return backup_; }
    // The alert of the last backup, while it is shown.
    QMessageBox* alert() const { return alert_; }
    const std::optional<QString>& exportedFolder() const { return exportedFolder_; }

    void exportBackup();

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void refreshLocations();
    void reveal(const QString& path);

    Services services_;
    std::vector<Location> locations_;
    SettingsCaption* dataFooter_ = nullptr;
    QPushButton* openLibrary_ = nullptr;
    QPushButton* backup_ = nullptr;
    QPointer<QMessageBox> alert_;
    std::optional<QString> exportedFolder_;
};

// The file manager's window on the item, selected; its folder when no file
// manager answers; the folder's path to copy, over `parent`, when nothing opens it.
void revealInFileManager(const QString& path, QWidget* parent = nullptr);

} // namespace corvane
