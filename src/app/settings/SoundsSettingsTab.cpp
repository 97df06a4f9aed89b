/*
 * Builds the settings page for move sounds and keeps it in step with the stored settings. User
 * input is written to Settings, and its changed signal leads back to refresh(), which sets the
 * switch, slider, pack picker and test buttons from the stored values. The constructor fills the
 * widgets before connecting them, and refreshing_ later keeps the slider from writing back what
 * refresh() has just put there. The sound service is optional: without it the settings can still
 * be edited, but the test buttons and reloads do nothing.
 */
#include "app/settings/SoundsSettingsTab.h"

#include "app/about/AboutWindow.h"
#include "app/look/Typography.h"
#include "app/sound/SoundService.h"
#include "core/settings/Settings.h"
#include "core/storage/AppDataDirectory.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace corvane {

namespace {

// The position here is also the picker's row and the result of packIndex(), so the order must
// match the addItem() calls in the constructor.
const char* const packValues[] = {"synth", "wood"};

// Adding a button to the layout makes the row its parent. The trailing stretch keeps the buttons
// at the left at their natural width.
QWidget* buttonRow(std::initializer_list<QWidget*> buttons) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    for (QWidget* button : buttons)
        layout->addWidget(button);
    layout->addStretch();
    return row;
}

} // namespace

SoundsSettingsTab::SoundsSettingsTab(Settings& settings, SoundService* sounds, QWidget* parent)
    : SettingsPage(parent), settings_(&settings), sounds_(sounds) {
    setObjectName(QStringLiteral("corvane.settings.sounds"));

    SettingsSection* playback = addSection(QStringLiteral("Lecture"));
    enabled_ = new QCheckBox(QStringLiteral("Activer les sons"));
    playback->addRow(enabled_);
    auto* volumeRow = new QWidget;
    auto* volumeLayout = new QHBoxLayout(volumeRow);
    volumeLayout->setContentsMargins(0, 0, 0, 0);
    auto* volumeLabel = new QLabel(QStringLiteral("Volume"), volumeRow);
    volumeLabel->setFixedWidth(60);
    volumeLayout->addWidget(volumeLabel);
    volume_ = new QSlider(Qt::Horizontal, volumeRow);
    // QSlider holds only integers, so the 0 to 1 volume is spread over volumeSteps positions:
    // position 650 is stored as 0.65.
    volume_->setRange(0, volumeSteps);
    volume_->setAccessibleName(QStringLiteral("Volume"));
    volumeLayout->addWidget(volume_, 1);
    playback->addRow(volumeRow);
    move_ = new QPushButton(QStringLiteral("Coup"));
    capture_ = new QPushButton(QStringLiteral("Capture"));
    mate_ = new QPushButton(QStringLiteral("Mat"));
    playback->addRow(buttonRow({move_, capture_, mate_}));

    SettingsSection* packSection = addSection(QStringLiteral("Pack de sons"));
    auto* packRow = new QWidget;
    auto* packLayout = new QHBoxLayout(packRow);
    packLayout->setContentsMargins(0, 0, 0, 0);
    packLayout->addWidget(new QLabel(QStringLiteral("Pack de sons"), packRow));
    packLayout->addStretch();
    pack_ = new QComboBox(packRow);
    pack_->setAccessibleName(QStringLiteral("Pack de sons"));
    pack_->addItem(soundPackDisplayName(SoundPack::synth), QString::fromLatin1(packValues[0]));
    pack_->addItem(soundPackDisplayName(SoundPack::wood), QString::fromLatin1(packValues[1]));
    packLayout->addWidget(pack_);
    packSection->addRow(packRow);
    packSection->addCaption(QStringLiteral(
        "« Bois (CC0) » : sons de coup et de capture enregistrés, domaine public (défaut) — les effets qu'il "
        "ne couvre pas (échec, mat) retombent sur le synthétisé. « Synthétisé » : sons générés à la volée."));

    SettingsSection* user = addSection(QStringLiteral("Pack utilisateur (avancé)"));
    user->addCaption(QStringLiteral(
        "Vous pouvez aussi imposer vos propres fichiers (priorité sur le pack ci-dessus) : déposez des "
        ".wav/.mp3 dans le dossier ci-dessous, nommés move/capture/check/checkmate."));
    folder_ = new QLabel(QDir::toNativeSeparators(soundFolder()));
    folder_->setObjectName(QStringLiteral("corvane.settings.sounds.folder"));
    // Plain text keeps a path that contains markup characters from being rendered as rich text.
    folder_->setTextFormat(Qt::PlainText);
    folder_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    folder_->setFont(Typography::sized(11, QFont::Normal, true));
    user->addRow(folder_);
    openFolder_ = new QPushButton(QStringLiteral("Ouvrir le dossier Sons"));
    reload_ = new QPushButton(QStringLiteral("Recharger"));
    user->addRow(buttonRow({openFolder_, reload_}));
    reloadResult_ = new SettingsCaption(QString());
    reloadResult_->setObjectName(QStringLiteral("corvane.settings.sounds.reloaded"));
    reloadResult_->setVisible(false);
    user->addRow(reloadResult_);

    // Runs before the connections below, so the initial values reach none of their handlers.
    refresh();
    // The clicked signal comes from the user and not from setChecked(), so refresh() needs no
    // guard for this box.
    connect(enabled_, &QCheckBox::clicked, this,
            [this](bool on) { settings_->setValue(QLatin1String(SoundService::enabledKey), on); });
    // Unlike clicked, valueChanged also fires for setValue(), hence the refreshing_ check.
    connect(volume_, &QSlider::valueChanged, this, [this](int value) {
        if (!refreshing_)
            settings_->setValue(QLatin1String(volumeKey), double(value) / volumeSteps);
    });
    // The service and its enabled state are looked up at each click, not when the button is
    // connected.
    auto playOnClick = [this](QPushButton* button, SoundEffect effect) {
        connect(button, &QPushButton::clicked, this, [this, effect] {
            if (sounds_ && sounds_->isEnabled())
                sounds_->play(effect);
        });
    };
    playOnClick(move_, SoundEffect::move);
    playOnClick(capture_, SoundEffect::capture);
    playOnClick(mate_, SoundEffect::checkmate);
    // QComboBox emits activated for a user's choice only, so setCurrentIndex() in refresh() never
    // reaches choosePack(). It also fires when the current row is picked again, which choosePack()
    // filters out.
    connect(pack_, &QComboBox::activated, this, &SoundsSettingsTab::choosePack);
    connect(openFolder_, &QPushButton::clicked, this, &SoundsSettingsTab::openSoundFolder);
    connect(reload_, &QPushButton::clicked, this, [this] {
        if (!sounds_)
            return;
        // Progress text goes up before the reload starts, so that the result, delivered through
        // the reloaded signal, replaces it.
        reloadResult_->setText(QStringLiteral("Rechargement…"));
        reloadResult_->setVisible(true);
        sounds_->reloadAsync();
    });
    // Listens to the service rather than the button, so a reload begun by choosePack() reports
    // here too.
    if (sounds_)
        connect(sounds_, &SoundService::reloaded, this, [this](const SoundReload& result) {
            reloadResult_->setText(result.text());
            reloadResult_->setVisible(true);
        });
    // Covers changes made elsewhere as well as this page's own writes; other keys are ignored.
    connect(&settings, &Settings::changed, this, [this](const QString& key) {
        if (key == QLatin1String(SoundService::enabledKey) || key == QLatin1String(volumeKey) ||
            key == QLatin1String(packKey))
            refresh();
    });
}

// Nothing stored gives 1, "synth" gives 0 and "wood" gives 1. Other text gives -1, which leaves
// the picker with no selection. The match is case-sensitive.
int SoundsSettingsTab::packIndex(const QVariant& stored) {
    if (!stored.isValid())
        return 1;
    const QString raw = stored.toString();
    for (int i = 0; i < 2; ++i)
        if (raw == QLatin1String(packValues[i]))
            return i;
    return -1;
}

void SoundsSettingsTab::refresh() {
    if (!settings_)
        return;
    // setValue() emits valueChanged at once. Unguarded, a stored 0.12345 would become position 123
    // and be written back as 0.123.
    refreshing_ = true;
    const bool on = SoundService::isEnabled(*settings_);
    enabled_->setChecked(on);
    for (QPushButton* button : {move_, capture_, mate_})
        button->setEnabled(on);
    // Clamping comes before scaling: 0.7 gives position 700, while an out-of-range 1.4 is cut to
    // 1.0 and gives 1000.
    const double volume = std::clamp(settings_->number(QLatin1String(volumeKey), 0.7), 0.0, 1.0);
    volume_->setValue(int(std::lround(volume * volumeSteps)));
    pack_->setCurrentIndex(packIndex(settings_->value(QLatin1String(packKey))));
    refreshing_ = false;
}

void SoundsSettingsTab::choosePack(int index) {
    if (index < 0 || index > 1)
        return;
    const QString value = QString::fromLatin1(packValues[index]);
    // A stored value that names no pack maps to -1, so it differs from either row and any choice
    // replaces it.
    const QVariant stored = settings_->value(QLatin1String(packKey));
    // The same pack again, stored or by default, needs no reload.
    if (packIndex(stored) == index)
        return;
    // Stored before the reload starts, so a reload that reads the setting finds the new pack.
    settings_->setValue(QLatin1String(packKey), value);
    if (sounds_)
        sounds_->reloadAsync();
}

// Without a service the path is built from the data folder, so the label and the open button still
// have a target.
QString SoundsSettingsTab::soundFolder() const {
    return sounds_ ? sounds_->userFolder() : QDir(appDataDirectory()).filePath(QStringLiteral("Sounds"));
}

void SoundsSettingsTab::openSoundFolder() {
    const QString folder = soundFolder();
    // A folder that cannot be made is still asked for: the file manager then shows nothing.
    QDir().mkpath(folder);
    openInWorkspaceOrSay(this, QUrl::fromLocalFile(folder));
}

} // namespace corvane
