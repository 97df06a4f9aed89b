/*
 * Drives the popover that adds an online account with real key and mouse events, and checks what
 * it reports to its caller. The fixture shows a fresh popover for each test and stores every
 * callback as a tuple of platform, name and session flag. Tests fill the name field, press an
 * option button or call submit directly, then compare that list with what is left in the field,
 * the buttons and the platform picker.
 */
#include "app/browser/frame/AddAccountPopover.h"
#include "app/look/Appearance.h"
#include "app/look/SegmentedPicker.h"
#include "support/Legibility.h"
#include "support/TestSupport.h"
#include <QApplication>

#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

#include <optional>
#include <tuple>
#include <vector>

namespace corvane {
namespace {

using Added = std::tuple<OnlinePlatform, QString, bool>;

class AddAccountPopoverTest : public ::testing::Test {
  protected:
    // The body runs after the members are built, so the popover already exists. A constructor
    // cannot use the ASSERT macros, which return from the function, hence EXPECT.
    AddAccountPopoverTest() {
        popover.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&popover));
    }
    // The keys go through the field's own input handling, one event per character. The field is
    // cleared first because typing adds to what is already there.
    void type(const QString& text) {
        popover.usernameField()->clear();
        QTest::keyClicks(popover.usernameField(), text);
    }

    // Declared before the popover, whose callback writes here: members are destroyed in reverse
    // order, so the list outlives the popover.
    std::vector<Added> added;
    AddAccountPopover popover{[this](OnlinePlatform p, const QString& name, bool sessionOnly) {
        added.emplace_back(p, name, sessionOnly);
    }};
};

TEST_F(AddAccountPopoverTest, FreshPopoverPicksLichessWithAnEmptyFieldAndBothOptionsOff) {
    EXPECT_EQ(popover.width(), 320);
    EXPECT_TRUE(popover.windowFlags().testFlag(Qt::Popup));
    EXPECT_EQ(popover.platform(), OnlinePlatform::lichess);
    EXPECT_TRUE(popover.platformButton(OnlinePlatform::lichess)->isChecked());
    EXPECT_FALSE(popover.platformButton(OnlinePlatform::chesscom)->isChecked());
    // The segments stand in the platforms' order.
    EXPECT_EQ(popover.platformButton(OnlinePlatform::chesscom)->text(), "Chess.com");
    EXPECT_EQ(popover.platformButton(OnlinePlatform::lichess)->text(), "Lichess");
    EXPECT_LT(popover.platformButton(OnlinePlatform::chesscom)->x(),
              popover.platformButton(OnlinePlatform::lichess)->x());
    EXPECT_TRUE(popover.usernameField()->text().isEmpty());
    EXPECT_EQ(popover.usernameField()->placeholderText(), "Pseudo");
    EXPECT_EQ(popover.usernameField()->accessibleName(), "Pseudo du compte en ligne");
    EXPECT_FALSE(popover.saveButton()->isEnabled());
    EXPECT_FALSE(popover.sessionOnlyButton()->isEnabled());
    EXPECT_EQ(popover.saveButton()->text(), "Sauvegarder");
    EXPECT_EQ(popover.saveButton()->subtitle(), "Restera au prochain démarrage");
    EXPECT_EQ(popover.sessionOnlyButton()->text(), "Session uniquement");
    EXPECT_EQ(popover.sessionOnlyButton()->subtitle(), "Oublié au redémarrage de l'app");
    // Each option spans the popover's width inside its padding.
    EXPECT_EQ(popover.saveButton()->width(), 320 - 32);
}

TEST_F(AddAccountPopoverTest, TheChosenPlatformShowsInBothSchemes) {
    test::ScopedAppStyle style;
    popover.show();
    // The picker is reached as the parent of one of its segments. If the buttons ever move into
    // another container, the cast gives null and the test stops before the picker is dereferenced.
    auto* picker =
        qobject_cast<SegmentedPicker*>(popover.platformButton(OnlinePlatform::lichess)->parentWidget());
    ASSERT_TRUE(picker);
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        takeColorScheme(&popover, scheme);
        // Lets the events queued by the scheme change run before the segments are inspected.
        QApplication::processEvents();
        for (const std::string& fault :
             test::segmentFaults(*picker, scheme == ColorScheme::light ? "light" : "dark"))
            ADD_FAILURE() << fault;
    }
    popover.hide();
}

TEST_F(AddAccountPopoverTest, BlankNamesKeepBothOptionsOffAndSubmitCallsNothing) {
    for (const QString& blank :
         {QString("   "), QString("\t\t"), QString(" \n \t "), QString(QChar(0x00A0))}) {
        // setText puts tabs and line breaks in directly; as keys, a Tab would move the focus
        // instead.
        popover.usernameField()->setText(blank);
        EXPECT_FALSE(popover.saveButton()->isEnabled()) << blank.toStdString();
        EXPECT_FALSE(popover.sessionOnlyButton()->isEnabled());
        // Called directly because a disabled button swallows clicks: submit must refuse a blank
        // name by itself, for either flag.
        popover.submit(false);
        popover.submit(true);
        EXPECT_EQ(popover.usernameField()->text(), blank) << "no state changes";
    }
    EXPECT_TRUE(added.empty());
    type("x");
    EXPECT_TRUE(popover.saveButton()->isEnabled()) << "the first visible character enables both";
    EXPECT_TRUE(popover.sessionOnlyButton()->isEnabled());
}

TEST_F(AddAccountPopoverTest, OptionsPassTheTrimmedNameTheirFlagAndKeepThePlatform) {
    type("  Tour Noire  ");
    QTest::mouseClick(popover.sessionOnlyButton(), Qt::LeftButton);
    // Stops here if the callback did not run, since the next line reads the first element.
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0], Added(OnlinePlatform::lichess, "Tour Noire", true));
    EXPECT_TRUE(popover.usernameField()->text().isEmpty());
    EXPECT_FALSE(popover.saveButton()->isEnabled()) << "cleared, so off again";
    EXPECT_EQ(popover.platform(), OnlinePlatform::lichess);

    QTest::mouseClick(popover.platformButton(OnlinePlatform::chesscom), Qt::LeftButton);
    EXPECT_EQ(popover.platform(), OnlinePlatform::chesscom);
    // Inner spaces, case and any character pass unchanged, whatever the length.
    const QString odd = QStringLiteral("ÉLO  du/Roi?") + QString(300, QChar('z'));
    // The outer tab and line break are trimmed, while the two inner spaces stay. With 12
    // characters and 300 z's, the expected name has 312.
    popover.usernameField()->setText(QStringLiteral("\t") + odd + QStringLiteral("\n"));
    QTest::mouseClick(popover.saveButton(), Qt::LeftButton);
    ASSERT_EQ(added.size(), 2u);
    EXPECT_EQ(added[1], Added(OnlinePlatform::chesscom, odd, false));
    EXPECT_TRUE(popover.platformButton(OnlinePlatform::chesscom)->isChecked());
    EXPECT_EQ(popover.platform(), OnlinePlatform::chesscom);
    EXPECT_TRUE(popover.isVisible()) << "the popover never closes itself";
}

TEST_F(AddAccountPopoverTest, ReturnInTheFieldAddsNothingAndDoesNotClose) {
    popover.activateWindow();
    popover.usernameField()->setFocus();
    type("magnus");
    QTest::keyClick(popover.usernameField(), Qt::Key_Return);
    // Key_Return is the main key and Key_Enter the keypad's, so both are tried: handling just one
    // of them would go unnoticed otherwise.
    QTest::keyClick(popover.usernameField(), Qt::Key_Enter);
    EXPECT_TRUE(added.empty());
    EXPECT_TRUE(popover.isVisible());
    EXPECT_EQ(popover.usernameField()->text(), "magnus");
}

} // namespace
} // namespace corvane
