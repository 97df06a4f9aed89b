/*
 * Checks the frame around the game browser: a top bar with the hub button, title and toolbar
 * groups, an optional sidebar with its divider, the content, and a batch bar that exists only
 * while the selected count is positive. The fixture supplies builders that return plain named
 * widgets and callbacks that add to counters. A test adjusts the fields, has make() show the shell
 * at 900 by 600, then changes a flag, a count or the size and measures the result. Accessors
 * return null for a part that is absent.
 */
#include "app/browser/frame/BrowserShellView.h"
#include "app/browser/frame/BatchActionsBar.h"
#include "app/look/AppTooltip.h"
#include "app/widgets/BrowserDivider.h"
#include "core/settings/Settings.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace corvane {
namespace {

// A plain widget standing for a caller's view, recognisable by name.
BrowserShellView::ViewBuilder named(const char* name, QSize hint = {60, 20}) {
    // Captures by value, as the builder runs after this function has returned; the name is only a
    // pointer, so pass a string literal. Each call makes a new widget, which matters when the
    // sidebar is hidden and then shown again.
    return [name, hint] {
        auto* widget = new QWidget;
        widget->setObjectName(QString::fromLatin1(name));
        // A bare QWidget has no size hint, so without a minimum a layout could squeeze it to
        // nothing.
        widget->setMinimumSize(hint);
        return widget;
    };
}

class BrowserShellTest : public ::testing::Test {
  protected:
    // Returns a new set at each call, so a test can change fields before handing them to make().
    // The closures hold this fixture, and the shell must not outlive it.
    BrowserShellView::Fields fields() {
        return {.title = QStringLiteral("Toutes les parties"),
                .showBackButton = false,
                .onBack = [this] { ++backs; },
                .toolbarLeading = named("leading"),
                .toolbarTrailing = named("trailing"),
                .sidebar = named("sidebar", {220, 100}),
                .content = named("content", {100, 100}),
                .selectedCount = 0,
                .onClearSelection = [this] { ++clears; },
                .actions = named("actions"),
                .showSidebar = true};
    }
    std::unique_ptr<BrowserShellView> make(BrowserShellView::Fields f) {
        auto shell = std::make_unique<BrowserShellView>(
            std::move(f),
            [this] {
                // Made without a parent: whoever calls the builder takes the button over.
                auto* hub = new QPushButton(QStringLiteral("hub"));
                hub->setObjectName(QStringLiteral("corvane.hub"));
                QObject::connect(hub, &QPushButton::clicked, [this] { ++hubs; });
                return hub;
            },
            &tooltips);
        // The fixed size gives the geometry checks known numbers, such as a right end at 900.
        shell->resize(900, 600);
        shell->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(shell.get()));
        return shell;
    }
    // A widget's own x() is relative to its direct parent, so nested views need mapping to the
    // shell before their positions can be compared. The second widget must be an ancestor of the
    // first.
    QPoint at(const QWidget* widget, const QWidget* in) { return widget->mapTo(in, QPoint(0, 0)); }

    // The order of these members counts: the scoped settings are in place before Settings is
    // built, and the tooltips, which refer to Settings, are destroyed before it.
    test::ScopedSettings scoped;
    Settings settings;
    AppTooltips tooltips{settings};
    int backs = 0;
    int clears = 0;
    int hubs = 0;
};

TEST_F(BrowserShellTest, BatchBarCountsInFrenchNumberAndItsButtonOnlyClears) {
    // Only 1 is singular among these counts. Thousands are grouped with U+202F, the narrow
    // no-break space, so 1234567 reads as 1, 234 and 567 with that space between them.
    for (auto [count, text] : std::initializer_list<std::pair<qint64, const char*>>{
             {1, "1 sélectionnée"},
             {250, "250 sélectionnées"},
             {1234567, "1\u202F234\u202F567 sélectionnées"}})
        EXPECT_EQ(BatchActionsBar::countText(count), QString::fromUtf8(text));

    // Empty actions keep the count, the divider, the spacer and the button.
    BatchActionsBar bar(
        3, [this] { ++clears; }, {}, &tooltips);
    bar.resize(600, bar.sizeHint().height());
    bar.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
    EXPECT_EQ(bar.countLabel()->text(), "3 sélectionnées");
    EXPECT_EQ(bar.actionsView(), nullptr);
    EXPECT_EQ(bar.divider()->height(), 16);
    EXPECT_EQ(bar.divider()->orientation(), Qt::Vertical);
    EXPECT_LT(bar.countLabel()->geometry().right(), bar.divider()->x());
    // The bar is 600 wide, so an x above 500 puts the button in its last 100 pixels.
    EXPECT_GT(bar.clearButton()->x(), 500) << "the spacer pushes the button to the right end";
    QTest::mouseClick(bar.clearButton(), Qt::LeftButton);
    EXPECT_EQ(clears, 1);
    EXPECT_EQ(bar.countLabel()->text(), "3 sélectionnées") << "hiding the bar is the caller's business";
}

TEST_F(BrowserShellTest, ClearButtonKeepsItsNameWhenTooltipsAreOff) {
    // Turned off before the bar is built, so the button starts without a tooltip and its
    // accessible name must come from elsewhere.
    settings.setValue(AppTooltip::enabledKey, false);
    BatchActionsBar bar(1, {}, named("actions"), &tooltips);
    EXPECT_EQ(bar.clearButton()->accessibleName(), "Désélectionner");
    EXPECT_TRUE(bar.clearButton()->toolTip().isEmpty());
    // The change must reach a button that already exists: the bar is not rebuilt.
    settings.setValue(AppTooltip::enabledKey, true);
    EXPECT_EQ(bar.clearButton()->toolTip(), "Désélectionner");
    ASSERT_TRUE(bar.actionsView());
    EXPECT_EQ(bar.actionsView()->objectName(), "actions");
    QTest::mouseClick(bar.clearButton(), Qt::LeftButton); // no closure: nothing to call, nothing breaks
}

TEST_F(BrowserShellTest, BatchBarFollowsTheSelectedCount) {
    auto shell = make(fields());
    struct Case {
        qint64 count;
        const char* text;
    };
    // One shell goes through the whole sequence, so it also covers going from 1 to 42 with the bar
    // already there, and back to 0. A negative count is treated as no selection.
    for (const Case& c : {Case{0, nullptr}, Case{-1, nullptr}, Case{1, "1 sélectionnée"},
                          Case{42, "42 sélectionnées"}, Case{0, nullptr}}) {
        shell->setSelectedCount(c.count);
        QApplication::processEvents();
        if (!c.text) {
            EXPECT_EQ(shell->batchBar(), nullptr) << c.count;
            const QWidget* area = shell->contentArea();
            // Maps the area's bottom left corner into the shell: with no bar, it falls at the
            // shell's full height of 600.
            EXPECT_EQ(area->mapTo(shell.get(), QPoint(0, area->height())).y(), shell->height())
                << "the main row reaches the bottom";
            continue;
        }
        ASSERT_TRUE(shell->batchBar()) << c.count;
        EXPECT_EQ(shell->batchBar()->countLabel()->text(), QString::fromUtf8(c.text));
        // QRect::bottom() is the last row inside the rectangle, so a bar touching the lower edge
        // gives 599 for a height of 600.
        EXPECT_EQ(shell->batchBar()->geometry().bottom(), shell->height() - 1);
        EXPECT_EQ(shell->batchBar()->actionsView()->objectName(), "actions");
    }
    shell->setSelectedCount(3);
    QTest::mouseClick(shell->batchBar()->clearButton(), Qt::LeftButton);
    EXPECT_EQ(clears, 1);
    // The counters only go up, so a sum of zero means that neither callback ran.
    EXPECT_EQ(backs + hubs, 0);
}

TEST_F(BrowserShellTest, SidebarAndDividerComeAndGoAndTheContentInsetFollows) {
    auto shell = make(fields());
    ASSERT_TRUE(shell->sidebarView());
    ASSERT_TRUE(shell->sidebarDivider());
    EXPECT_EQ(shell->sidebarDivider()->orientation(), Qt::Vertical);
    EXPECT_EQ(at(shell->sidebarView(), shell.get()).x(), 0);
    EXPECT_EQ(at(shell->sidebarDivider(), shell.get()).x(), shell->sidebarView()->width());
    // The content starts after the sidebar, a divider of 1 pixel and an inset of 8. A sidebar 220
    // wide would put it at 229.
    EXPECT_EQ(at(shell->contentView(), shell.get()).x(), shell->sidebarView()->width() + 1 + 8);

    shell->setShowSidebar(false);
    QApplication::processEvents();
    EXPECT_EQ(shell->sidebarView(), nullptr);
    EXPECT_EQ(shell->sidebarDivider(), nullptr);
    // Looks among the children, not through the accessor, so a divider merely hidden or forgotten
    // by the shell would still be found.
    EXPECT_EQ(shell->findChildren<BrowserDivider*>().size(), 0);
    // The inset of 8 goes away with the sidebar, and the content then takes the full width.
    EXPECT_EQ(at(shell->contentView(), shell.get()).x(), 0);
    EXPECT_EQ(shell->contentView()->width(), shell->width());

    shell->setShowSidebar(true);
    QApplication::processEvents();
    ASSERT_TRUE(shell->sidebarView());
    EXPECT_EQ(shell->sidebarView()->objectName(), "sidebar");
    EXPECT_EQ(shell->findChildren<QWidget*>("sidebar").size(), 1) << "the old one is gone";
}

TEST_F(BrowserShellTest, BackButtonStandsBetweenHubAndTitleOnlyWhenAsked) {
    auto shell = make(fields());
    EXPECT_EQ(shell->backButton(), nullptr);
    QWidget* hub = shell->hubButton();
    ASSERT_TRUE(hub);
    // QRect::right() is the last column inside, so 1 is added to reach the edge before the gap of
    // 12. A hub from 16 to 95 would put the title at 108.
    EXPECT_EQ(shell->titleLabel()->x(), hub->geometry().right() + 1 + 12) << "the title follows the hub";
    EXPECT_EQ(shell->titleLabel()->text(), "Toutes les parties");
    EXPECT_EQ(shell->titleLabel()->font().pointSizeF(), 14);
    EXPECT_EQ(shell->titleLabel()->font().weight(), QFont::DemiBold);

    shell->setShowBackButton(true);
    QApplication::processEvents();
    QToolButton* back = shell->backButton();
    ASSERT_TRUE(back);
    EXPECT_EQ(back->text(), "Bibliothèque");
    EXPECT_FALSE(back->icon().isNull());
    // The hub pointer was taken before the back button was added and is used again below, so the
    // setter must leave the hub in place.
    EXPECT_GT(back->x(), hub->geometry().right());
    EXPECT_GT(shell->titleLabel()->x(), back->geometry().right());
    QTest::mouseClick(back, Qt::LeftButton);
    EXPECT_EQ(backs, 1);
    EXPECT_EQ(clears + hubs, 0);

    QTest::mouseClick(hub, Qt::LeftButton);
    EXPECT_EQ(hubs, 1);
    EXPECT_EQ(backs, 1);
}

TEST_F(BrowserShellTest, EmptyBuildersLeaveHubAndTitleAtTheLeft) {
    BrowserShellView::Fields f = fields();
    f.toolbarLeading = {};
    // A builder may exist and still return null. It must have the same effect as an absent
    // builder, such as the one on the line above.
    f.toolbarTrailing = [] { return static_cast<QWidget*>(nullptr); };
    f.sidebar = {};
    f.actions = {};
    auto shell = make(std::move(f));
    EXPECT_EQ(shell->toolbarLeadingView(), nullptr);
    EXPECT_EQ(shell->toolbarTrailingView(), nullptr);
    EXPECT_EQ(shell->hubButton()->x(), 16);
    const auto inTopBar = shell->topBar()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    // Hidden children are skipped, as their geometry says nothing about what the user sees. With
    // both groups gone, the title must reach furthest to the right.
    for (QWidget* child : inTopBar)
        if (child->isVisible()) {
            EXPECT_LE(child->geometry().right(), shell->titleLabel()->geometry().right())
                << child->objectName().toStdString();
        }
    // The sidebar flag alone still draws the divider.
    ASSERT_TRUE(shell->sidebarDivider());
    EXPECT_EQ(at(shell->sidebarDivider(), shell.get()).x(), 0);
    // The bar depends on the count alone: without a builder for the actions it still appears, with
    // a null actions view.
    shell->setSelectedCount(2);
    ASSERT_TRUE(shell->batchBar());
    EXPECT_EQ(shell->batchBar()->actionsView(), nullptr);
}

TEST_F(BrowserShellTest, ToolbarGroupsSitAfterTheTitleAndAtTheRightEnd) {
    auto shell = make(fields());
    QWidget* leading = shell->toolbarLeadingView();
    QWidget* trailing = shell->toolbarTrailingView();
    ASSERT_TRUE(leading && trailing);
    EXPECT_EQ(leading->x(), shell->titleLabel()->geometry().right() + 1 + 12);
    // The margin is 16 and right() is inclusive, so in a shell 900 wide the group ends at 883.
    EXPECT_EQ(trailing->geometry().right(), shell->width() - 1 - 16);
}

TEST_F(BrowserShellTest, ContentGrowsWithTheWindowWhileTheBarsKeepTheirHeights) {
    BrowserShellView::Fields f = fields();
    // Set in the fields, so the batch bar is there from the start, without a call to
    // setSelectedCount.
    f.selectedCount = 5;
    auto shell = make(std::move(f));
    const int top = shell->topBar()->height();
    const int bottom = shell->batchBar()->height();
    const QSize before = shell->contentView()->size();
    shell->resize(1300, 900);
    QApplication::processEvents();
    EXPECT_EQ(shell->topBar()->height(), top);
    EXPECT_EQ(shell->batchBar()->height(), bottom);
    // The window grows from 900 by 600 to 1300 by 900, and the content must take all of the extra
    // 400 and 300.
    EXPECT_EQ(shell->contentView()->width(), before.width() + 400);
    EXPECT_EQ(shell->contentView()->height(), before.height() + 300);
    // The three heights add up to the shell's, so there is no gap between the content and the two
    // bars.
    EXPECT_EQ(shell->contentView()->height(), shell->height() - top - bottom);
}

} // namespace
} // namespace corvane
