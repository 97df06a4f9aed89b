// Presents the saved-view editor in a real window, as the games browser
// will: a new view named "Ma vue" with a player, time controls, many tags and
// a start date, then the opening picker opened over it. Grabs both into the
// folder given as argument, to be looked at, and checks what they show.
// Exits with 1 when a check fails. Meant for a display server:
// xvfb-run -a build/tools/smart_folder_editor_tour build/screenshots

#include "ToolSupport.h"
#include "app/browser/sheets/SmartFolderEditorDialog.h"
#include "app/browser/sheets/SmartFolderOpeningPicker.h"
#include "app/look/AppTooltip.h"
#include "app/look/Appearance.h"
#include "core/settings/Settings.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QTemporaryDir>

#include <cstdio>

using namespace corvane;
using Kind = SmartFolderEditor::Kind;

namespace {

using tools::check;
using tools::grab;



// Compares the width of the text set on one line with the room inside the label. A label that
// wraps passes without being measured.
bool whole(const QLabel* label) {
    return label->fontMetrics().horizontalAdvance(label->text()) <= label->contentsRect().width() ||
           label->wordWrap();
}

} // namespace

int main(int argc, char** argv) {
    // Declared first so that it is destroyed last: the temporary folder goes away only after the
    // settings, the window and the sheet.
    QTemporaryDir home;
    tools::useHome(home);
    QApplication app(argc, argv);
    // Set before any widget exists, so that dates and numbers formatted with the default locale
    // don't depend on the machine.
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    tools::useScreenshotFolder(argc, argv);
    const QString folder = tools::screenshotFolder();

    // The tooltips and the appearance objects below are handed this object by reference or
    // address, so it has to be declared before them and outlive them.
    Settings settings;
    AppTooltips tooltips(settings);
    PopupAppearance popups(&settings);

    QList<SmartFolderEditor::TagOption> tags;
    for (const char* name : {"À revoir", "Blunder", "Ouverture", "Finale", "Tactique", "Sacrifice", "Zeitnot",
                             "Milieu de jeu", "Préparation", "Tournoi"})
        tags.append({QUuid::createUuid(), QString::fromUtf8(name)});
    const QList<SmartFolderEditor::OpeningOption> openings{
        {"B20", "Sicilian Defense", 42},
        {"B90", "Sicilian Defense: Najdorf Variation", 17},
        {"C42", "Petrov's Defense", 9},
        {"C50", "Italian Game", 31},
        {"A00", "Polish Opening", 2},
        {"D37", "Queen's Gambit Declined: Three Knights Variation", 5},
        {"", "", 3},
    };
    // Fills exactly the four kinds whose rows are checked below. Openings are left out because
    // that criterion is added later, to bring up the picker.
    SmartFolderCriteria criteria;
    criteria.playerName = QStringLiteral("oskaldo");
    criteria.playerColor = QStringLiteral("white");
    criteria.timeClasses = {QStringLiteral("blitz"), QStringLiteral("rapid")};
    // Tags are picked by position, here "Blunder" and "Tactique"; the ids are new on each run, so
    // reordering the names above changes which tags are required.
    criteria.requiredTagIDs = {tags[1].id, tags[4].id};
    criteria.dateFrom = QDateTime(QDate(2024, 5, 15), QTime(14, 32));

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Corvane"));
    window.resize(900, 760);
    window.move(40, 40);
    WindowAppearance::attach(&window, &settings);
    window.show();

    // Declared after the window it is given, so it is destroyed before it.
    SmartFolderEditorDialog sheet(SmartFolderEditor(QStringLiteral("Nouvelle vue sauvegardée"), tags,
                                                    openings, QStringLiteral("Ma vue"), criteria),
                                  &tooltips, &window);
    bool cancelled = false;
    sheet.setOnCancel([&] { cancelled = true; });
    sheet.setOnSave([](const QString&, const SmartFolderCriteria&) {});
    // Half of a 560 × 640 area is taken from the window's centre, which puts a sheet of about that
    // size in the middle.
    sheet.move(window.geometry().center() - QPoint(280, 320));
    sheet.show();

    // The test accepts a picture only if it is at least 500 wide and the pixel ten rows above its
    // bottom, halfway across, is not pure black.
    tools::saveWhenShown(app, sheet, QStringLiteral("smart-folder-editor.png"), [](const QImage& image) {
        return image.width() >= 500 &&
               image.pixelColor(image.width() / 2, image.height() - 10) != QColor(Qt::black);
    });

    check(sheet.width() >= 500 && sheet.height() >= 380 && sheet.height() <= 640, "the sheet's size");
    check(sheet.nameField()->text() == QStringLiteral("Ma vue"), "the name field");
    for (Kind kind : {Kind::player, Kind::dateFrom, Kind::timeClasses, Kind::tags})
        check(sheet.row(kind) != nullptr, "the start rows");
    const QList<CriterionChip*> tagChips = sheet.chips(Kind::tags);
    // All the tags on offer have a chip, not only the two required ones.
    check(tagChips.size() == 10, "ten tag chips");
    // check doesn't stop the run, so the count is tested again before first() and last(), which
    // need a list that isn't empty.
    if (tagChips.size() == 10)
        check(tagChips.last()->y() > tagChips.first()->y(), "the tag chips wrap");
    // A chip's geometry is in its parent's coordinates, and right() is x + width - 1: a chip at
    // 400 that is 100 wide ends at 499.
    for (CriterionChip* chip : tagChips)
        check(chip->geometry().right() <= chip->parentWidget()->width(), "every tag chip inside its row");
    for (QLabel* label : sheet.findChildren<QLabel*>())
        if (label->isVisible())
            check(whole(label), "labels whole");
    check(sheet.cancelButton()->isVisible() && sheet.saveButton()->isVisible(), "the footer's buttons");
    check(sheet.saveButton()->isEnabled(), "Enregistrer enabled");

    // The picker, as "Ouvertures" is added from the menu.
    sheet.addCriterion(Kind::openings);
    SmartFolderOpeningPicker* picker = sheet.openingPicker();
    // The tests run from left to right, so a missing picker or popover fails the check instead of
    // being dereferenced.
    check(picker && picker->popover() && picker->popover()->isVisible(), "the picker opens");
    if (picker && picker->popover()) {
        OpeningPickerPopover* popover = picker->popover();
        QImage popShot;
        // This picture stays in memory; the file comes from the grab of the whole screen further
        // down, which can show the editor and the popover together.
        tools::grabWhenShown(app, *popover, popShot,
                             [](const QImage& image) { return image.width() >= 320; });
        check(popover->rows().size() == openings.size(), "one row per opening");
        check(popover->searchField() && popover->searchField()->isVisible(), "the search field");
        // click() runs its handlers before returning, so the chips can be counted right after. The
        // second index needs at least four rows.
        popover->rows()[0]->click();
        popover->rows()[3]->click();
        check(picker->chips().size() == 2, "ticked openings become chips");
        // Lets pending repaints through, so the screen is grabbed with the ticks and chips drawn.
        QApplication::processEvents();
        check(tools::grabScreen(folder, QStringLiteral("smart-folder-editor-picker.png")),
              "the screen is written");
    }
    // Read at the very end, so that a cancel set off by any step above is caught.
    check(!cancelled, "nothing cancelled");
    return tools::exitCode();
}
