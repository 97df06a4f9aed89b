#pragma once

#include "app/look/MenuToolButton.h"
#include "app/widgets/ToolbarMenuItem.h"
#include "core/library/LibraryGame.h"
#include "core/session/GhostSource.h"
#include "core/shortcuts/ShortcutBinding.h"
#include "core/studies/StudyEntry.h"
#include "core/studies/StudyFolderFiles.h"

#include <QLabel>
#include <QPointer>

#include <functional>
#include <optional>

namespace corvane {

class AppTooltips;
class GameLibrary;
class GameSession;
class GameViewModel;
class Settings;
class StudiesStore;

// The preview's source menu: the primary source of the ghost lines (engine,
// book, review, a study, a folder of studies, a library collection), the
// cumulated sources and the followed player of a collection. Every list is
// rebuilt from the stores and the ghost state when asked for.
namespace PreviewSourceMenu {

// What the menu reads; a missing store offers none of its sources.
struct Context {
    QPointer<GameSession> session;
    const StudiesStore* studies = nullptr;
    const GameLibrary* library = nullptr;
    bool hasBook = false;
    QPointer<Settings> settings{};
};

QString sourceName(const GhostSource& source, const StudiesStore* studies, const GameLibrary* library);
// "Aperçu : Moteur", then " +n" for n cumulated sources.
QString title(const Context& context);
QString tooltip(const ShortcutBinding& toggleGhost);
// The current move is faulty and the engine gave a better line for it.
bool hasReviewLine(const GameSession& session);
// The players of the games, most games first, then by name (plain order,
// letter case included); "?" and blank names skipped; at most 8.
QStringList collectionPlayers(const QList<LibraryGame>& games);

// The study folders under `folder` (the root when none) as submenus, then the
// studies directly in it, the open study left out.
ToolbarMenuItems studySourceTree(const Context& context, const std::optional<QUuid>& folder, bool cumulative);
ToolbarMenuItem studyFolderMenu(const Context& context, const StudyFolder& folder, bool cumulative);
ToolbarMenuItem studyItem(const Context& context, const StudyEntry& entry, bool cumulative);
// A checkbox row of the cumulated sources; the primary source's is disabled.
ToolbarMenuItem cumulatedSourceRow(const Context& context, const QString& title, const GhostSource& source);
// The engine when the item is the primary source, else the item's source.
void togglePrimarySource(GameViewModel& vm, bool isPrimary, const GhostSource& source);

ToolbarMenuItems items(const Context& context);

} // namespace PreviewSourceMenu

// The toolbar's preview button: the eye, then the menu's title and a chevron
// unless it is told to be short. The menu is rebuilt each time it opens.
class PreviewSourceButton : public MenuToolButton {
    Q_OBJECT
  public:
    // The context is asked for again each time the menu or the title is rebuilt.
    PreviewSourceButton(std::function<PreviewSourceMenu::Context()> context, QWidget* parent = nullptr);

    void setShowTitle(bool show);
    bool showsTitle() const { return showTitle_; }
    QString titleText() const;
    void setTooltips(AppTooltips* tooltips, const ShortcutBinding& toggleGhost);
    // Reads the title again (the ghost state or a store changed).
    void refresh();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // The size with or without the title, whichever is shown now.
    QSize sizeHintFor(bool showTitle) const;

  private:
    std::function<PreviewSourceMenu::Context()> context_;
    QLabel* eye_;
    QLabel* title_;
    QLabel* chevron_;
    bool showTitle_ = true;
};

} // namespace corvane
