/*
 * Checks the sheet that creates or renames a tag, by typing, clicking and pressing keys in a shown
 * window. open() builds the sheet for one of its two modes and records every save and cancel in
 * the fixture; neither callback closes it, so one test can save several times. The cases follow
 * the name from the field to the save callback, trimmed on the way, and the colour from the
 * selected swatch.
 */
#include "app/browser/sheets/TagEditorSheet.h"
#include "app/browser/frame/TagColorSwatch.h"
#include "app/look/AppTooltip.h"
#include "core/settings/Settings.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace corvane {
namespace {

// One call of the save callback. The defaulted comparison lets a test compare the whole list of
// saves, and so their number too.
struct Saved {
    QString name;
    TagColor color;
    bool operator==(const Saved&) const = default;
};

class TagEditorSheetTest : public ::testing::Test {
  protected:
    TagEditorSheet& open(TagEditorSheet::Mode mode) {
        sheet = std::make_unique<TagEditorSheet>(mode, &tooltips);
        sheet->setOnCancel([this] { ++cancels; });
        sheet->setOnSave([this](const QString& name, TagColor color) { saves.push_back({name, color}); });
        sheet->show();
        sheet->activateWindow();
        // Shortcuts and focus belong to the active window.
        EXPECT_TRUE(QTest::qWaitForWindowActive(sheet.get()));
        return *sheet;
    }

    // Returns a list and not one colour, so that comparing it with a single value also proves that
    // no second swatch is selected.
    QList<TagColor> selected() const {
        QList<TagColor> colours;
        for (TagColorSwatch* swatch : sheet->swatches())
            if (swatch->isSelected())
                colours.append(swatch->color());
        return colours;
    }

    test::ScopedSettings scoped;
    Settings settings;
    // Built from the settings, so it must stay declared after them, and before the sheet, which is
    // given a pointer to it.
    AppTooltips tooltips{settings};
    std::unique_ptr<TagEditorSheet> sheet;
    int cancels = 0;
    std::vector<Saved> saves;
};

TEST_F(TagEditorSheetTest, CreateOpensEmptyFocusedGrayWithEveryHelpSection) {
    open(TagEditorSheet::Mode::create());
    EXPECT_EQ(sheet->size(), QSize(480, 540));
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    EXPECT_TRUE(sheet->nameField()->text().isEmpty());
    EXPECT_TRUE(sheet->nameField()->hasFocus());
    EXPECT_EQ(sheet->nameField()->placeholderText(), "Ex. À revoir, Blunder, Ouverture…");
    EXPECT_EQ(sheet->nameField()->accessibleName(), "Nom de l'étiquette");
    // The position in this list is what other tests use to click a colour: index 7 is expected to
    // be indigo.
    EXPECT_EQ(sheet->swatches().size(), 10);
    EXPECT_EQ(selected(), QList<TagColor>{TagColor::gray});
    EXPECT_EQ(sheet->primaryButton()->text(), "Créer le tag");
    EXPECT_FALSE(sheet->primaryButton()->isEnabled());
    EXPECT_FALSE(sheet->clearButton()->isVisible());
    // section() gives null for a part the mode leaves out, so the pointer is tested before its
    // visibility.
    for (const char* section : {"intro", "name", "color", "suggestions", "howto"})
        EXPECT_TRUE(sheet->section(section) && sheet->section(section)->isVisible()) << section;
    QStringList chips;
    for (QAbstractButton* chip : sheet->suggestionChips())
        chips.append(chip->text());
    EXPECT_EQ(chips, TagEditorSheet::suggestions());
    EXPECT_EQ(chips.first(), "À revoir");
    EXPECT_EQ(chips.last(), "Tournoi");
}

TEST_F(TagEditorSheetTest, NameIsTrimmedForTheButtonAndForSaving) {
    open(TagEditorSheet::Mode::create());
    QLineEdit* field = sheet->nameField();
    // The clear button looks at the raw text and the primary button at the trimmed one: three
    // spaces can be cleared but not saved.
    QTest::keyClicks(field, "   ");
    EXPECT_TRUE(sheet->clearButton()->isVisible());
    EXPECT_FALSE(sheet->primaryButton()->isEnabled());
    QTest::keyClick(field, Qt::Key_Return);
    QTest::keyClick(field, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_TRUE(saves.empty());

    QTest::mouseClick(sheet->clearButton(), Qt::LeftButton);
    EXPECT_TRUE(field->text().isEmpty());
    EXPECT_TRUE(field->hasFocus()) << "clearing leaves the focus where it was";
    QTest::keyClicks(field, "  Finale  ");
    QTest::keyClick(field, Qt::Key_Return);
    // The save gets the trimmed name, while the field keeps the spaces the user typed, as the next
    // check shows.
    ASSERT_EQ(saves, (std::vector<Saved>{{"Finale", TagColor::gray}}));
    EXPECT_EQ(field->text(), "  Finale  ");

    // Only the outer spaces are trimmed: the two spaces inside this name must reach the save
    // callback.
    field->setText("Mat  en deux");
    QTest::keyClick(field, Qt::Key_Return, Qt::ControlModifier);
    // The saves add up to four: "Finale" with Return, then this name once by shortcut and twice by
    // click.
    QTest::mouseClick(sheet->primaryButton(), Qt::LeftButton);
    QTest::mouseClick(sheet->primaryButton(), Qt::LeftButton);
    ASSERT_EQ(saves.size(), 4u) << "each activation saves again";
    EXPECT_EQ(saves.back().name, "Mat  en deux");
    EXPECT_TRUE(sheet->isVisible());
}

TEST_F(TagEditorSheetTest, SuggestionReplacesTheNameAndEscapeCancelsWithoutClosing) {
    open(TagEditorSheet::Mode::create());
    QTest::keyClicks(sheet->nameField(), "autre chose");
    // The focus is moved away first, so the later check proves that picking a suggestion brings it
    // back to the name.
    sheet->primaryButton()->setFocus();
    // Index 5 is "Tactique". It replaces the typed text instead of being added to it, and saves
    // nothing by itself.
    QTest::mouseClick(sheet->suggestionChips()[5], Qt::LeftButton);
    EXPECT_EQ(sheet->nameField()->text(), "Tactique");
    EXPECT_TRUE(sheet->nameField()->hasFocus());
    EXPECT_TRUE(saves.empty());
    EXPECT_EQ(cancels, 0);

    QTest::keyClick(sheet->nameField(), Qt::Key_Escape);
    EXPECT_EQ(cancels, 1);
    QTest::mouseClick(sheet->cancelButton(), Qt::LeftButton);
    EXPECT_EQ(cancels, 2);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_TRUE(saves.empty());
}

TEST_F(TagEditorSheetTest, RenameShowsNameAndColourOnlyAndSavesANewColour) {
    // Renaming starts from the tag's own name and colour, so the primary button can be used at
    // once.
    open(TagEditorSheet::Mode::renaming("Blitz", TagColor::teal));
    EXPECT_EQ(sheet->nameField()->text(), "Blitz");
    EXPECT_EQ(selected(), QList<TagColor>{TagColor::teal});
    EXPECT_EQ(sheet->primaryButton()->text(), "Renommer");
    EXPECT_EQ(sheet->windowTitle(), "Renommer le tag");
    for (const char* section : {"intro", "suggestions", "howto"})
        EXPECT_FALSE(sheet->section(section)) << section;
    EXPECT_TRUE(sheet->section("name") && sheet->section("color"));

    // Only the colour changes here; the save must still carry the untouched name along with it.
    QTest::mouseClick(sheet->swatches()[7], Qt::LeftButton);
    EXPECT_EQ(selected(), QList<TagColor>{TagColor::indigo});
    QTest::mouseClick(sheet->primaryButton(), Qt::LeftButton);
    EXPECT_EQ(saves, (std::vector<Saved>{{"Blitz", TagColor::indigo}}));
}

TEST_F(TagEditorSheetTest, HelpTextsWrapAndTheFormScrolls) {
    open(TagEditorSheet::Mode::create());
    QApplication::processEvents();
    // Only texts of more than 40 characters are checked, since a short label fits on one line and
    // need not wrap. The right edge is compared with the section's width, to catch a text that
    // runs out of it.
    for (QLabel* label : sheet->section("howto")->findChildren<QLabel*>())
        if (label->text().size() > 40) {
            EXPECT_TRUE(label->wordWrap()) << label->text().toStdString();
            EXPECT_LE(label->geometry().right(), sheet->section("howto")->width());
        }
    // Intro, name, colours, suggestions and how-to are taller than the space left.
    EXPECT_GT(sheet->form()->verticalScrollBar()->maximum(), 0);
}

} // namespace
} // namespace corvane
