/*
 * Checks the sounds tab against a real SoundService whose players write file names to a log
 * instead of making sound. A control changes a stored setting or asks the service to play or
 * reload; the service opens files through RecordingFactory, and the outcome comes back as log
 * entries, signals or text in the tab. Plays and reloads may finish after the click that asked for
 * them, so the tests wait for a signal or a log count before they look.
 */
#include "app/settings/SoundsSettingsTab.h"
#include "app/about/AboutWindow.h"
#include "app/sound/SoundService.h"
#include "core/settings/Settings.h"
#include "support/TestSupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

#include <mutex>

namespace corvane {
namespace {

// Records the files played; no audio device involved. A file that reads
// "broken" cannot be opened.
class RecordingFactory : public SoundPlayerFactory {
  public:
    // Shared by the factory and its players, which hold it by reference, and guarded since plays
    // may come from another thread. count() takes the mutex itself, so it must not be called with
    // the lock held.
    struct Log {
        std::mutex mutex;
        QStringList played;
        qsizetype count() {
            std::lock_guard lock(mutex);
            return played.size();
        }
    };
    explicit RecordingFactory(Log& log) : log_(log) {}
    // A null player is the sign for an unreadable file. Nothing is decoded, so "ok" passes for a
    // sound and just the exact content "broken" is refused.
    std::unique_ptr<SoundPlayer> open(const QString& path) override {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly) && file.readAll() == "broken")
            return nullptr;
        struct Player : SoundPlayer {
            Log& log;
            QString name;
            Player(Log& l, QString n) : log(l), name(std::move(n)) {}
            void play(float) override {
                std::lock_guard lock(log.mutex);
                log.played << name;
            }
        };
        return std::make_unique<Player>(log_, QFileInfo(path).fileName());
    }

  private:
    Log& log_;
};

// QFile does not make missing folders, so the tests call mkpath() first. The content is written
// out when file goes out of scope and closes.
void touch(const QString& path, const QByteArray& content = "ok") {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

class SoundsSettingsTabTest : public ::testing::Test {
  protected:
    void SetUp() override {
        workspaceOpener().install([this](const QUrl& url) {
            opened << url;
            return true;
        });
    }
    // The installed opener holds this fixture, so it must be taken out before the fixture is gone.
    void TearDown() override { workspaceOpener().reset(); }

    QString userFolder() const { return root.filePath("Data/Sounds"); }
    // Built on the first call, so a test can store settings beforehand, as the one with the
    // unknown pack does. woodFile reports no file for whatever name it is given.
    SoundService& service() {
        if (!service_)
            service_ = std::make_unique<SoundService>(
                settings, std::make_unique<RecordingFactory>(log),
                SoundService::Places{.userFolder = userFolder(),
                                     .cacheFolder = root.filePath("Cache"),
                                     .woodFile = [](const QString&) { return std::optional<QString>(); }});
        return *service_;
    }
    // What choosing a row of the pop-up does.
    static void choose(QComboBox* picker, int index) {
        picker->setCurrentIndex(index);
        // Qt emits activated() for a user's choice but not for setCurrentIndex(), so it is emitted
        // by hand.
        emit picker->activated(index);
    }

    test::ScopedSettings scoped;
    test::TempDir root;
    Settings settings;
    RecordingFactory::Log log;
    std::unique_ptr<SoundService> service_;
    QList<QUrl> opened;
};

TEST_F(SoundsSettingsTabTest, FreshInstallShowsTheDefaults) {
    SoundsSettingsTab tab(settings, &service());
    tab.show();
    EXPECT_TRUE(tab.enabledToggle()->isChecked());
    // The slider counts in thousandths: 700 stands for a volume of 0.7, 250 for 0.25.
    EXPECT_EQ(tab.volumeSlider()->value(), 700);
    EXPECT_EQ(tab.packPicker()->currentText(), "Bois (CC0)");
    EXPECT_EQ(tab.packPicker()->itemText(0), "Synthétisé");
    for (const char* key : {"tessalt.sound.enabled", "tessalt.sound.volume", "tessalt.sound.pack"})
        EXPECT_FALSE(settings.contains(key)) << key;
}

TEST_F(SoundsSettingsTabTest, OffDisablesTheThreeSamplesAndSilencesTheService) {
    SoundsSettingsTab tab(settings, &service());
    tab.show();
    QSignalSpy played(&service(), &SoundService::played);
    tab.moveButton()->click();
    // One sound heard while on is the baseline; the count must still be 1 after both the direct
    // call and the click made when off.
    ASSERT_TRUE(played.wait());

    tab.enabledToggle()->click();
    EXPECT_EQ(settings.value("tessalt.sound.enabled"), false);
    for (QPushButton* button : {tab.moveButton(), tab.captureButton(), tab.mateButton()})
        EXPECT_FALSE(button->isEnabled()) << button->text().toStdString();
    service().play(SoundEffect::capture);
    tab.moveButton()->click();
    // A play queues its signal; one queued now would have landed with this.
    QMetaObject::invokeMethod(
        &service(), [] {}, Qt::QueuedConnection);
    QCoreApplication::processEvents();
    EXPECT_EQ(played.count(), 1) << "nothing plays anywhere";

    // Written from outside this time: the buttons follow the setting, not just the toggle.
    settings.setValue("tessalt.sound.enabled", true);
    EXPECT_TRUE(tab.mateButton()->isEnabled());
}

TEST_F(SoundsSettingsTabTest, SliderMapsOntoTheVolume) {
    SoundsSettingsTab tab(settings, &service());
    tab.show();
    tab.volumeSlider()->setValue(250);
    EXPECT_DOUBLE_EQ(settings.number("tessalt.sound.volume", -1), 0.25);
    EXPECT_DOUBLE_EQ(service().volume(), 0.25);
    settings.setValue("tessalt.sound.volume", 0.4);
    EXPECT_EQ(tab.volumeSlider()->value(), 400);
    EXPECT_DOUBLE_EQ(settings.number("tessalt.sound.volume", -1), 0.4) << "not written back";
}

TEST_F(SoundsSettingsTabTest, OnlyAnotherPackReloads) {
    SoundsSettingsTab tab(settings, &service());
    tab.show();
    QSignalSpy reloads(&service(), &SoundService::reloadRequested);
    // Index 1 is the wood pack, in use by default. Choosing it again writes no key, so the setting
    // stays unset until the user picks another pack.
    choose(tab.packPicker(), 1);
    EXPECT_EQ(reloads.count(), 0) << "the default pack chosen again";
    EXPECT_FALSE(settings.contains("tessalt.sound.pack"));
    choose(tab.packPicker(), 0);
    EXPECT_EQ(reloads.count(), 1);
    EXPECT_EQ(settings.string("tessalt.sound.pack"), "synth");
    EXPECT_EQ(service().currentPack(), SoundPack::synth);
    choose(tab.packPicker(), 0);
    EXPECT_EQ(reloads.count(), 1);
}

TEST_F(SoundsSettingsTabTest, AnUnknownPackShowsNoneAndIsKept) {
    settings.setValue("tessalt.sound.pack", "nope");
    SoundsSettingsTab tab(settings, &service());
    tab.show();
    EXPECT_EQ(tab.packPicker()->currentIndex(), -1);
    EXPECT_EQ(settings.string("tessalt.sound.pack"), "nope");
    // The service falls back to wood while the picker shows no choice, and the unknown name stays
    // stored.
    EXPECT_EQ(service().currentPack(), SoundPack::wood);
}

TEST_F(SoundsSettingsTabTest, OpenFolderMakesItFirst) {
    SoundsSettingsTab tab(settings, &service());
    tab.show();
    ASSERT_FALSE(QFileInfo::exists(userFolder()));
    tab.openFolderButton()->click();
    EXPECT_TRUE(QFileInfo(userFolder()).isDir());
    EXPECT_EQ(opened, QList<QUrl>{QUrl::fromLocalFile(userFolder())});
}

TEST_F(SoundsSettingsTabTest, ReloadTakesTheUsersFilesUpToTheFirstGap) {
    SoundsSettingsTab tab(settings, &service());
    tab.show();
    QDir().mkpath(userFolder());
    const QDir dir(userFolder());
    touch(dir.filePath("move.wav"));
    touch(dir.filePath("move-01.mp3"));
    // With move-02 missing the series ends at move-01, and move-03.wav is not reached. Four clicks
    // then go round the two files twice.
    touch(dir.filePath("move-03.wav"));
    tab.reloadButton()->click();
    for (int i = 0; i < 4; ++i)
        tab.moveButton()->click();
    ASSERT_TRUE(test::waitUntil([&] { return log.count() == 4; }));
    std::lock_guard lock(log.mutex);
    EXPECT_EQ(log.played, (QStringList{"move.wav", "move-01.mp3", "move.wav", "move-01.mp3"}));
}

// The folder the caption points to is shown; "Recharger" says what it took
// for each effect and names the file it could not read.
TEST_F(SoundsSettingsTabTest, ReloadSaysWhatItTookAndNamesAnUnreadableFile) {
    SoundsSettingsTab tab(settings, &service());
    tab.show();
    EXPECT_EQ(tab.folderLabel()->text(), QDir::toNativeSeparators(userFolder()));
    EXPECT_TRUE(tab.folderLabel()->isVisible());
    EXPECT_FALSE(tab.reloadResult()->isVisible()) << "nothing said before a reload";

    QDir().mkpath(userFolder());
    const QDir dir(userFolder());
    touch(dir.filePath("move.wav"));
    touch(dir.filePath("move-01.mp3"));
    // An unreadable file is skipped, unlike a missing one, which ends the series: check.wav fails
    // but check-01.wav is still taken. capture has nothing but a broken file and gets no sound;
    // mate has no file at all and is synthesized.
    touch(dir.filePath("capture.wav"), "broken");
    touch(dir.filePath("check.wav"), "broken");
    touch(dir.filePath("check-01.wav"));
    QSignalSpy reloaded(&service(), &SoundService::reloaded);
    tab.reloadButton()->click();
    ASSERT_TRUE(reloaded.wait());
    EXPECT_TRUE(tab.reloadResult()->isVisible());
    EXPECT_EQ(tab.reloadResult()->text(),
              "Sons rechargés : coup — move.wav, move-01.mp3 ; capture — aucun son ; échec — check-01.wav ; "
              "mat — synthétisé.\nFichiers illisibles, ignorés : capture.wav, check.wav");

    // One unreadable file is left, which calls for the singular wording. Just the end of the text
    // is compared, as the pack changes too.
    QFile::remove(dir.filePath("check.wav"));
    settings.setValue("tessalt.sound.pack", "synth");
    tab.reloadButton()->click();
    ASSERT_TRUE(reloaded.wait());
    EXPECT_TRUE(tab.reloadResult()->text().endsWith("\nFichier illisible, ignoré : capture.wav"))
        << tab.reloadResult()->text().toStdString();
}

} // namespace
} // namespace corvane
