/*
 * Turns a symbol name into something to draw by way of one static table, which gives each name an
 * SVG file in the resources and a desktop theme icon to fall back on. An icon comes back in the
 * drawing's own colours, while a pixmap is rendered at the exact device size, recoloured with one
 * tint and kept in the application-wide pixmap cache. Button icons build on those pixmaps, one
 * tint for the normal state and one for the disabled state. The table is only read after it is
 * built, so the pixmap cache is the only state that changes.
 */
#include "app/look/SymbolIcons.h"

#include "app/look/Palette.h"

#include <QFile>
#include <QHash>
#include <QPainter>
#include <QPixmapCache>
#include <QSvgRenderer>
#include <QWidget>

namespace corvane::SymbolIcons {

namespace {

// Both pointers refer to string literals, which last as long as the program, so an entry can be
// copied without owning anything.
struct Entry {
    const char* file;  // under :/symbols/, without ".svg"
    const char* theme; // freedesktop icon name
};

// Built at the first call and kept until the program ends, so the iterators and references taken
// from it stay valid. Names match exactly, case included. The key and the file are separate
// because several names may share a drawing: "globe.americas.fill" and "globe.europe.africa.fill"
// both use "globe", and "chevron.backward" uses "chevron.left". A new symbol needs a row here, or
// the lookups below treat its name as unknown.
const QHash<QString, Entry>& table() {
    static const QHash<QString, Entry> entries = {
        {"xmark.octagon.fill", {"xmark.octagon.fill", "dialog-error"}},
        {"xmark.circle.fill", {"xmark.circle.fill", "dialog-cancel"}},
        {"checkmark.circle.fill", {"checkmark.circle.fill", "emblem-ok"}},
        {"info.circle.fill", {"info.circle.fill", "dialog-information"}},
        {"exclamationmark.triangle", {"exclamationmark.triangle", "dialog-warning"}},
        {"exclamationmark.triangle.fill", {"exclamationmark.triangle.fill", "dialog-warning"}},
        {"doc.on.clipboard", {"doc.on.clipboard", "edit-copy"}},
        {"doc.on.doc", {"doc.on.doc", "edit-copy"}},
        {"eraser", {"eraser", "edit-clear"}},
        {"doc.on.clipboard.fill", {"doc.on.clipboard.fill", "edit-copy"}},
        {"trash", {"trash", "user-trash"}},
        {"square.and.arrow.up", {"square.and.arrow.up", "document-export"}},
        {"folder.badge.plus", {"folder.badge.plus", "folder-new"}},
        {"books.vertical.fill", {"books.vertical.fill", "accessories-dictionary"}},
        {"tray.and.arrow.down.fill", {"tray.and.arrow.down.fill", "document-import"}},
        {"clock.arrow.circlepath", {"clock.arrow.circlepath", "document-revert"}},
        {"doc.text", {"doc.text", "text-x-generic"}},
        {"trophy.fill", {"trophy.fill", "starred"}},
        {"globe", {"globe", "applications-internet"}},
        {"globe.americas.fill", {"globe", "applications-internet"}},
        {"globe.europe.africa.fill", {"globe", "applications-internet"}},
        {"hand.thumbsup.fill", {"hand.thumbsup.fill", "emblem-favorite"}},
        {"star.fill", {"star.fill", "starred"}},
        {"flag.fill", {"flag.fill", "flag"}},
        {"tray.full.fill", {"tray.full.fill", "mail-inbox"}},
        {"pause.circle", {"pause.circle", "media-playback-pause"}},
        {"square.grid.3x3.topleft.filled", {"square.grid.3x3.topleft.filled", "view-grid"}},
        {"tray.full", {"tray.full", "mail-inbox"}},
        {"internaldrive", {"internaldrive", "drive-harddisk"}},
        {"arrow.down.circle", {"arrow.down.circle", "go-down"}},
        {"line.3.horizontal.decrease.circle.fill", {"line.3.horizontal.decrease.circle.fill", "view-filter"}},
        // Our own single-colour drawing, tinted like the symbols.
        {"lichess-logo", {"lichess-logo", "applications-games"}},
        {"folder", {"folder", "folder"}},
        {"minus.square.fill", {"minus.square.fill", "checkbox"}},
        {"shippingbox.fill", {"shippingbox.fill", "package-x-generic"}},
        {"list.number", {"list.number", "format-list-ordered"}},
        {"folder.badge.minus", {"folder.badge.minus", "folder"}},
        {"gearshape.2.fill", {"gearshape.2.fill", "preferences-system"}},
        {"plus", {"plus", "list-add"}},
        {"arrow.up.right.circle", {"arrow.up.right.circle", "go-next"}},
        {"arrow.up.right.circle.fill", {"arrow.up.right.circle.fill", "go-next"}},
        {"arrow.triangle.branch", {"arrow.triangle.branch", "vcs-branch"}},
        {"arrow.right.circle", {"arrow.right.circle", "go-next"}},
        {"circle.fill", {"circle.fill", "media-record"}},
        {"exclamationmark.circle", {"exclamationmark.circle", "dialog-warning"}},
        {"plus.circle", {"plus.circle", "list-add"}},
        {"minus.circle.fill", {"minus.circle.fill", "list-remove"}},
        {"xmark", {"xmark", "window-close"}},
        {"checkmark.square.fill", {"checkmark.square.fill", "checkbox"}},
        {"square", {"square", "checkbox"}},
        {"book.closed", {"book.closed", "accessories-dictionary"}},
        {"person", {"person", "user-identity"}},
        {"person.2", {"person.2", "system-users"}},
        {"person.2.badge.gearshape", {"person.2.badge.gearshape", "system-users"}},
        {"person.crop.circle.badge.exclamationmark",
         {"person.crop.circle.badge.exclamationmark", "dialog-warning"}},
        {"magnifyingglass.circle", {"magnifyingglass.circle", "edit-find"}},
        {"minus", {"minus", "list-remove"}},
        {"clock", {"clock", "appointment-soon"}},
        {"calendar.badge.plus", {"calendar.badge.plus", "x-office-calendar"}},
        {"calendar.badge.minus", {"calendar.badge.minus", "x-office-calendar"}},
        {"timer", {"timer", "chronometer"}},
        {"flag.checkered", {"flag.checkered", "flag"}},
        {"tag", {"tag", "tag"}},
        {"checkmark.seal", {"checkmark.seal", "emblem-ok"}},
        {"checkmark.seal.fill", {"checkmark.seal.fill", "emblem-ok"}},
        {"magnifyingglass", {"magnifyingglass", "edit-find"}},
        {"tag.fill", {"tag.fill", "tag"}},
        {"hand.point.up.left.fill", {"hand.point.up.left.fill", "input-mouse"}},
        {"plus.circle.fill", {"plus.circle.fill", "list-add"}},
        {"doc.badge.clock", {"doc.badge.clock", "document-open-recent"}},
        {"clock.badge.questionmark", {"clock.badge.questionmark", "help-about"}},
        {"chevron.right", {"chevron.right", "go-next"}},
        {"arrow.up.circle.fill", {"arrow.up.circle.fill", "go-up"}},
        {"book.closed.fill", {"book.closed.fill", "accessories-dictionary"}},
        {"eye.fill", {"eye.fill", "view-visible"}},
        {"link", {"link", "insert-link"}},
        {"square.grid.2x2.fill", {"square.grid.2x2.fill", "view-grid"}},
        {"square.and.arrow.down", {"square.and.arrow.down", "document-import"}},
        {"doc.badge.plus", {"doc.badge.plus", "document-new"}},
        {"shippingbox", {"shippingbox", "package-x-generic"}},
        {"chart.bar.xaxis", {"chart.bar.xaxis", "office-chart-bar"}},
        {"sparkles", {"sparkles", "starred"}},
        {"person.crop.circle.badge.plus", {"person.crop.circle.badge.plus", "list-add-user"}},
        {"plus.square", {"plus.square", "list-add"}},
        {"square.grid.2x2", {"square.grid.2x2", "view-grid"}},
        {"signpost.right.fill", {"signpost.right.fill", "go-jump"}},
        {"chevron.up", {"chevron.up", "go-up"}},
        {"chevron.down", {"chevron.down", "go-down"}},
        {"pencil", {"pencil", "document-edit"}},
        {"graduationcap.fill", {"graduationcap.fill", "applications-education"}},
        {"square.grid.3x3.fill", {"square.grid.3x3.fill", "view-grid"}},
        {"arrow.up.arrow.down", {"arrow.up.arrow.down", "object-flip-vertical"}},
        {"ellipsis", {"ellipsis", "view-more"}},
        {"cpu", {"cpu", "cpu"}},
        {"paintpalette", {"paintpalette", "preferences-desktop-color"}},
        {"keyboard", {"keyboard", "input-keyboard"}},
        {"arrow.up.right.square", {"arrow.up.right.square", "document-open-folder"}},
        {"hourglass", {"hourglass", "appointment-soon"}},
        {"stop.circle", {"stop.circle", "media-playback-stop"}},
        {"arrow.clockwise", {"arrow.clockwise", "view-refresh"}},
        {"rosette", {"rosette", "emblem-favorite"}},
        {"chevron.left", {"chevron.left", "go-previous"}},
        {"chevron.backward", {"chevron.left", "go-previous"}},
        {"tray.and.arrow.down", {"tray.and.arrow.down", "document-import"}},
        {"arrow.uturn.left", {"arrow.uturn.left", "edit-undo"}},
        {"doc.text.fill", {"doc.text.fill", "text-x-generic"}},
        {"chart.line.uptrend.xyaxis", {"chart.line.uptrend.xyaxis", "office-chart-line"}},
        {"info.circle", {"info.circle", "dialog-information"}},
        {"plus.magnifyingglass", {"plus.magnifyingglass", "zoom-in"}},
        {"equal.circle", {"equal.circle", "zoom-original"}},
        {"chevron.right.circle.fill", {"chevron.right.circle.fill", "go-next"}},
        {"lightbulb.fill", {"lightbulb.fill", "dialog-information"}},
        {"lightbulb.slash", {"lightbulb.slash", "dialog-information"}},
        {"book.fill", {"book.fill", "accessories-dictionary"}},
        {"book", {"book", "accessories-dictionary"}},
        {"arrow.right.to.line", {"arrow.right.to.line", "go-last"}},
        {"speaker.wave.2.fill", {"speaker.wave.2.fill", "audio-volume-high"}},
        {"speaker.slash.fill", {"speaker.slash.fill", "audio-volume-muted"}},
        {"books.vertical", {"books.vertical", "accessories-dictionary"}},
        {"sidebar.trailing", {"sidebar.trailing", "view-split-left-right"}},
        {"checkmark", {"checkmark", "object-select"}},
        {"tray", {"tray", "mail-inbox"}},
        {"line.3.horizontal.decrease.circle", {"line.3.horizontal.decrease.circle", "view-filter"}},
        {"calendar", {"calendar", "x-office-calendar"}},
        {"person.crop.circle", {"person.crop.circle", "system-users"}},
        {"square.and.arrow.down.on.square", {"square.and.arrow.down.on.square", "document-save"}},
        {"sidebar.left", {"sidebar.left", "view-split-left-right"}},
        {"sidebar.squares.left", {"sidebar.squares.left", "view-split-left-right"}},
        {"slider.horizontal.3", {"slider.horizontal.3", "configure"}},
        {"wifi.slash", {"wifi.slash", "network-offline"}},
        {"xmark.circle", {"xmark.circle", "dialog-cancel"}},
        {"book.pages.fill", {"book.pages.fill", "accessories-dictionary"}},
        {"magnifyingglass.circle.fill", {"magnifyingglass.circle.fill", "edit-find"}},
        {"textformat.size", {"textformat.size", "format-font-size-more"}},
        {"arrow.down", {"arrow.down", "go-down"}},
        {"text.bubble", {"text.bubble", "mail-message"}},
        {"text.bubble.fill", {"text.bubble.fill", "mail-message"}},
        {"text.alignleft", {"text.alignleft", "format-justify-left"}},
        {"rectangle.righthalf.inset.filled", {"rectangle.righthalf.inset.filled", "view-split-left-right"}},
        {"rectangle.righthalf.inset.filled.arrow.right",
         {"rectangle.righthalf.inset.filled.arrow.right", "view-split-left-right"}},
        {"backward.end.fill", {"backward.end.fill", "go-first"}},
        {"forward.end.fill", {"forward.end.fill", "go-last"}},
        {"chevron.left.2", {"chevron.left.2", "go-previous"}},
        {"chevron.right.2", {"chevron.right.2", "go-next"}},
        {"photo.on.rectangle", {"photo.on.rectangle", "image-x-generic"}},
        {"note.text", {"note.text", "text-x-generic"}},
        {"checkmark.circle", {"checkmark.circle", "emblem-ok"}},
        {"arrow.triangle.2.circlepath.circle.fill",
         {"arrow.triangle.2.circlepath.circle.fill", "view-refresh"}},
        {"hand.raised.circle.fill", {"hand.raised.circle.fill", "dialog-warning"}},
        {"checkmark.shield", {"checkmark.shield", "security-high"}},
        {"gearshape.2", {"gearshape.2", "preferences-system"}},
        {"arrow.uturn.left.circle.fill", {"arrow.uturn.left.circle.fill", "edit-undo"}},
        {"flag.checkered.circle.fill", {"flag.checkered.circle.fill", "flag"}},
        {"list.bullet", {"list.bullet", "view-list-text"}},
        {"list.bullet.indent", {"list.bullet.indent", "format-indent-more"}},
        {"bolt.fill", {"bolt.fill", "weather-storm"}},
        {"play.circle", {"play.circle", "media-playback-start"}},
        {"flask", {"flask", "applications-science"}},
        {"play.fill", {"play.fill", "media-playback-start"}},
        {"wand.and.stars", {"wand.and.stars", "tools-wizard"}},
        {"calendar.badge.clock", {"calendar.badge.clock", "appointment-soon"}},
        {"cursorarrow", {"cursorarrow", "input-mouse"}},
    };
    return entries;
}

// Uses the entry's file, not the name that was looked up: "chevron.backward" leads to
// ":/symbols/chevron.left.svg". The path is only put together here; whether the file exists is for
// the callers to find out.
QString resourcePath(const Entry& e) {
    return QStringLiteral(":/symbols/") + QLatin1String(e.file) + QStringLiteral(".svg");
}

} // namespace

// Tells whether the name has a row, not whether its drawing or theme icon can be found.
bool contains(const QString& name) {
    return table().contains(name);
}

QStringList names() {
    QStringList list = table().keys();
    // A hash gives its keys in no dependable order, which may differ from one run to the next;
    // sorting makes the list stable.
    list.sort();
    return list;
}

// Gives the drawing untinted, in the colours of its file. Use pixmap or tintedSymbol where the
// symbol must follow the text colour.
QIcon icon(const QString& name) {
    const auto it = table().constFind(name);
    if (it == table().constEnd())
        return {};
    const QString path = resourcePath(*it);
    // The file is looked for first because QIcon loads it only when needed: an icon made from a
    // missing path would not lead to the theme by itself.
    if (QFile::exists(path))
        return QIcon(path);
    // Still an empty icon if the desktop theme has no icon of this name, so a known symbol does
    // not guarantee something to draw.
    return QIcon::fromTheme(QLatin1String(it->theme));
}

// Works in three steps: draw the symbol on a clear square, replace its colours with the tint, then
// label the result with the device ratio so that it takes up `pixelSize` logical pixels. An
// unknown name or a size of zero or less gives a null pixmap and leaves the cache untouched.
QPixmap pixmap(const QString& name, int pixelSize, const QColor& tint, qreal devicePixelRatio) {
    const auto it = table().constFind(name);
    if (it == table().constEnd() || pixelSize <= 0)
        return {};
    // Painted lists draw the same few symbols on every frame: parsing the
    // file each time would cost more than the rest of the row.
    const QString key = QStringLiteral("corvane.symbol|") + name + QLatin1Char('|') +
                        QString::number(pixelSize) + QLatin1Char('|') + QString::number(tint.rgba()) +
                        QLatin1Char('|') + QString::number(devicePixelRatio);
    // The key holds each input that changes the pixels: "trash" at 16 in opaque red at ratio 2 is
    // "corvane.symbol|trash|16|4294901760|2". A change of scheme brings another tint and so
    // another entry, never the old colour. An input added to this function must join the key too.
    // The prefix keeps these entries apart from others in the shared cache, which may drop an
    // entry when it needs room; the symbol is then simply drawn again.
    if (QPixmap cached; QPixmapCache::find(key, &cached))
        return cached;
    // Device pixels, rounded to the nearest: 16 logical pixels make 16 at ratio 1, 24 at 1.5 and
    // 32 at 2.
    const int side = qRound(pixelSize * devicePixelRatio);
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels. Without this, whatever was in memory would count as
    // part of the shape and be tinted with it.
    image.fill(Qt::transparent);
    QSvgRenderer renderer(resourcePath(*it));
    // The image keeps its own ratio of 1 while it is painted, so its rectangle is counted in
    // device pixels and both branches below fill the whole square.
    QPainter painter(&image);
    // A missing file and one that cannot be parsed both make the renderer invalid. The theme icon
    // then takes the same square and is tinted just like a drawing. If the theme has none either,
    // the square stays clear: the caller gets an empty pixmap of the right size, not a null one.
    if (renderer.isValid())
        renderer.render(&painter);
    else
        QIcon::fromTheme(QLatin1String(it->theme)).paint(&painter, image.rect());
    // The shape keeps its coverage and takes the tint.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    // SourceIn keeps the tint only in proportion to the alpha already there: with an opaque tint,
    // a fully covered pixel takes the tint as it is, a half-covered edge pixel takes it at half
    // alpha, and a clear one stays clear. The drawing's own colours are lost, so a drawing with
    // several colours comes out as a flat silhouette. A translucent tint thins the whole shape.
    painter.fillRect(image.rect(), tint);
    // Ends the painting before the image is converted, so no painter is still active on it.
    painter.end();
    QPixmap result = QPixmap::fromImage(image);
    // Makes the 24 device pixels of a 16-pixel symbol at ratio 1.5 draw 16 wide. It is set before
    // the insertion so that a cached copy carries the same ratio as a fresh one.
    result.setDevicePixelRatio(devicePixelRatio);
    // The cache may refuse a pixmap; that only costs a new drawing next time, as the result is
    // returned either way.
    QPixmapCache::insert(key, result);
    return result;
}

} // namespace corvane::SymbolIcons

namespace corvane {

// Reads the scheme and the device ratio once, at the call, and the icon then holds finished
// pixmaps. It does not follow a later change of scheme or a move to a screen with another ratio:
// the caller has to ask for it again. `widget` must not be null. An unknown symbol gives an empty
// icon.
QIcon tintedSymbol(const QString& symbol, const QWidget* widget) {
    const qreal ratio = widget->devicePixelRatioF();
    QIcon icon(SymbolIcons::pixmap(symbol, 16, Palette::textSecondary.resolve(widget), ratio));
    // The first pixmap serves the normal state; this one is registered for the disabled state
    // alone. In a dark window the two tints are 0xAAAACC and 0x8888A0, in a light one 0x444466 and
    // 0x7A7A88.
    icon.addPixmap(SymbolIcons::pixmap(symbol, 16, Palette::textDisabled.resolve(widget), ratio),
                   QIcon::Disabled);
    return icon;
}

} // namespace corvane
