#pragma once

#include "app/studies/MyStudiesBrowserModel.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <functional>
#include <optional>
#include <vector>

namespace corvane {

class AppState;
class MyStudiesBrowserActions;

// What the study table shows and offers, as plain values: the widget only
// paints them and turns them into menus.
namespace studytable {

// 36 characters, upper-case, no braces: what a dragged row carries.
QString idText(const QUuid& id);
// One id per line, in row order, no line break after the last.
QString payloadText(const QList<StudyEntry>& studies);
// The lines that parse as ids, in payload order; blank lines and junk skipped.
QList<QUuid> parsePayload(const QString& text);

// Changes when a study enters or leaves the list, the order changes or a file is rewritten.
qint64 tableRevision(const QList<StudyEntry>& studies);
// Changes when what the row shows of its metadata changes.
qint64 rowRevision(const MyStudiesBrowserModel::StudyMetadata& metadata);
// The key of a row's metadata task: a new one once the file is rewritten.
QString metadataTaskKey(const StudyEntry& study);

// "Blancs" / "Noirs" with a swatch, "Couleur non définie" without one.
struct ColorLabel {
    QString text;
    std::optional<chess::Color> swatch;
};
ColorLabel colorLabel(const std::optional<chess::Color>& color);

// "12 coups · 0 variante", "… 1 variante", "… 2 variantes".
QString countsText(int mainLineCount, int variationCount);

struct RowLook {
    QString title;
    ColorLabel color;
    std::optional<QString> folderPath;
    // Metadata not computed yet: "Chargement…" instead of the counts.
    bool loading = true;
    QString moves;
    // None for 0 variations.
    std::optional<QString> variations;
    QString countsText;
    // The row as a screen reader names it, tooltips on or off.
    QString accessibleText;
};
RowLook rowLook(const StudyEntry& study, const MyStudiesBrowserModel::StudyMetadata& metadata,
                const std::optional<QString>& folderPath);

struct EmptyTexts {
    QString title;
    QString message;
};
// Follows the chosen place alone, whatever the search.
EmptyTexts emptyTexts(const MyStudiesBrowserModel::SelectedFolder& place);

// One item of a context menu; actions run once the menu has closed.
struct MenuEntry {
    enum class Kind { item, separator, submenu };
    Kind kind = Kind::item;
    QString title;
    bool enabled = true;
    bool checkable = false;
    bool checked = false;
    bool destructive = false;
    std::function<void()> action;
    std::vector<MenuEntry> children;

    static MenuEntry separator() { return {Kind::separator, {}, true, false, false, false, {}, {}}; }
    static MenuEntry item(const QString& title, std::function<void()> action) {
        return {Kind::item, title, true, false, false, false, std::move(action), {}};
    }
    static MenuEntry submenu(const QString& title, std::vector<MenuEntry> children) {
        return {Kind::submenu, title, true, false, false, false, {}, std::move(children)};
    }
};
using Menu = std::vector<MenuEntry>;

// "Aucun dossier", then the folders by path once there are some.
Menu folderSubmenu(const QList<std::pair<QUuid, QString>>& choices,
                   const std::function<void(const std::optional<QUuid>&)>& move);

// The menu of a right-clicked study: the selection's when it holds the study
// among two or more, else the study's own.
Menu studyRowMenu(const StudyEntry& study, AppState& appState, MyStudiesBrowserModel& model,
                  MyStudiesBrowserActions& actions);

} // namespace studytable

} // namespace corvane
