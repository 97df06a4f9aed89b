#include "app/look/ToastHost.h"
#include "app/look/Appearance.h"
#include "app/look/LookTestSupport.h"
#include "app/look/Palette.h"
#include "app/look/ToastCenter.h"
#include "app/look/Typography.h"

#include <QDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

namespace corvane {
namespace {

class ToastHostTest : public ::testing::Test {
  protected:
    void SetUp() override {
        center.setScheduler(clock.scheduler());
        window.resize(900, 600);
        corner = new QPushButton("coin", &window);
        corner->setGeometry(900 - 150, 0, 150, 120);
        lower = new QPushButton("bas", &window);
        lower->setGeometry(0, 500, 150, 100);
        host = new ToastHost(center, &window);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    // A click sent to the window as the platform would, so Qt finds the widget under it.
    void clickWindowAt(QPoint p) {
        QTest::mouseClick(window.windowHandle(), Qt::LeftButton, Qt::NoModifier, p);
        QApplication::processEvents();
    }

    test::ManualClock clock;
    ToastCenter center;
    QWidget window;
    QPushButton* corner = nullptr;
    QPushButton* lower = nullptr;
    ToastHost* host = nullptr;
};

TEST_F(ToastHostTest, ClicksPassWhereNoToastIsShown) {
    QSignalSpy cornerClicks(corner, &QPushButton::clicked);
    QSignalSpy lowerClicks(lower, &QPushButton::clicked);
    clickWindowAt({880, 30});
    EXPECT_EQ(cornerClicks.count(), 1) << "the empty overlay takes no click";

    center.show("Partie ajoutée à la bibliothèque", Toast::Level::success, QString("books.vertical.fill"), 3);
    clickWindowAt({50, 550});
    EXPECT_EQ(lowerClicks.count(), 1) << "clicks beside the card reach the window";
    EXPECT_TRUE(center.current());
}

// The card takes the top trailing corner when it hides nothing there, else the
// nearest place where it hides no control; a click on it dismisses it.
TEST_F(ToastHostTest, CardSitsNearestTheTopTrailingCornerClearOfControlsAndAClickDismissesIt) {
    center.show("Copié", Toast::Level::success, QString("doc.on.clipboard"), 3);
    QWidget* card = host->card();
    ASSERT_TRUE(card);
    EXPECT_FALSE(card->geometry().intersects(corner->geometry()));
    EXPECT_FALSE(card->geometry().intersects(lower->geometry()));
    EXPECT_GT(card->geometry().right(), window.width() / 2) << "still on the trailing side";
    EXPECT_LT(card->geometry().top(), lower->geometry().top()) << "and near the top";

    QSignalSpy cornerClicks(corner, &QPushButton::clicked);
    clickWindowAt(card->geometry().center());
    EXPECT_FALSE(center.current());
    EXPECT_TRUE(clock.tasks[0]->cancelled);
    EXPECT_EQ(cornerClicks.count(), 0) << "the card took the click";
    EXPECT_FALSE(host->card());

    corner->hide();
    center.show("Copié", Toast::Level::success, QString("doc.on.clipboard"), 3);
    ASSERT_TRUE(host->card());
    EXPECT_EQ(host->card()->geometry().right() + 1, window.width() - ToastHost::trailingInset);
    EXPECT_EQ(host->card()->geometry().top(), ToastHost::topInset);
}

// Every window has its overlay; a message shows in the one the user is in,
// the dialog's window for a dialog, and in no other.
TEST_F(ToastHostTest, AToastShowsOnceOnTheWindowTheUserIsIn) {
    QWidget behind;
    behind.resize(700, 500);
    auto* behindHost = new ToastHost(center, &behind);
    behind.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&behind));
    const auto shownOn = [&] {
        QStringList on;
        if (host->card())
            on << "front";
        if (behindHost->card())
            on << "behind";
        return on.join(QLatin1Char(' ')).toStdString();
    };
    struct Case {
        QWidget* active;
        const char* shownOn;
    };
    QDialog dialog(&behind);
    for (const Case& c : {Case{&window, "front"}, Case{&behind, "behind"}, Case{&dialog, "behind"}}) {
        c.active->show();
        c.active->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(c.active));
        center.show("2 parties ajoutées à la file d'analyse", Toast::Level::success, QString("list.bullet"),
                    3);
        EXPECT_EQ(shownOn(), c.shownOn);
    }
    dialog.hide();

    // A window that comes while the toast is up does not show it a second time.
    behind.hide();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    center.show("1 étude importée", Toast::Level::success, QString("books.vertical.fill"), 3);
    behind.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&behind));
    EXPECT_EQ(shownOn(), "front");
}

// A toast raised while its window is not yet on screen (a file opened from the
// command line warns before the game's window comes) keeps its whole time for
// when the window shows it; one replacing a shown toast starts at once.
TEST_F(ToastHostTest, AToastsTimeStartsWhenAWindowShowsIt) {
    center.setTimedFromDisplay(true);
    QWidget later;
    later.resize(600, 400);
    auto* laterHost = new ToastHost(center, &later);
    window.hide();
    center.show("Fichier tronqué : seules les 2000 premières parties sur 2400 ont été importées",
                Toast::Level::warning, QString("exclamationmark.triangle"), 3);
    EXPECT_TRUE(clock.tasks.empty()) << "no window shows it yet";

    later.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&later));
    ASSERT_EQ(clock.tasks.size(), 1u);
    EXPECT_EQ(clock.tasks[0]->seconds, 3);
    ASSERT_TRUE(laterHost->card());

    center.show("Copié", Toast::Level::success, QString("doc.on.clipboard"), 3);
    ASSERT_EQ(clock.tasks.size(), 2u);
    EXPECT_TRUE(clock.tasks[0]->cancelled);
    clock.fire(1);
    EXPECT_FALSE(center.current());
}

TEST_F(ToastHostTest, CardWidthStaysWithinBoundsAndGrowsToShowTheWholeText) {
    const QString longText =
        QString("Impossible d'enregistrer l'étude dans le dossier choisi : ").repeated(6) + "fin";
    struct Case {
        QString message;
        std::optional<QString> icon;
    };
    const Case cases[] = {
        {"OK", QString("checkmark.circle.fill")}, {"OK", std::nullopt}, {longText, QString("trash")}};
    int shortHeight = 0;
    const int lineSpacing = QFontMetrics(Typography::medium13()).lineSpacing();
    for (const Case& c : cases) {
        center.dismiss(); // warnings shown meanwhile would join
        center.show(c.message, Toast::Level::warning, c.icon, 3);
        QWidget* card = host->card();
        ASSERT_TRUE(card);
        EXPECT_GE(card->width(), 200);
        EXPECT_LE(card->width(), 400);
        if (c.message == "OK")
            shortHeight = card->height();
        else
            EXPECT_GE(card->height(), shortHeight + lineSpacing * 4) << "more than two lines";
    }
    QWidget* card = host->card();
    EXPECT_EQ(card->width(), 400);
    EXPECT_EQ(card->accessibleName(), longText);
    {
        // Joined messages start a line each, the card as wide as the longest.
        center.dismiss();
        center.show("OK", Toast::Level::warning, QString("checkmark.circle.fill"), 3);
        center.show("Non", Toast::Level::warning, QString("checkmark.circle.fill"), 3);
        EXPECT_EQ(host->card()->height(), shortHeight + lineSpacing);
        EXPECT_EQ(host->card()->width(), 200);
        center.dismiss();
        center.show(longText, Toast::Level::warning, QString("trash"), 3);
        card = host->card();
    }
    EXPECT_EQ(card->accessibleDescription(), "Avertissement");

    // Every word is drawn: the last one shows in the card's bottom line.
    const QImage image = card->grab().toImage();
    const QColor text = Palette::textTitle.resolve(card);
    int lowestText = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y).rgb() == text.rgb())
                lowestText = y;
    EXPECT_GT(lowestText, card->height() - 8 - lineSpacing) << "the last line is drawn";
}

TEST_F(ToastHostTest, CardDrawsWithTheWindowScheme) {
    WindowAppearance::attach(&window, nullptr, WindowAppearance::Mode::alwaysDark);
    center.show("Erreur réseau", Toast::Level::error, QString("xmark.octagon.fill"), 5);
    const QImage image = host->card()->grab().toImage();
    // Somewhere in the symbol the dark value of the danger tint is drawn.
    const QRgb danger = Palette::danger.resolve(ColorScheme::dark).rgb();
    bool found = false;
    for (int y = 0; y < image.height() && !found; ++y)
        for (int x = 0; x < image.width() / 3 && !found; ++x)
            found = image.pixelColor(x, y).rgb() == danger;
    EXPECT_TRUE(found);
}

} // namespace
} // namespace corvane
