/*
 * Pins down the switch from one row to two as a header narrows, using exact pixel geometry for a
 * title and a fixed block of controls. The fixture gives the layout its margins and minimum sizes,
 * and its layOut sets the height the layout asks for before the rectangles are read. The tests
 * cover widths on both sides of the limit, then the case where the controls are hidden.
 */
#include "app/widgets/HeaderRowLayout.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QWidget>

namespace corvane {
namespace {

// A title of least 100 x 20 and controls of 80 x 24, 6 apart inside margins
// of 12 and 10: one row from 210 wide, never shown.
struct Header {
    // Declared first because the initialisers below take its address; as their parent it also
    // deletes both widgets.
    QWidget host;
    QWidget* title = new QWidget(&host);
    QWidget* controls = new QWidget(&host);
    HeaderRowLayout* layout = new HeaderRowLayout(6, &host);

    Header() {
        title->setMinimumSize(100, 20);
        controls->setFixedSize(80, 24);
        layout->setContentsMargins(12, 10, 12, 10);
        layout->addWidget(title);
        layout->addWidget(controls);
    }
    void layOut(int width) {
        // The host is never shown, so no layout pass comes by itself: it is activated and given
        // its rectangle by hand.
        host.resize(width, layout->heightForWidth(width));
        layout->activate();
        layout->setGeometry(host.rect());
    }
};

TEST(HeaderRowLayout, ControlsGoUnderTheTitleWhenTheRowCannotHoldBoth) {
    struct Case {
        int width;
        bool wraps;
        int height;
        QRect title;
        QRect controls;
    };
    // The limit is 12 + 100 + 6 + 80 + 12 = 210. One row is 10 + 24 + 10 = 44 high, the title
    // centred at 10 + (24 - 20) / 2 = 12; at 209 it is 10 + 20 + 6 + 24 + 10 = 70.
    for (const Case& c : {Case{400, false, 44, {12, 12, 290, 20}, {308, 10, 80, 24}},
                          Case{210, false, 44, {12, 12, 100, 20}, {118, 10, 80, 24}},
                          Case{209, true, 70, {12, 10, 185, 20}, {117, 36, 80, 24}},
                          Case{124, true, 70, {12, 10, 100, 20}, {32, 36, 80, 24}}}) {
        SCOPED_TRACE(c.width);
        Header header;
        EXPECT_EQ(header.layout->wrapsAt(c.width), c.wraps);
        EXPECT_EQ(header.layout->heightForWidth(c.width), c.height);
        header.layOut(c.width);
        EXPECT_EQ(header.title->geometry(), c.title);
        EXPECT_EQ(header.controls->geometry(), c.controls);
    }
}

TEST(HeaderRowLayout, LeastIsTheWiderPartAndHiddenControlsNeverWrap) {
    Header header;
    // The least width needs the title alone, 12 + 100 + 12 = 124, yet the least height stays that
    // of one row.
    EXPECT_EQ(header.layout->minimumSize(), QSize(124, 44));
    EXPECT_EQ(header.layout->sizeHint(), QSize(210, 44));

    header.controls->hide();
    EXPECT_FALSE(header.layout->wrapsAt(124));
    // Hidden controls take no height or gap: 10 + 20 + 10 = 40.
    EXPECT_EQ(header.layout->heightForWidth(124), 40);
    header.layOut(300);
    EXPECT_EQ(header.title->geometry(), QRect(12, 10, 276, 20));
}

} // namespace
} // namespace corvane
