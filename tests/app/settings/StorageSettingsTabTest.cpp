/*
 * Runs a StorageSettingsTab against a temporary data folder, with the folder panel, the clock and
 * the file manager replaced by closures of the fixture. Each test builds the tab from services(),
 * shows it, acts on its widgets, then compares labels, icons or the alert with what the closures
 * recorded and what is on disk. The value of chosen at the moment of the click decides whether a
 * backup has a destination or counts as cancelled.
 */
#include "app/settings/StorageSettingsTab.h"
#include "app/look/Appearance.h"
#include "app/look/Palette.h"
#include "core/analysisstore/AnalysisCache.h"
#include "support/ScopedDataFolder.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace corvane {
namespace {

// The colour of the symbol's solid pixels; invalid when the icon has none.
QColor symbolColour(const QAbstractButton* button) {
    const QImage image = button->icon().pixmap(QSize(16, 16)).toImage();
    // Blended edge pixels are skipped: their colour can be off by rounding and would fail an exact
    // comparison.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) == 255)
                return QColor(image.pixel(x, y)).toRgb();
    // An invalid colour differs from any valid one, so an icon with no opaque pixel fails the test
    // instead of slipping through.
    return {};
}

class StorageSettingsTabTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // QFile creates no parent folders, so this must come before the file is opened.
        QDir().mkpath(root.filePath("data/Library"));
        QFile games(root.filePath("data/Library/games.json"));
        ASSERT_TRUE(games.open(QIODevice::WriteOnly));
        games.write("[]");
        QDir().mkpath(root.filePath("dest"));
    }
    // The closures capture the fixture, so a tab built from them must not outlive it; each test
    // keeps its tab as a local.
    StorageSettingsTab::Services services() {
        return {
            .chooseFolder = [this](const QString& title, const QString& prompt) -> std::optional<QString> {
                // Recorded before the answer is given, so a cancelled panel still counts as asked.
                titles << title;
                prompts << prompt;
                return chosen;
            },
            .now = [] { return QDateTime(QDate(2025, 6, 7), QTime(9, 15)); },
            .reveal = [this](const QString& path) { revealed << path; }};
    }

    // Declared before the folder override, which needs its path; destruction runs the other way,
    // so the override ends before the directory is deleted.
    test::TempDir root;
    test::ScopedDataFolder folder{root.filePath("data")};
    // Empty stands for a panel the user cancelled, and is the default.
    std::optional<QString> chosen;
    QStringList titles;
    QStringList prompts;
    QStringList revealed;
};

TEST_F(StorageSettingsTabTest, ShowsTheThreeLocationsAndRevealsThem) {
    StorageSettingsTab tab(services());
    tab.show();
    ASSERT_EQ(tab.locations().size(), 3u);
    const QStringList folders{root.filePath("data/Library"), AnalysisCache::folder(),
                              root.filePath("data/LichessCache")};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(tab.locations()[i].folder, folders[int(i)]);
        EXPECT_TRUE(tab.locations()[i].path->textInteractionFlags() & Qt::TextSelectableByMouse);
        QTest::mouseClick(tab.locations()[i].revealButton, Qt::LeftButton);
    }
    // Comparing whole lists checks the order too: each button must reveal its own row's folder,
    // once.
    EXPECT_EQ(revealed, folders);
    EXPECT_EQ(tab.locations()[0].title, "Bibliothèque (parties + dossiers + tags)");
    EXPECT_EQ(tab.locations()[0].revealButton->accessibleName(), "Révéler dans le gestionnaire de fichiers");
}

TEST_F(StorageSettingsTabTest, ALongPathIsCutInTheMiddle) {
    // Three names of 40 characters make over 120 characters of path, too long for a tab 500 pixels
    // wide.
    const QString deep =
        root.filePath("data/" + QString(40, 'a') + "/" + QString(40, 'b') + "/" + QString(40, 'c'));
    test::ScopedDataFolder longer(deep);
    StorageSettingsTab tab(services());
    tab.show();
    tab.resize(500, 600);
    tab.show();
    QLabel* path = tab.locations()[0].path;
    // The shortened text may come only after a layout pass, so the test polls for the ellipsis
    // instead of reading the label at once.
    ASSERT_TRUE(test::waitUntil([&] { return path->text().contains(QChar(0x2026)); }));
    EXPECT_TRUE(path->text().endsWith("/Library"));
    EXPECT_FALSE(path->text().contains('\n'));
}

TEST_F(StorageSettingsTabTest, BackupsReportTheirFolderAndAFailureItsReasonInFrench) {
    chosen = root.filePath("dest");
    StorageSettingsTab tab(services());
    tab.show();
    QTest::mouseClick(tab.backupButton(), Qt::LeftButton);
    EXPECT_EQ(titles, QStringList{"Choisir un dossier de destination"});
    EXPECT_EQ(prompts, QStringList{"Sauvegarder ici"});
    // The name comes from the fixed clock: 7 June 2025 at 09:15 gives 2025-06-07_0915.
    const QString made = root.filePath("dest/Corvane-backup-2025-06-07_0915");
    EXPECT_TRUE(QFile::exists(made + "/Library/games.json"));
    ASSERT_TRUE(tab.alert());
    EXPECT_EQ(tab.alert()->text(), "Sauvegarde créée");
    EXPECT_EQ(tab.alert()->informativeText(), "Copie écrite dans :\n" + made);
    QPushButton* show = nullptr;
    for (QAbstractButton* button : tab.alert()->buttons())
        if (button->text() == "Révéler dans le gestionnaire de fichiers")
            show = qobject_cast<QPushButton*>(button);
    ASSERT_TRUE(show);
    show->click();
    EXPECT_EQ(revealed.last(), made);

    // The same minute: a folder of its own.
    QTest::mouseClick(tab.backupButton(), Qt::LeftButton);
    ASSERT_TRUE(tab.alert());
    EXPECT_EQ(tab.alert()->text(), "Sauvegarde créée");
    EXPECT_EQ(tab.alert()->informativeText(), "Copie écrite dans :\n" + made + "-2");
    EXPECT_EQ(tab.exportedFolder(), made + "-2");

    // With its source gone, the third backup fails although the destination is still good.
    QDir(root.filePath("data/Library")).removeRecursively();
    QTest::mouseClick(tab.backupButton(), Qt::LeftButton);
    ASSERT_TRUE(tab.alert());
    EXPECT_EQ(tab.alert()->text(), "La sauvegarde a échoué");
    EXPECT_EQ(tab.alert()->informativeText(), "Impossible de copier « Library » : ce dossier n'existe pas.");
    EXPECT_EQ(tab.exportedFolder(), made + "-2") << "kept from the backup that succeeded";
}

// The shipped symbols are black: each is drawn in the scheme's own colour, again when it changes.
TEST_F(StorageSettingsTabTest, ActionSymbolsFollowTheScheme) {
    StorageSettingsTab tab(services());
    tab.show();
    const QAbstractButton* buttons[] = {tab.backupButton(), tab.openLibraryButton(),
                                        tab.locations()[0].revealButton};
    // Dark comes first, so the light pass starts from symbols already tinted and fails if they are
    // not redrawn.
    for (const ColorScheme scheme : {ColorScheme::dark, ColorScheme::light}) {
        // As the window's appearance does it: the scheme, then its palette.
        tab.setProperty("corvane.colorScheme", int(scheme));
        tab.setPalette(paletteFor(scheme));
        for (const QAbstractButton* button : buttons)
            EXPECT_EQ(symbolColour(button), Palette::textSecondary.resolve(scheme))
                << button->text().toStdString() << (scheme == ColorScheme::dark ? " dark" : " light");
        const QString folder = QStringLiteral(CORVANE_BINARY_DIR "/screenshots");
        QDir().mkpath(folder);
        tab.grab().save(folder + (scheme == ColorScheme::dark ? "/settings-storage-dark.png"
                                                              : "/settings-storage-light.png"));
    }
}

// Leaves chosen empty: the panel is asked once, then no alert appears and the destination stays
// empty.
TEST_F(StorageSettingsTabTest, CancelledPanelWritesNothing) {
    StorageSettingsTab tab(services());
    tab.show();
    QTest::mouseClick(tab.backupButton(), Qt::LeftButton);
    EXPECT_EQ(titles.size(), 1);
    EXPECT_FALSE(tab.alert());
    EXPECT_TRUE(QDir(root.filePath("dest")).isEmpty());
}

} // namespace
} // namespace corvane
