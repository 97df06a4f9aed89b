// Shows the games browser's sidebar in a real window, with a position search,
// folders, tags and saved views, every header's "+" button and a drag held
// over the folder "Finales"; takes a screenshot from the display once it is
// painted, saves it to the path given as argument and checks it: the sidebar
// is 220 pixels wide on its background colour, the dragged-over folder carries
// the accent highlight, and the tag dots show their colours. Exits with 1 when
// a check fails. Meant for a real display server:
// xvfb-run -a build/tools/browser_sidebar_gallery build/screenshots/browser-sidebar.png

#include "ToolSupport.h"
#include "app/browser/frame/BrowserSidebarView.h"
#include "app/look/AppTooltip.h"
#include "app/look/Palette.h"
#include "app/look/TagColorValues.h"
#include "core/settings/Settings.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QToolButton>
#include <QTreeView>

#include <cstdio>

using namespace corvane;

namespace {

// Raised by check() and turned into the exit code at the end of main, so one failed check does not
// stop those after it.
int failures = 0;

// Prints a line for passes as well as failures, so the output shows how far the run went.
void check(bool ok, const QString& what) {
    std::printf("%s %s\n", ok ? "ok  " : "FAIL", qPrintable(what));
    if (!ok)
        ++failures;
}

// Compares red, green and blue separately and ignores alpha. With a tolerance of 2, a red of 100
// matches 98 to 102; a tolerance of 0 asks for the same colour exactly.
bool near(QColor a, QColor b, int tolerance) {
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

// Pixels of the rectangle within `tolerance` of the colour.
int countNear(const QImage& image, const QRect& rect, QColor colour, int tolerance) {
    // Each match adds 1, the bool being converted to int. The rectangle is in image pixels, so
    // callers first map widget positions to the top window, whose corner is the image's origin.
    int n = 0;
    // Clipping keeps pixelColor() inside the image. A rectangle wholly outside becomes empty, the
    // loops do not run and the count is 0.
    const QRect r = rect.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += near(image.pixelColor(x, y), colour, tolerance);
    return n;
}

} // namespace

int main(int argc, char** argv) {
    QTemporaryDir home;
    tools::useHome(home);
    QApplication app(argc, argv);
    // The argument is the path of the picture itself, not a folder; without one the picture goes
    // to the current directory.
    const QString output = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("browser-sidebar.png");
    // QImage::save() does not create missing folders, so the parent is made first.
    QDir().mkpath(QFileInfo(output).absolutePath());

    Settings settings;
    AppTooltips tooltips(settings);
    QWidget top;
    top.setWindowTitle(QStringLiteral("Parties"));
    auto* layout = new QHBoxLayout(&top);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* sidebar = new BrowserSidebarView(&tooltips);
    layout->addWidget(sidebar);
    auto* content = new QLabel(QStringLiteral("Les parties de la place choisie"));
    content->setAlignment(Qt::AlignCenter);
    // The Window colour set in the palette below is painted only when the label fills its own
    // background.
    content->setAutoFillBackground(true);
    QPalette contentPalette = content->palette();
    contentPalette.setColor(QPalette::Window, Palette::background.resolve(&top));
    content->setPalette(contentPalette);
    layout->addWidget(content, 1);

    // These two ids are kept because the tool uses them again: "Ouvertures" is the selected place
    // and "Finales" the drag's target. The other entries are never looked up, so theirs are made
    // on the spot.
    const QUuid openings = QUuid::createUuid(), endings = QUuid::createUuid();
    BrowserSidebarInputs in;
    in.positionQuery = PositionQuery(QStringLiteral("r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3"));
    in.positionCount = 14;
    in.rootCount = 5;
    in.onlineAccountCount = 2;
    in.folders = {{openings, QStringLiteral("Ouvertures"), std::nullopt, 128},
                  {endings, QStringLiteral("Finales"), std::nullopt, 42},
                  {QUuid::createUuid(), QStringLiteral("Tournoi de Paris 2024"), std::nullopt, 9},
                  {QUuid::createUuid(), QStringLiteral("Parties commentées"), std::nullopt, 0}};
    in.tags = {{QUuid::createUuid(), QStringLiteral("À revoir"), 12, TagColor::red},
               {QUuid::createUuid(), QStringLiteral("Modèles"), 4, TagColor::green},
               {QUuid::createUuid(), QStringLiteral("Sicilienne"), 31, TagColor::blue}};
    in.smartFolders = {{QUuid::createUuid(), QStringLiteral("Blitz gagnés"), 57},
                       {QUuid::createUuid(), QStringLiteral("Erreurs en finale"), 18}};
    // The callbacks do nothing: the tool clicks no "+" button and sends no drop, it only looks at
    // the sidebar.
    in.onCreateFolder = [] {};
    in.onCreateTag = [] {};
    in.onCreateSmartFolder = [] {};
    in.onDropGames = [](const LibraryGameDragPayload&, const std::optional<QUuid>&) {};
    in.onDropGamesToTag = [](const LibraryGameDragPayload&, const QUuid&) {};
    sidebar->setInputs(in);
    // The selected folder is deliberately not the one dragged over, so the row examined for the
    // drag highlight is not also the selected row.
    sidebar->setPlace(BrowserPlace::folder(openings));
    top.resize(640, 620);
    top.show();

    // A drag from the game table held over "Finales".
    const auto data = LibraryGameDragPayload::pasteboardItem({QUuid::createUuid()}, {});
    // The row is looked up by place, so adding a header, a folder or another entry above "Finales"
    // does not upset the test.
    const int endingsRow = sidebar->model()->rowOf(BrowserPlace::folder(endings));
    QTreeView* list = sidebar->list();
    // visualRect() answers in viewport coordinates, the ones a drag event sent to the viewport
    // must use.
    const QRect endingsRect = list->visualRect(sidebar->model()->index(endingsRow));
    // The event does not own the mime data, so `data` has to stay alive while the drag is
    // simulated; it lives until main returns.
    QDragEnterEvent enter(endingsRect.center(), Qt::CopyAction, data.get(), Qt::LeftButton, {});
    // sendEvent() delivers at once and leaves ownership with the caller, which is why the event
    // can live on the stack. No leave event follows until the end, so the folder stays highlighted
    // for the picture.
    QApplication::sendEvent(list->viewport(), &enter);

    // The window's own scheme, light or dark, as the sidebar draws it.
    const QColor background = Palette::backgroundAlt.resolve(sidebar);
    const QColor accent = Palette::accent.resolve(sidebar);
    const QPoint sidebarOrigin = sidebar->mapTo(&top, QPoint(0, 0));
    // Moves the row from viewport to window coordinates, to match the pixels of the picture.
    const QRect targetRect = endingsRect.translated(list->viewport()->mapTo(&top, QPoint(0, 0)));
    QImage shot;
    // The grab is accepted when more than 20 pixels of the target row are within 2 of the accent
    // colour, so a picture taken before the highlight is painted does not count.
    const tools::Shown shown = tools::grabWhenShown(app, top, shot, [&](const QImage& image) {
        return countNear(image, targetRect, accent, 2) > 20;
    });
    // The pixel checks below need a picture with the highlight, so the run ends here without one.
    // Whatever was grabbed is still saved, to show what the window looked like.
    if (shown != tools::Shown::yes) {
        std::printf("FAIL the sidebar never showed its highlighted folder\n");
        if (!shot.isNull())
            shot.save(output);
        return 1;
    }
    check(shot.save(output), QStringLiteral("screenshot saved to %1").arg(output));

    check(sidebar->width() == BrowserSidebarView::sidebarWidth, QStringLiteral("the sidebar is %1 px wide").arg(sidebar->width()));
    // A strip near the bottom, below the last row, where nothing but background is expected. With
    // a sidebar 220 wide and a window 620 high it is 200 by 20 pixels, from y = 590 to 609. Adding
    // many more entries to the inputs could push rows into it.
    const QRect bottom(sidebarOrigin.x() + 2, top.height() - 30, BrowserSidebarView::sidebarWidth - 20, 20);
    // Asks for the exact colour on more than nine tenths of the strip: over 3600 of its 4000
    // pixels.
    check(countNear(shot, bottom, background, 0) > bottom.width() * bottom.height() * 9 / 10,
          QStringLiteral("the sidebar's empty space is %1").arg(background.name()));
    check(sidebar->dropTargetState().folderID == endings && sidebar->isRowHighlighted(endingsRow),
          QStringLiteral("only the dragged-over folder is targeted"));
    // The check above proves that "Finales" is highlighted; counting over all rows proves that no
    // other one is.
    int highlighted = 0;
    for (int row = 0; row < sidebar->model()->rowCount(); ++row)
        highlighted += sidebar->isRowHighlighted(row);
    check(highlighted == 1, QStringLiteral("%1 row highlighted").arg(highlighted));
    const QRect sidebarRect(sidebarOrigin, QSize(BrowserSidebarView::sidebarWidth, top.height()));
    // At least 30 pixels within 3 of each tag's colour are wanted, which leaves out the blended
    // edge of a dot. The whole sidebar is searched, so the rows' positions do not matter.
    for (TagColor colour : {TagColor::red, TagColor::green, TagColor::blue})
        check(countNear(shot, sidebarRect, TagColors::color(colour), 3) >= 30,
              QStringLiteral("a %1 tag dot").arg(TagColors::label(colour)));
    for (auto section : {BrowserSidebarView::Section::library, BrowserSidebarView::Section::tags,
                         BrowserSidebarView::Section::smartFolders}) {
        // A missing button fails the check instead of crashing it: the && stops at the null
        // pointer and the text falls back to "?". The button's left edge must lie more than 150
        // pixels into the sidebar, that is in the last 70 of its 220.
        QToolButton* plus = sidebar->headerButton(section);
        check(plus && plus->isVisible() && plus->mapTo(&top, QPoint(0, 0)).x() > sidebarOrigin.x() + 150,
              QStringLiteral("the \"+\" of %1 shows at the header's right").arg(plus ? plus->accessibleName() : "?"));
    }
    // Pairs the enter event sent earlier, so the list does not end its life with a drag still over
    // it.
    QDragLeaveEvent leave;
    QApplication::sendEvent(list->viewport(), &leave);
    return failures ? 1 : 0;
}
