#pragma once

#include "app/settings/SettingsForm.h"
#include "app/sound/SoundService.h"
#include "core/settings/Settings.h"

#include <QPointer>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSlider;

namespace corvane {

// The move sounds: on or off, their volume, three to hear, the built-in
// pack, and the folder of the user's own files.
class SoundsSettingsTab : public SettingsPage {
    Q_OBJECT
  public:
    static constexpr const char* volumeKey = "tessalt.sound.volume";
    static constexpr const char* packKey = "tessalt.sound.pack";
    // The slider's steps over the volume's 0…1.
    static constexpr int volumeSteps = 1000;

    // Without a service nothing plays and nothing reloads.
    SoundsSettingsTab(Settings& settings, SoundService* sounds, QWidget* parent = nullptr);

    QCheckBox* enabledToggle() const { return enabled_; }
    QSlider* volumeSlider() const { return volume_; }
    QPushButton* moveButton() const { return move_; }
    QPushButton* captureButton() const { return capture_; }
    QPushButton* mateButton() const { return mate_; }
    // "Synthétisé" ("synth"), then "Bois (CC0)" ("wood"); none for another stored value.
    QComboBox* packPicker() const { return pack_; }
    QPushButton* openFolderButton() const { return openFolder_; }
    QPushButton* reloadButton() const { return reload_; }
    // The user's sound folder, as the caption above says: "ci-dessous".
    QLabel* folderLabel() const { return folder_; }
    // What the last "Recharger" took and could not read; hidden before one.
    QLabel* reloadResult() const { return reloadResult_; }

    // The picker's row for a stored pack: "wood" when none is stored, -1 when it names no pack.
    static int packIndex(const QVariant& stored);

  private:
    void refresh();
    void choosePack(int index);
    void openSoundFolder();
    QString soundFolder() const;

    QPointer<Settings> settings_;
    QPointer<SoundService> sounds_;
    QCheckBox* enabled_ = nullptr;
    QSlider* volume_ = nullptr;
    QPushButton* move_ = nullptr;
    QPushButton* capture_ = nullptr;
    QPushButton* mate_ = nullptr;
    QComboBox* pack_ = nullptr;
    QPushButton* openFolder_ = nullptr;
    QPushButton* reload_ = nullptr;
    QLabel* folder_ = nullptr;
    QLabel* reloadResult_ = nullptr;
    bool refreshing_ = false;
};

} // namespace corvane
