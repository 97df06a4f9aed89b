/*
 * Checks the about window at three levels: the text lines that AboutInfo composes, the AboutView
 * built from them, and the controller that shows the view as a window. The fixture replaces the
 * workspace opener, so a clicked link lands in a list instead of leaving the application, and it
 * builds an AboutInfo whose licence lookup reads a temporary folder. Tests that click links
 * construct the view directly; tests of showing, closing and painting go through the controller.
 */
#include "app/about/AboutWindow.h"
#include "app/look/Appearance.h"
#include "core/settings/Settings.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <gtest/gtest.h>

namespace corvane {
namespace {

// A licence folder of the test's own, with the files it names.
class AboutWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The opener is shared by the whole process and the lambda captures this fixture, so
        // TearDown must reset it before the fixture goes away.
        workspaceOpener().install([this](const QUrl& url) {
            opened.push_back(url);
            return true;
        });
    }
    void TearDown() override { workspaceOpener().reset(); }

    // Creates an empty text file for each given name and returns an info that can find just those.
    // Only the version, site and lookup are set; the other fields keep their defaults, which the
    // fallback test relies on. It can be called repeatedly, since mkpath also succeeds on an
    // existing folder.
    AboutInfo info(const QStringList& files, QString site = QStringLiteral("https://corvane.fr")) {
        QDir(folder.path()).mkpath(QStringLiteral("Licenses"));
        for (const QString& name : files) {
            QFile file(folder.filePath(QStringLiteral("Licenses/%1.txt").arg(name)));
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        }
        AboutInfo made;
        made.version = QStringLiteral("0.1.0");
        made.site = std::move(site);
        // The folder path is copied into the lambda, and the disk is checked at each call, so a
        // name without a file gives no path.
        made.licenseFile = [root = folder.path()](const QString& name) -> std::optional<QString> {
            const QString path = root + QStringLiteral("/Licenses/") + name + QStringLiteral(".txt");
            return QFile::exists(path) ? std::optional(path) : std::nullopt;
        };
        return made;
    }
    static QPushButton* link(QWidget* window, const QString& title) {
        return window->findChild<QPushButton*>(title);
    }

    test::TempDir folder;
    std::vector<QUrl> opened;
};

TEST_F(AboutWindowTest, ShowTwiceKeepsOneWindowWhereItWasLeft) {
    AboutWindowController controller([this] { return info({}); });
    EXPECT_EQ(controller.window(), nullptr);
    controller.show();
    QWidget* window = controller.window();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->size(), QSize(360, 420));
    // Equal minimum and maximum sizes mean the user cannot resize the window.
    EXPECT_EQ(window->minimumSize(), window->maximumSize());
    EXPECT_TRUE(window->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(window->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_TRUE(window->windowTitle().isEmpty());

    controller.show();
    EXPECT_EQ(controller.window(), window);
    EXPECT_EQ(QApplication::topLevelWidgets().count(window), 1);

    // The position is read back after the move rather than computed, so the later comparison uses
    // what the window itself reported.
    window->move(window->pos() + QPoint(40, 30));
    const QPoint left = window->pos();
    // Closing only hides the window: the controller still returns the same pointer, and the next
    // show must bring it back at the same place.
    window->close();
    EXPECT_FALSE(window->isVisible());
    controller.show();
    EXPECT_EQ(controller.window(), window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->pos(), left);
}

// The running build names its commit and date; Escape puts the window away.
TEST_F(AboutWindowTest, NamesItsCommitAndClosesOnEscape) {
    const QString build = AboutInfo::current().buildNumber;
    // The expected form is at least seven lowercase hexadecimal digits, one blank, then a date as
    // year, month and day. The anchors reject any extra text around it.
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^[0-9a-f]{7,} \\d{4}-\\d{2}-\\d{2}$")).match(build).hasMatch())
        << build.toStdString();
    AboutWindowController controller([this] { return info({}); });
    controller.show();
    QWidget* window = controller.window();
    ASSERT_NE(window, nullptr);
    // Activation can arrive later through the event loop, so the test waits for it before sending
    // the key; otherwise the key press could come too early.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_FALSE(window->isVisible());
}

TEST_F(AboutWindowTest, LinesFallBackWhenTheBuildGivesNothing) {
    AboutInfo given = info({});
    // The helper sets no build number, so a question mark stands in its place. Below, the version
    // is cleared instead, which shows that the two parts fall back independently.
    EXPECT_EQ(given.versionLine(), "Version 0.1.0 (build ?)");
    given.version.clear();
    given.buildNumber = QStringLiteral("42");
    EXPECT_EQ(given.versionLine(), "Version ? (build 42)");
    EXPECT_EQ(given.rightsLine(), "© Les auteurs de Corvane");
    EXPECT_EQ(given.engineLine(),
              "Corvane utilise Stockfish, moteur d'échecs libre (GPLv3), exécuté en programme séparé.");
    // Without a name the line says plain Stockfish; a given name replaces that word and leaves the
    // rest of the sentence unchanged.
    given.engineName = QStringLiteral("Stockfish 15.1");
    EXPECT_EQ(given.engineLine(),
              "Corvane utilise Stockfish 15.1, moteur d'échecs libre (GPLv3), exécuté en programme séparé.");

    // The labels must carry the same strings as the info's own line methods, so the view cannot
    // drift from them.
    AboutView view(given);
    EXPECT_EQ(view.findChild<QLabel*>(QStringLiteral("version"))->text(), "Version ? (build 42)");
    EXPECT_EQ(view.findChild<QLabel*>(QStringLiteral("engine"))->text(), given.engineLine());
}

TEST_F(AboutWindowTest, MissingCreditsFileMakesItsButtonDoNothing) {
    // Only the two Stockfish files exist, so the lookup finds nothing for the credits button. The
    // two later clicks prove that an empty list came from the missing file and not from an opener
    // that never records.
    AboutView view(info({QStringLiteral("Stockfish-GPLv3"), QStringLiteral("Stockfish-AUTHORS")}));
    QTest::mouseClick(link(&view, QStringLiteral("Crédits")), Qt::LeftButton);
    EXPECT_TRUE(opened.empty());
    QTest::mouseClick(link(&view, QStringLiteral("Licence GPLv3")), Qt::LeftButton);
    QTest::mouseClick(link(&view, QStringLiteral("Auteurs")), Qt::LeftButton);
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0],
              QUrl::fromLocalFile(folder.filePath(QStringLiteral("Licenses/Stockfish-GPLv3.txt"))));
    EXPECT_EQ(opened[1],
              QUrl::fromLocalFile(folder.filePath(QStringLiteral("Licenses/Stockfish-AUTHORS.txt"))));
}

TEST_F(AboutWindowTest, InvalidSiteHidesItsLinksButKeepsTheEngineSource) {
    struct Case {
        QString site;
        bool webLinks;
    };
    // One usable address is set against three unusable ones: words with blanks, a blank inside the
    // host name, and an empty string.
    for (const Case& c :
         {Case{QStringLiteral("https://corvane.fr"), true}, Case{QStringLiteral("pas une adresse"), false},
          Case{QStringLiteral("https://exa mple.org"), false}, Case{QString(), false}}) {
        SCOPED_TRACE(c.site.toStdString());
        // The list belongs to the fixture and outlives each pass; without this, the count of one
        // below would fail from the second case on.
        opened.clear();
        AboutView view(info({}, c.site));
        EXPECT_EQ(link(&view, QStringLiteral("Site web")) != nullptr, c.webLinks);
        EXPECT_EQ(link(&view, QStringLiteral("Mises à jour")) != nullptr, c.webLinks);
        QPushButton* source = link(&view, QStringLiteral("Code source"));
        ASSERT_NE(source, nullptr);
        QTest::mouseClick(source, Qt::LeftButton);
        ASSERT_EQ(opened.size(), 1u);
        // Only the path is compared. The engine source link has to work in every case, whatever
        // the application's own site is.
        EXPECT_EQ(opened[0].path(), "/stockfish");
        if (c.webLinks) {
            // The source click already added an entry, so the updates address is the last one and
            // not the first.
            QTest::mouseClick(link(&view, QStringLiteral("Mises à jour")), Qt::LeftButton);
            EXPECT_EQ(opened.back(), QUrl(QStringLiteral("https://corvane.fr/updates/appcast.xml")));
        }
    }
}

TEST_F(AboutWindowTest, StaysDarkUnderTheLightAppearance) {
    test::ScopedSettings settings;
    // The light setting is stored before the controller exists, so the window is created and
    // painted with it already in force.
    Settings::shared().setValue(QString::fromLatin1(Appearance::settingKey), QStringLiteral("light"));
    AboutWindowController controller([this] { return info({}); });
    controller.show();
    const QImage image = controller.window()->grab().toImage();
    // The picture is kept for viewing beside the folder of the test program. The result of saving
    // is not checked, so a failed write does not fail the test.
    const QString shots = QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots");
    QDir().mkpath(shots);
    image.save(shots + QStringLiteral("/about.png"));
    // Bottom corner: the flat grey, far from the accent's glow.
    const QColor corner = image.pixelColor(image.width() - 3, image.height() - 3);
    // Red must lie between 0.08 and 0.12, which is 21 to 30 on the 0 to 255 scale; a light
    // background would be far above both limits.
    EXPECT_LT(corner.lightnessF(), 0.2);
    EXPECT_NEAR(corner.redF(), 0.1, 0.02);
}

} // namespace
} // namespace corvane
