/*
 * Drives the saved-view editor dialog with simulated keys, clicks and menu actions, then checks
 * what it shows and what it passes to its save callback. Each test starts with open(), which
 * builds the dialog over an editor holding two tags and a list of openings, and waits until its
 * window is active. Rows come from the starting criteria or from the add menu, and controls in
 * those rows change the criteria held by the editor. Saves and cancels are only recorded in the
 * fixture, so the dialog stays up and a test can go on using it afterwards. The opening picker's
 * popover is a separate window, reached through the openings row.
 */
#include "app/browser/sheets/SmartFolderEditorDialog.h"
#include "app/browser/sheets/SmartFolderOpeningPicker.h"
#include "app/look/AppTooltip.h"
#include "app/look/Appearance.h"
#include "app/look/Palette.h"
#include "app/look/SegmentedPicker.h"
#include "core/settings/Settings.h"
#include "support/Legibility.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QButtonGroup>
#include <QDateEdit>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace corvane {
namespace {

using Kind = SmartFolderEditor::Kind;

// A fixed moment, so that the default of a new date row can be predicted. The time of day counts
// too: a day picked later is expected to keep 14:32.
const QDateTime created = QDateTime::fromString("2024-05-15T14:32:00", Qt::ISODate);
// The ids differ on every run, so expectations must name these constants and never a literal id.
const QUuid tagA = QUuid::createUuid();
const QUuid tagB = QUuid::createUuid();

// What one call of the save callback delivered; its name is the one the dialog passes on, not the
// raw text of the field.
struct Saved {
    QString name;
    SmartFolderCriteria criteria;
};

class SmartFolderEditorDialogTest : public ::testing::Test {
  protected:
    SmartFolderEditorDialogTest() : tooltips(settings) {}

    // Replaces the dialog of an earlier call: the new one is built first, then the assignment
    // destroys the old one. The counters are not reset, so cancels and saves add up over the whole
    // test.
    SmartFolderEditorDialog& open(const SmartFolderCriteria& criteria = {},
                                  QList<SmartFolderEditor::OpeningOption> openings = defaultOpenings(),
                                  const QString& name = QStringLiteral("Ma vue")) {
        dialog = std::make_unique<SmartFolderEditorDialog>(
            SmartFolderEditor(QStringLiteral("Nouvelle vue sauvegardée"),
                              {{tagA, QStringLiteral("À revoir")}, {tagB, QStringLiteral("Tactique")}},
                              std::move(openings), name, criteria, created),
            &tooltips);
        // The callbacks only record. Closing is left to the owner of the dialog, which is why a
        // test can save, cancel and still read the rows.
        dialog->setOnCancel([this] { ++cancels; });
        dialog->setOnSave([this](const QString& n, const SmartFolderCriteria& c) {
            saves.push_back({n, c});
        });
        dialog->show();
        dialog->activateWindow();
        // Shortcuts reach only the active window.
        EXPECT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
        return *dialog;
    }

    // The popover tests rely on this order: row 0 is B20, row 1 is C42, row 2 has neither code nor
    // name and stands for games whose opening is unknown.
    static QList<SmartFolderEditor::OpeningOption> defaultOpenings() {
        return {{"B20", "Sicilian Defense", 12}, {"C42", "Petrov's Defense", 1234}, {"", "", 2}};
    }

    // The rows in the order they are laid out.
    QStringList shownRows() const {
        // row() gives null for a kind that has no row, so only the rows present are collected.
        // They are gathered in the order of allKinds, then sorted by y, so the result tells the
        // real layout and not the enum order. The positions mean something only once the layout
        // has run.
        QList<QWidget*> rows;
        for (Kind kind : SmartFolderEditor::allKinds)
            if (QWidget* row = dialog->row(kind))
                rows.append(row);
        std::sort(rows.begin(), rows.end(), [](QWidget* a, QWidget* b) { return a->y() < b->y(); });
        QStringList names;
        // The kind is the part of the object name after its last dot: a name ending in ".dateTo"
        // gives "dateTo".
        for (QWidget* row : rows)
            names.append(row->objectName().section(u'.', -1));
        return names;
    }

    // Triggers the menu's action directly, without popping the menu up. Pending events are then
    // delivered, so that posted layout and show work is done before the caller looks at the rows.
    // A failed ASSERT here leaves only this helper; the calling test runs on.
    void pickFromAddMenu(Kind kind) {
        QAction* action = dialog->addMenuButton()->menu()->findChild<QAction*>(
            QStringLiteral("corvane.smartFolder.add.") + SmartFolderEditor::rawValue(kind));
        ASSERT_TRUE(action);
        action->trigger();
        QApplication::processEvents();
    }

    // The order of these members matters. They are built from top to bottom and destroyed in
    // reverse: the tooltips need the settings in the constructor, and the dialog, which is given a
    // pointer to the tooltips, goes before them.
    test::ScopedSettings scoped;
    Settings settings;
    AppTooltips tooltips;
    std::unique_ptr<SmartFolderEditorDialog> dialog;
    int cancels = 0;
    std::vector<Saved> saves;
};

// Without criteria there is no row, so the sheet shows its empty label, and the add menu offers
// all ten kinds in a fixed order.
TEST_F(SmartFolderEditorDialogTest, SheetFrameAndEmptyState) {
    open();
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    EXPECT_EQ(dialog->minimumWidth(), 500);
    // The width is checked exactly, the height only by its bounds: the content may make the sheet
    // taller, between 380 and 640, without breaking the test.
    EXPECT_EQ(dialog->width(), 560);
    EXPECT_GE(dialog->height(), 380);
    EXPECT_LE(dialog->maximumHeight(), 640);
    EXPECT_EQ(dialog->nameField()->accessibleName(), "Nom de la vue");
    EXPECT_EQ(dialog->nameField()->placeholderText(), "Ma vue");
    ASSERT_TRUE(dialog->emptyLabel());
    EXPECT_EQ(dialog->emptyLabel()->text(), "Aucun critère — cette vue montre toutes les parties.");
    QStringList offered;
    for (QAction* action : dialog->addMenuButton()->menu()->actions())
        offered.append(action->text());
    EXPECT_EQ(offered, (QStringList{"Ouvertures", "Joueur", "Adversaire", "Depuis le", "Jusqu'au", "Cadences",
                                    "Résultats", "Tags", "Analysées seulement", "Texte libre"}));
}

// A criterion that is already set gets its row at once. Here the closing date is set before the
// opening codes, yet the openings row comes first, since the layout order does not depend on the
// order of assignment.
TEST_F(SmartFolderEditorDialogTest, StartRowsAndTheFullMenu) {
    SmartFolderCriteria criteria;
    criteria.dateTo = created;
    criteria.ecoCodes = {"B20"};
    open(criteria);
    EXPECT_FALSE(dialog->emptyLabel());
    EXPECT_EQ(shownRows(), (QStringList{"openings", "dateTo"}));
    ASSERT_TRUE(dialog->openingPicker());
    // An openings row that is there from the start leaves the picker closed; only adding it from
    // the menu opens the popover, as the next test checks.
    EXPECT_FALSE(dialog->openingPicker()->popover());

    for (Kind kind : dialog->editor().availableKinds())
        if (kind != Kind::openings)
            pickFromAddMenu(kind);
    // Two rows at the start and eight added make ten, the full set. Nothing is left to offer, so
    // the add button is disabled.
    EXPECT_EQ(dialog->editor().active.size(), 10);
    EXPECT_FALSE(dialog->addMenuButton()->isEnabled());
    EXPECT_EQ(shownRows().last(), "freeText");
}

TEST_F(SmartFolderEditorDialogTest, AddingOpeningsOpensThePickerAndRemovingClosesIt) {
    open();
    pickFromAddMenu(Kind::openings);
    ASSERT_TRUE(dialog->openingPicker());
    // A QPointer turns null when its object is deleted, so the last check of this test can still
    // read it after the row and its picker are gone.
    QPointer<OpeningPickerPopover> popover = dialog->openingPicker()->popover();
    ASSERT_TRUE(popover);
    EXPECT_TRUE(popover->isVisible());
    EXPECT_TRUE(dialog->editor().showOpeningsPopover);
    // Another row added while the picker is open leaves it open.
    pickFromAddMenu(Kind::results);
    // The picker is asked for again instead of using the pointer above, so the check holds whether
    // the row was kept or rebuilt when another one was added.
    ASSERT_TRUE(dialog->openingPicker()->popover());
    EXPECT_TRUE(dialog->openingPicker()->popover()->isVisible());

    // The row is removed while its popover is still open. The flag in the editor, the row and the
    // window must all go together, or a popover would be left without a row to write to.
    QTest::mouseClick(dialog->removeButton(Kind::openings), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_FALSE(dialog->editor().showOpeningsPopover);
    EXPECT_FALSE(dialog->row(Kind::openings));
    // Both endings are accepted: the popover was deleted, which makes the pointer null, or it
    // still exists but is hidden.
    EXPECT_TRUE(!popover || !popover->isVisible());
}

// Opens with a name of three spaces, which trims to nothing. That disables the button and must
// block the keyboard path as well, since a shortcut does not have to go through the button.
TEST_F(SmartFolderEditorDialogTest, SaveKeysFollowTheTrimmedName) {
    open({}, defaultOpenings(), QStringLiteral("   "));
    EXPECT_FALSE(dialog->saveButton()->isEnabled());
    QTest::keyClick(dialog->nameField(), Qt::Key_Return, Qt::ControlModifier);
    QTest::keyClick(dialog->nameField(), Qt::Key_Return);
    EXPECT_TRUE(saves.empty());

    dialog->nameField()->setFocus();
    // Whether the typed text joins the three spaces or replaces them, trimming leaves "Blitz", so
    // the test does not depend on how the field treats its old text on focus.
    QTest::keyClicks(dialog->nameField(), "Blitz ");
    EXPECT_TRUE(dialog->saveButton()->isEnabled());
    // Return is the main key and Enter the one on the keypad; Qt reports them as different keys,
    // so each has to be tried.
    QTest::keyClick(dialog->nameField(), Qt::Key_Return);
    QTest::keyClick(dialog->nameField(), Qt::Key_Enter);
    EXPECT_TRUE(saves.empty()) << "Return alone never saves";
    QTest::keyClick(dialog->nameField(), Qt::Key_Return, Qt::ControlModifier);
    ASSERT_EQ(saves.size(), 1u);
    EXPECT_EQ(saves[0].name, "Blitz");
    // No row was added, so the saved criteria equal a default object: a view that filters nothing.
    EXPECT_EQ(saves[0].criteria, SmartFolderCriteria());

    // Sent to the name field, so this also shows that the line edit does not swallow Escape. One
    // press counts one cancel, and the button below brings the count to two.
    QTest::keyClick(dialog->nameField(), Qt::Key_Escape);
    EXPECT_EQ(cancels, 1);
    QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    EXPECT_EQ(cancels, 2);
    EXPECT_TRUE(dialog->isVisible()) << "the presenter closes the sheet";
}

// Fills several rows, saves once and compares the criteria as a whole, so that a value leaking
// from a removed row would fail the test as surely as a missing one.
TEST_F(SmartFolderEditorDialogTest, ControlsWriteTheStateThatIsSaved) {
    open();
    pickFromAddMenu(Kind::player);
    QLineEdit* player = dialog->textField(Kind::player);
    ASSERT_TRUE(player);
    EXPECT_EQ(player->placeholderText(), "Pseudo du joueur (ex : oskaldo)");
    // Spaces alone do not name a player, and a colour has no meaning without one, so each segment
    // stays disabled.
    QTest::keyClicks(player, "   ");
    for (QAbstractButton* segment : dialog->colourPicker()->buttons())
        EXPECT_FALSE(segment->isEnabled());
    // This is typed after the three spaces, so the field holds spaces on both sides of the name;
    // the saved value below is expected without them.
    QTest::keyClicks(player, "oskaldo  ");
    EXPECT_TRUE(dialog->colourPicker()->button(2)->isEnabled());
    EXPECT_EQ(dialog->colourPicker()->button(2)->text(), "Noir");
    // Segment 2 reads "Noir" on screen but is saved as "black": the stored value is independent of
    // the French label.
    QTest::mouseClick(dialog->colourPicker()->button(2), Qt::LeftButton);

    // The opponent's row is filled, then removed. Its text must be missing from the saved
    // criteria, yet it is kept aside and returns with the row at the end of the test.
    pickFromAddMenu(Kind::opponent);
    QTest::keyClicks(dialog->textField(Kind::opponent), "carl");
    QTest::mouseClick(dialog->removeButton(Kind::opponent), Qt::LeftButton);

    pickFromAddMenu(Kind::dateFrom);
    auto* date = dialog->findChild<QDateEdit*>("corvane.smartFolder.date.dateFrom");
    ASSERT_TRUE(date);
    // A new date row starts on the day of the date given to the editor, not on today's.
    EXPECT_EQ(date->date(), created.date());
    // The control changes only the day, so the criterion becomes 2 January 2024 at 14:32, the time
    // carried over from the creation date.
    date->setDate(QDate(2024, 1, 2));

    pickFromAddMenu(Kind::tags);
    ASSERT_EQ(dialog->chips(Kind::tags).size(), 2);
    EXPECT_EQ(dialog->chips(Kind::tags)[0]->text(), "À revoir");
    // The chips follow the order in which open() lists the tags, so index 1 is tagB.
    QTest::mouseClick(dialog->chips(Kind::tags)[1], Qt::LeftButton);
    EXPECT_TRUE(dialog->chips(Kind::tags)[1]->isSelected());

    QTest::keyClick(dialog->nameField(), Qt::Key_Return, Qt::ControlModifier);
    ASSERT_EQ(saves.size(), 1u);
    // Fields not set here keep their defaults, which is how the comparison proves that neither the
    // opponent nor a closing date was saved.
    SmartFolderCriteria expected;
    expected.playerName = "oskaldo";
    expected.playerColor = "black";
    expected.dateFrom = QDateTime(QDate(2024, 1, 2), created.time());
    expected.requiredTagIDs = {tagB};
    EXPECT_EQ(saves[0].criteria, expected);

    // The opponent's row comes back with its text.
    pickFromAddMenu(Kind::opponent);
    EXPECT_EQ(dialog->textField(Kind::opponent)->text(), "carl");
}

// The player's colour shows its choice in both schemes, and reads while it waits for a name.
TEST_F(SmartFolderEditorDialogTest, ThePlayersColourShowsItsChoiceInBothSchemes) {
    test::ScopedAppStyle style;
    open();
    pickFromAddMenu(Kind::player);
    // The accessor gives the button group; its parent is the widget that paints the segments, and
    // the legibility check needs that one.
    auto* picker = qobject_cast<SegmentedPicker*>(dialog->colourPicker()->parent());
    ASSERT_TRUE(picker);
    // The first pass types nothing and sees the disabled segments, the second types a name and
    // sees them enabled. With two schemes each, four renderings are checked.
    for (const char* name : {"", "oskaldo"}) {
        QTest::keyClicks(dialog->textField(Kind::player), QString::fromLatin1(name));
        ASSERT_EQ(dialog->colourPicker()->button(0)->isEnabled(), *name != 0);
        for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
            takeColorScheme(dialog.get(), scheme);
            // Lets the restyling that the switch may have posted finish before the picker is
            // examined.
            QApplication::processEvents();
            // Each fault becomes a failure of its own, tagged with the state of the control, so
            // one run reports them all instead of stopping at the first.
            for (const std::string& fault :
                 test::segmentFaults(*picker, scheme == ColorScheme::light ? "light" : "dark"))
                ADD_FAILURE() << fault << (*name ? " (enabled)" : " (disabled)");
        }
    }
}

// A switch while it is open: its texts take the new scheme.
TEST_F(SmartFolderEditorDialogTest, TextsFollowASwitchWhileOpen) {
    open();
    // The title is found by its text, the one open() gave the editor; if the text changes there,
    // this search finds nothing.
    QLabel* title = nullptr;
    for (QLabel* label : dialog->findChildren<QLabel*>())
        if (label->text() == QStringLiteral("Nouvelle vue sauvegardée"))
            title = label;
    ASSERT_TRUE(title);
    // The first step may change nothing if the dialog already opened dark. Going on to light and
    // back to dark gives a real switch in both directions whatever the starting scheme.
    for (const ColorScheme scheme : {ColorScheme::dark, ColorScheme::light, ColorScheme::dark}) {
        takeColorScheme(dialog.get(), scheme);
        QApplication::processEvents();
        const QImage shot = dialog->grab().toImage();
        // The image covers the whole dialog, so the label's corner is mapped into the dialog's
        // coordinates. The background is resolved for the same scheme: text left in the old
        // scheme's colour would then have too little contrast.
        EXPECT_GE(test::inkContrast(shot, QRect(title->mapTo(dialog.get(), QPoint()), title->size()),
                                    Palette::background.resolve(scheme)),
                  4.5)
            << (scheme == ColorScheme::light ? "light" : "dark");
    }
}

TEST_F(SmartFolderEditorDialogTest, LastChipOffTakesTheRowAway) {
    open();
    pickFromAddMenu(Kind::timeClasses);
    // These pointers belong to chips of the row. Once the second click has taken the row away they
    // must not be used, which is why the chips are fetched again further down.
    const QList<CriterionChip*> chips = dialog->chips(Kind::timeClasses);
    ASSERT_EQ(chips.size(), 4);
    EXPECT_EQ(chips[2]->text(), "Rapide");
    EXPECT_EQ(appTooltipText(chips[2]), "10 à 30 minutes");
    // The first click ticks the only chosen class. The second leaves none, and a row without a
    // choice is removed, which brings the empty label back.
    QTest::mouseClick(chips[2], Qt::LeftButton);
    EXPECT_TRUE(chips[2]->isSelected());
    QTest::mouseClick(chips[2], Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_FALSE(dialog->row(Kind::timeClasses));
    ASSERT_TRUE(dialog->emptyLabel());
    pickFromAddMenu(Kind::timeClasses);
    // Adding the row again starts from nothing: unlike the opponent's text, ticks are not
    // remembered.
    for (CriterionChip* chip : dialog->chips(Kind::timeClasses))
        EXPECT_FALSE(chip->isSelected());
}

TEST_F(SmartFolderEditorDialogTest, OpeningChipsInDisplayOrderAndRemovable) {
    SmartFolderCriteria criteria;
    // The codes are a set and carry no order of their own. Only B20 is among the openings offered,
    // and it comes first; the two others follow in code order, giving B20, A00, C50.
    criteria.ecoCodes = {"C50", "A00", "B20"};
    open(criteria);
    SmartFolderOpeningPicker* picker = dialog->openingPicker();
    ASSERT_TRUE(picker);
    QStringList codes;
    for (OpeningCodeChip* chip : picker->chips())
        codes.append(chip->code());
    EXPECT_EQ(codes, (QStringList{"B20", "A00", "C50"}));
    EXPECT_EQ(picker->chips()[0]->accessibleName(), "Retirer l'ouverture B20");
    EXPECT_EQ(appTooltipText(picker->chips()[0]), "Retirer cette ouverture");
    EXPECT_EQ(picker->pickerButton()->text(), "Modifier la sélection…");

    // A click removes its chip, so the list is fetched again on each turn. The loop ends only
    // because every click shortens it.
    while (!picker->chips().isEmpty())
        QTest::mouseClick(picker->chips().first(), Qt::LeftButton);
    QApplication::processEvents();
    // Unlike the time classes, the openings row stays when its last chip goes, and its button
    // changes from editing a selection to choosing one.
    EXPECT_TRUE(dialog->row(Kind::openings));
    EXPECT_EQ(picker->pickerButton()->text(), "Choisir des ouvertures…");
    QTest::keyClick(dialog->nameField(), Qt::Key_Return, Qt::ControlModifier);
    ASSERT_EQ(saves.size(), 1u);
    EXPECT_TRUE(saves[0].criteria.ecoCodes.isEmpty());
}

// The popover is a window of its own: it takes the colours of the sheet's
// appearance, light or dark, never the platform's.
TEST_F(SmartFolderEditorDialogTest, PopoverTakesTheColoursOfTheAppearance) {
    const QString shots = QStringLiteral(CORVANE_BINARY_DIR "/screenshots");
    QDir().mkpath(shots);
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        const bool light = scheme == ColorScheme::light;
        SCOPED_TRACE(light ? "light" : "dark");
        // Written before the dialog opens, so that attach() finds the wanted appearance in the
        // setting.
        settings.setValue(QLatin1String(Appearance::settingKey), light ? "light" : "dark");
        open();
        WindowAppearance::attach(dialog.get(), &settings);
        pickFromAddMenu(Kind::openings);
        dialog->openingPicker()->pickerButton()->click();
        OpeningPickerPopover* popover = dialog->openingPicker()->popover();
        ASSERT_TRUE(popover);
        // Showing a window may need the event loop, so visibility is waited for instead of being
        // read once.
        ASSERT_TRUE(test::waitUntil([&] { return popover->isVisible(); }));
        EXPECT_EQ(colorSchemeOf(popover), scheme);
        EXPECT_EQ(popover->palette().color(QPalette::Window), paletteFor(scheme).color(QPalette::Window));
        EXPECT_EQ(popover->searchField()->palette().color(QPalette::Text),
                  paletteFor(scheme).color(QPalette::Text));
        ASSERT_FALSE(popover->rows().isEmpty());
        // Resolving through a row asks which scheme that nested widget is in. It must give the
        // same colour as naming the scheme outright, or the rows would be painted for the other
        // one.
        EXPECT_EQ(Palette::textPrimary.resolve(popover->rows()[0]), Palette::textPrimary.resolve(scheme));
        EXPECT_TRUE(
            popover->grab().save(shots + (light ? "/opening-picker-light.png" : "/opening-picker-dark.png")));
        // The popover and then its dialog go before the next round, so the second scheme starts
        // with no window left from the first.
        popover->close();
        dialog.reset();
    }
}

TEST_F(SmartFolderEditorDialogTest, PopoverRowsSearchAndTicks) {
    open();
    pickFromAddMenu(Kind::openings);
    OpeningPickerPopover* popover = dialog->openingPicker()->popover();
    ASSERT_TRUE(popover);
    ASSERT_EQ(popover->rows().size(), 3);
    // The option without a code has nothing to filter on: its row is shown as "Inconnue" but
    // disabled, and a click must leave the criteria empty.
    OpeningPickerRow* unknown = popover->rows()[2];
    EXPECT_FALSE(unknown->isEnabled());
    EXPECT_EQ(unknown->shownName(), "Inconnue");
    QTest::mouseClick(unknown, Qt::LeftButton);
    EXPECT_TRUE(dialog->editor().criteria.ecoCodes.isEmpty());

    // The popover writes straight into the editor's criteria. One click shows up in three places
    // at once: the code set, the chip in the sheet and the tick on the row.
    QTest::mouseClick(popover->rows()[1], Qt::LeftButton);
    EXPECT_EQ(dialog->editor().criteria.ecoCodes, QSet<QString>{"C42"});
    ASSERT_EQ(dialog->openingPicker()->chips().size(), 1);
    EXPECT_TRUE(popover->rows()[1]->isSelected());

    // The search ignores the outer spaces and accepts part of a code: "B2" keeps B20 and hides
    // C42, so the remaining row is now at index 0.
    popover->searchField()->setText(" B2 ");
    ASSERT_EQ(popover->rows().size(), 1);
    EXPECT_EQ(popover->rows()[0]->opening().eco, "B20");

    // Return here belongs to the popover: it closes it, and must not reach the sheet as a save.
    QTest::keyClick(popover->searchField(), Qt::Key_Return);
    EXPECT_FALSE(popover->isVisible()) << "Terminé is the popover's default button";
    EXPECT_FALSE(dialog->editor().showOpeningsPopover);
    EXPECT_TRUE(saves.empty());

    // Ticked, then taken off by its chip: unticked when opened again, search kept.
    QTest::mouseClick(dialog->openingPicker()->chips().first(), Qt::LeftButton);
    QTest::mouseClick(dialog->openingPicker()->pickerButton(), Qt::LeftButton);
    // Asked for again, because opening the picker a second time may give another popover object.
    popover = dialog->openingPicker()->popover();
    ASSERT_TRUE(popover && popover->isVisible());
    EXPECT_EQ(popover->searchField()->text(), " B2 ");
    // With the filter on there is only one row; clearing it brings C42 back to index 1, where its
    // tick can be checked.
    popover->searchField()->clear();
    EXPECT_FALSE(popover->rows()[1]->isSelected());
}

TEST_F(SmartFolderEditorDialogTest, PopoverWithoutOpeningsShowsItsMessage) {
    // The second pair of braces is an empty list of openings, which replaces the default argument.
    // It stands for a library where no opening has been detected.
    open({}, {});
    pickFromAddMenu(Kind::openings);
    OpeningPickerPopover* popover = dialog->openingPicker()->popover();
    ASSERT_TRUE(popover && popover->isVisible());
    // With nothing to search there is no field at all, so code that uses searchField() has to
    // allow for null.
    EXPECT_FALSE(popover->searchField());
    auto* message = popover->findChild<QLabel*>("corvane.openingPicker.empty");
    ASSERT_TRUE(message);
    EXPECT_EQ(message->text(),
              "Aucune ouverture détectée. Importez ou analysez des parties pour les voir apparaître ici.");
    EXPECT_EQ(popover->doneButton()->text(), "Terminé");
    QTest::mouseClick(popover->doneButton(), Qt::LeftButton);
    EXPECT_FALSE(popover->isVisible());
}

} // namespace
} // namespace corvane
