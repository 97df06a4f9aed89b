/*
 * Moves the keyboard focus around a small window and checks when a ring is drawn, around which
 * control and in what colour. Each test makes its FocusMarks before its window, then sends real
 * key and mouse events; the marks object is asked afterwards for the marked widget and the ring.
 * Tab goes from the first button to the field, then to the tool button, and round again. The tests
 * wait for the window to be active before they touch the focus, because key events go to whichever
 * widget holds it.
 */
#include "app/look/FocusMarks.h"

#include "app/look/Appearance.h"
#include "app/look/Palette.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace corvane {
namespace {

// A window of three controls, the middle one a text field.
struct Controls {
    // The controls are created in the order Tab is to visit them. The window takes ownership of
    // the central widget, and so of the row. The constructor asks for activation but does not wait
    // for it; the tests do that.
    explicit Controls(ColorScheme scheme) {
        takeColorScheme(&window, scheme);
        auto* central = new QWidget;
        auto* row = new QHBoxLayout(central);
        row->setContentsMargins(20, 20, 20, 20);
        first = new QPushButton(QStringLiteral("Ouvrir"), central);
        field = new QLineEdit(central);
        last = new QToolButton(central);
        last->setText(QStringLiteral("Tags"));
        for (QWidget* control :
             {static_cast<QWidget*>(first), static_cast<QWidget*>(field), static_cast<QWidget*>(last)})
            row->addWidget(control);
        window.setCentralWidget(central);
        window.resize(420, 120);
        window.show();
        window.activateWindow();
    }
    // Needs a focused widget, so the window must be active and some control focused before the
    // first call.
    void tab() { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab); }

    QMainWindow window;
    QPushButton* first;
    QLineEdit* field;
    QToolButton* last;
};

// The ring wholly around the control, and drawn in the accent on the band's
// middle, beside the control's left edge.
void expectRinged(FocusMarks& marks, QWidget* control, ColorScheme scheme) {
    // A failed ASSERT leaves this helper only; the calling test goes on.
    ASSERT_EQ(marks.markedWidget(), control);
    QWidget* ring = marks.ring();
    ASSERT_TRUE(ring);
    QWidget* window = control->window();
    EXPECT_EQ(ring->parentWidget(), window);
    // Brought into the window's coordinates. The ring is a child of the window, so the two
    // rectangles can be compared directly.
    const QRect around(control->mapTo(window, QPoint()), control->size());
    EXPECT_EQ(ring->geometry(), around.adjusted(-FocusMarks::outset, -FocusMarks::outset, FocusMarks::outset,
                                                FocusMarks::outset));
    // The whole window is grabbed, not the ring alone, so a ring hidden behind another widget
    // would fail the colour check.
    const QImage shot = window->grab().toImage();
    const QColor drawn =
        shot.pixelColor(ring->geometry().left() + FocusMarks::width / 2, around.center().y());
    EXPECT_EQ(drawn.name(), Palette::accent.resolve(scheme).name());
}

TEST(FocusMarks, TheControlReachedByTabIsRingedInItsSchemesAccentButNotAField) {
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        SCOPED_TRACE(scheme == ColorScheme::light ? "light" : "dark");
        FocusMarks marks;
        Controls c(scheme);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&c.window));
        // Focus given by code is not a key press, so it must not bring up a ring.
        c.first->setFocus();
        EXPECT_FALSE(marks.ring()) << "no key pressed yet";

        c.tab();
        ASSERT_EQ(QApplication::focusWidget(), c.field);
        EXPECT_FALSE(marks.ring()) << "a text field shows its caret";
        c.tab();
        ASSERT_EQ(QApplication::focusWidget(), c.last);
        expectRinged(marks, c.last, scheme);
        // From the last control Tab wraps round to the first.
        c.tab();
        ASSERT_EQ(QApplication::focusWidget(), c.first);
        expectRinged(marks, c.first, scheme);

        // The ring keeps to its control as the layout moves it.
        c.window.resize(520, 160);
        // Lets the new layout and whatever follows from it happen before the geometry is compared.
        QApplication::processEvents();
        expectRinged(marks, c.first, scheme);
    }
}

TEST(FocusMarks, APointerPressPutsTheRingAwayUntilTheNextKey) {
    FocusMarks marks;
    Controls c(ColorScheme::dark);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&c.window));
    c.last->setFocus();
    c.tab();
    ASSERT_EQ(marks.markedWidget(), c.first);
    // A QToolButton takes focus by Tab but not by a click, so the focus stays on the first button.
    // That is why two tabs are needed below, through the field, to reach this one.
    QTest::mouseClick(c.last, Qt::LeftButton);
    EXPECT_FALSE(marks.ring());
    c.tab();
    c.tab();
    EXPECT_EQ(marks.markedWidget(), c.last);

    // Exclusion is set on the control, not on the marks object, and does not change the Tab order:
    // the excluded tool button is still reached, only without a ring.
    FocusMarks::exclude(c.field);
    FocusMarks::exclude(c.last);
    c.field->setFocus();
    c.tab();
    ASSERT_EQ(QApplication::focusWidget(), c.last);
    EXPECT_FALSE(marks.ring()) << "a control that asks for none gets none";
}

// A dialog that holds the keyboard itself, over a window: a key there marks
// nothing, and nothing is looked for above the dialog.
TEST(FocusMarks, AWindowThatHoldsTheKeyboardItselfTakesNoMark) {
    FocusMarks marks;
    Controls c(ColorScheme::dark);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&c.window));
    QDialog dialog(&c.window);
    // A dialog does not take the focus itself by default. With no child to hold it, the dialog
    // becomes the focus widget.
    dialog.setFocusPolicy(Qt::StrongFocus);
    dialog.resize(200, 100);
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    dialog.setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == &dialog; }));
    // Shift counts as a key press but does not move the focus, so the dialog is still the focused
    // widget when the marks react.
    QTest::keyClick(&dialog, Qt::Key_Shift);
    EXPECT_FALSE(marks.ring());
}

} // namespace
} // namespace corvane
