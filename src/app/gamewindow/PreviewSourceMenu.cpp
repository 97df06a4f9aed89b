/*
 * Builds the menu that picks which source feeds the board's preview, and the toolbar button that
 * opens it. items() reads the session's view models, the studies and the game library into a list
 * of plain menu items whose actions call back into the game view model. One source is primary and
 * any number of extra sources can be merged with it, so studies and folders go through the same
 * tree builders twice, once per mode. The items are a snapshot of the state: check marks and
 * toggle actions are fixed when they are built, which is why the button rebuilds them each time
 * its menu is about to show.
 */
#include "app/gamewindow/PreviewSourceMenu.h"

#include "app/gamewindow/BoardDisplayToggles.h"
#include "app/look/AppTooltip.h"
#include "app/look/Palette.h"
#include "app/look/SymbolIcons.h"
#include "app/look/TextColor.h"
#include "app/look/Typography.h"
#include "app/state/AppState.h"
#include "core/gamelibrary/GameLibrary.h"
#include "core/library/CollectionPlayers.h"
#include "core/session/GameSession.h"
#include "core/studies/StudiesStore.h"

#include <QHBoxLayout>
#include <QMenu>

namespace corvane {

namespace PreviewSourceMenu {

namespace {

using Item = ToolbarMenuItem;

// The current choice is shown by swapping the item's own symbol for a check mark, so a selected
// row loses its usual icon.
QString checked(bool current, const char* symbol) {
    return current ? QStringLiteral("checkmark") : QString::fromLatin1(symbol);
}

GhostSource studySource(const StudyEntry& entry) {
    // The URL is built from the path in the same way as in sourceName(); both must stay alike, or
    // a chosen study would no longer match its entry by URL.
    return GhostSource::study(QUrl::fromLocalFile(entry.fileURL));
}

// An action on the session's view model, harmless once the game closed.
std::function<void()> onVM(const Context& context, std::function<void(GameViewModel&)> run) {
    return [session = context.session, run = std::move(run)] {
        if (session)
            run(session->gameVM());
    };
}

// The classifications for which the review entry offers a better line; the others leave that entry
// disabled.
bool isFaulty(MoveClassification c) {
    return c == MoveClassification::inaccuracy || c == MoveClassification::mistake ||
           c == MoveClassification::missed || c == MoveClassification::blunder;
}

} // namespace

// Studies, folders and collections are stored by URL or id, so their names are looked up anew on
// each call and follow a rename. When the store is absent or no longer holds the source, a generic
// word stands in.
QString sourceName(const GhostSource& source, const StudiesStore* studies, const GameLibrary* library) {
    switch (source.kind()) {
    case GhostSource::Kind::engine:
        return QStringLiteral("Moteur");
    case GhostSource::Kind::book:
        return QStringLiteral("Livre");
    case GhostSource::Kind::review:
        return QStringLiteral("Revue");
    case GhostSource::Kind::tree:
        return QStringLiteral("Suites");
    case GhostSource::Kind::study:
        if (studies)
            for (const StudyEntry& entry : studies->entries())
                if (QUrl::fromLocalFile(entry.fileURL) == source.url())
                    return entry.title;
        return QStringLiteral("étude");
    case GhostSource::Kind::folder:
        if (studies)
            if (const std::optional<QString> name = studies->folderName(source.id()))
                return QStringLiteral("📁 ") + *name;
        return QStringLiteral("dossier");
    case GhostSource::Kind::collection:
        if (library)
            for (const GameFolder& folder : library->folders())
                if (folder.id() == source.id())
                    return folder.name;
        return QStringLiteral("collection");
    }
    return {};
}

QString title(const Context& context) {
    if (!context.session)
        return {};
    const GameViewModel& vm = context.session->gameVM();
    QString text =
        QStringLiteral("Aperçu : ") + sourceName(vm.ghostSource(), context.studies, context.library);
    // Counts only the extra sources: the book as primary with two more merged in reads "Aperçu :
    // Livre +2".
    if (const qsizetype extras = vm.ghostExtraSources().size(); extras > 0)
        text += QStringLiteral(" +") + QString::number(extras);
    return text;
}

QString tooltip(const ShortcutBinding& toggleGhost) {
    return QStringLiteral("Aperçu — la source déroulée sur l'échiquier. Menu : moteur, livre, revue, études, "
                          "dossiers, collections, et cumul de plusieurs sources. Pour dérouler : ") +
           toggleGhost.displayString() +
           QStringLiteral(", Maj+→ ou Tab ; Échap pour revenir à la position réelle.");
}

bool hasReviewLine(const GameSession& session) {
    // The current node is dereferenced here, so the document must have one.
    const std::optional<MoveAnnotation> annotation =
        session.analysisVM().annotation(*session.document().currentNode());
    // The checks run from left to right: the list of best lines has to be known as non-empty
    // before its front is read. Only the first line counts, so an empty first line means no review
    // even if later ones have moves.
    return annotation && isFaulty(annotation->classification) && !annotation->bestLines.empty() &&
           !annotation->bestLines.front().moves.isEmpty();
}

QStringList collectionPlayers(const QList<LibraryGame>& games) {
    // No collection id is given, so the whole list passed in is counted, and at most eight names
    // are asked for. items() calls the same helper with an id to narrow the library's games to one
    // collection.
    return mostFrequentPlayers(games, std::nullopt, 8);
}

void togglePrimarySource(GameViewModel& vm, bool isPrimary, const GhostSource& source) {
    // Choosing the source that is already primary goes back to the engine, so the preview is never
    // left without a source.
    vm.setGhostSource(isPrimary ? GhostSource::engine() : source);
}

namespace {

Item primaryItem(const Context& context, const QString& title, const char* symbol,
                 const GhostSource& source) {
    // Whether the source is primary is decided now and captured by the action. The item must
    // therefore be rebuilt after a source change, or a click would toggle from the old state.
    const bool primary = context.session && context.session->gameVM().ghostSource() == source;
    return Item::item(title, checked(primary, symbol), onVM(context, [primary, source](GameViewModel& vm) {
                          togglePrimarySource(vm, primary, source);
                      }));
}

} // namespace

// Lists one level, with subfolders before studies. A null folder stands for the top level. It
// recurses through studyFolderMenu(), which calls back with the child's id, and ends at folders
// that have no child folders.
ToolbarMenuItems studySourceTree(const Context& context, const std::optional<QUuid>& folder,
                                 bool cumulative) {
    ToolbarMenuItems out;
    if (!context.studies || !context.session)
        return out;
    for (const StudyFolder& child : context.studies->childFolders(folder))
        out.push_back(studyFolderMenu(context, child, cumulative));
    const GameDocument& document = context.session->document();
    for (const StudyEntry& entry : context.studies->entries())
        if (entry.folderID == folder && !showsFile(document, entry.fileURL))
            out.push_back(studyItem(context, entry, cumulative));
    return out;
}

// Choosing a submenu title selects nothing, so the folder as a whole gets its own first row, above
// a divider and the folder's contents.
ToolbarMenuItem studyFolderMenu(const Context& context, const StudyFolder& folder, bool cumulative) {
    const GhostSource source = GhostSource::folder(folder.id);
    ToolbarMenuItems children;
    children.push_back(cumulative
                           ? cumulatedSourceRow(context, QStringLiteral("Tout le dossier"), source)
                           : primaryItem(context, QStringLiteral("Tout le dossier"), "folder", source));
    children.push_back(Item::divider());
    // The temporary list lives until the loop ends, so its items can be moved out instead of
    // copied along with their submenus.
    for (Item& item : studySourceTree(context, folder.id, cumulative))
        children.push_back(std::move(item));
    return Item::submenu(folder.name, QStringLiteral("folder"), std::move(children));
}

ToolbarMenuItem studyItem(const Context& context, const StudyEntry& entry, bool cumulative) {
    return cumulative ? cumulatedSourceRow(context, entry.title, studySource(entry))
                      : primaryItem(context, entry.title, "book", studySource(entry));
}

// Without a session the row is still built, unchecked and enabled, and onVM() turns its action
// into a no-op.
ToolbarMenuItem cumulatedSourceRow(const Context& context, const QString& title, const GhostSource& source) {
    bool cumulated = false;
    bool primary = false;
    if (context.session) {
        const GameViewModel& vm = context.session->gameVM();
        cumulated = vm.ghostExtraSources().contains(source);
        primary = vm.ghostSource() == source;
    }
    // The primary source already feeds the preview, so its row is disabled and marked with a note
    // instead of letting it be added a second time.
    Item row = Item::item(
        title, cumulated ? QStringLiteral("checkmark.square.fill") : QStringLiteral("square"),
        onVM(context, [source](GameViewModel& vm) { vm.toggleExtraGhostSource(source); }), !primary);
    if (primary)
        row.note = QStringLiteral("(primaire)");
    return row;
}

ToolbarMenuItems items(const Context& context) {
    ToolbarMenuItems out;
    if (!context.session)
        return out;
    GameSession& session = *context.session;
    const GameViewModel& vm = session.gameVM();
    // Taken once, so that the entries below all judge the same primary source.
    const GhostSource primary = vm.ghostSource();
    const bool engineIsPrimary = primary.kind() == GhostSource::Kind::engine;

    // Offered only when there is something to leave; going back to the engine is what stops
    // following a source.
    if (!engineIsPrimary) {
        out.push_back(Item::item(
            QStringLiteral("Ne plus suivre : ") + sourceName(primary, context.studies, context.library),
            QStringLiteral("xmark.circle"),
            onVM(context, [](GameViewModel& m) { m.setGhostSource(GhostSource::engine()); })));
        out.push_back(Item::divider());
    }

    const auto& lines = session.analysisVM().enrichmentLines();
    const bool hasLines = lines && !lines->empty();
    out.push_back(Item::item(QStringLiteral("Moteur"), checked(engineIsPrimary, "cpu"),
                             onVM(context,
                                  [](GameViewModel& m) {
                                      // The engine row has two effects: from another source it
                                      // makes the engine primary, and when the engine already is
                                      // primary it drops the extra sources.
                                      if (m.ghostSource().kind() != GhostSource::Kind::engine)
                                          m.setGhostSource(GhostSource::engine());
                                      else
                                          m.clearExtraGhostSources();
                                  }),
                             hasLines || engineIsPrimary));

    Item book =
        primaryItem(context, QStringLiteral("Livre théorique"), "book.pages.fill", GhostSource::book());
    // primaryItem() knows nothing about availability, so the flag is set afterwards.
    book.enabled = context.hasBook;
    out.push_back(std::move(book));

    const bool review = hasReviewLine(session);
    out.push_back(Item::item(
        QStringLiteral("Revue (coup fautif)"),
        checked(vm.ghostMode() && vm.ghostLineIndex() == 0 && review, "magnifyingglass.circle.fill"),
        onVM(context,
             [](GameViewModel& m) {
                 if (m.ghostSource().kind() != GhostSource::Kind::engine)
                     m.setGhostSource(GhostSource::engine());
                 m.enterGhostMode();
                 m.setGhostLineIndex(0);
                 m.setGhostStepIndex(0);
                 m.setGhostZone(QStringLiteral("review"));
             }),
        review));

    // Tests for studies, not study folders: a store with folders but no study gets no section.
    const bool hasStudies = context.studies && !context.studies->entries().isEmpty();
    const bool hasFolders = context.library && !context.library->folders().isEmpty();
    if (hasStudies) {
        out.push_back(Item::divider());
        out.push_back(Item::section(QStringLiteral("Études")));
        for (Item& item : studySourceTree(context, std::nullopt, false))
            out.push_back(std::move(item));
    }
    if (hasFolders) {
        out.push_back(Item::divider());
        out.push_back(Item::section(QStringLiteral("Collections")));
        for (const GameFolder& folder : context.library->folders())
            out.push_back(
                primaryItem(context, folder.name, "books.vertical", GhostSource::collection(folder.id())));
    }
    if (primary.kind() == GhostSource::Kind::collection && context.library) {
        // The id is copied so that the actions below can hold it by value; they run after this
        // function has returned.
        const QUuid id = primary.id();
        // Counted in place: copying and sorting the folder's games would cost more than the count.
        const QStringList players = mostFrequentPlayers(context.library->games(), id, 8);
        if (!players.isEmpty()) {
            const std::optional<QString> followed = context.library->collectionPlayer(id);
            out.push_back(Item::divider());
            out.push_back(Item::section(QStringLiteral("Suivre un joueur")));
            // Passing no name removes the player filter, and the row is checked when no player is
            // followed.
            out.push_back(Item::item(
                QStringLiteral("Tous les coups"),
                followed ? QStringLiteral("person.2") : QStringLiteral("checkmark"),
                onVM(context, [id](GameViewModel& m) { m.setGhostCollectionPlayer(std::nullopt, id); })));
            for (const QString& name : players)
                out.push_back(Item::item(
                    name, checked(followed && followed->compare(name, Qt::CaseInsensitive) == 0, "person"),
                    onVM(context, [id, name](GameViewModel& m) { m.setGhostCollectionPlayer(name, id); })));
        }
    }
    if (hasStudies || hasFolders) {
        // Second pass over the same tree, now with rows that toggle extra sources. Collections
        // follow in the same flat list without a section header, hence the prefix in their titles.
        ToolbarMenuItems cumulate = studySourceTree(context, std::nullopt, true);
        if (context.library)
            for (const GameFolder& folder : context.library->folders())
                cumulate.push_back(cumulatedSourceRow(context, QStringLiteral("Collection · ") + folder.name,
                                                      GhostSource::collection(folder.id())));
        out.push_back(Item::divider());
        out.push_back(
            Item::submenu(QStringLiteral("Cumuler (fusionner les lignes)"), QString(), std::move(cumulate)));
    }
    if (!vm.ghostExtraSources().isEmpty()) {
        out.push_back(Item::divider());
        out.push_back(Item::item(QStringLiteral("Ne plus cumuler les sources"), QString(),
                                 onVM(context, [](GameViewModel& m) { m.clearExtraGhostSources(); })));
    }
    if (context.settings) {
        out.push_back(Item::divider());
        out.push_back(BoardDisplay::arrowPlaysLineItem(*context.settings));
    }
    return out;
}

} // namespace PreviewSourceMenu

PreviewSourceButton::PreviewSourceButton(std::function<PreviewSourceMenu::Context()> context, QWidget* parent)
    : MenuToolButton(parent), context_(std::move(context)), eye_(new QLabel(this)), title_(new QLabel(this)),
      chevron_(new QLabel(this)) {
    setObjectName(QStringLiteral("corvane.toolbar.preview"));
    setFocusPolicy(Qt::NoFocus);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(7, 3, 7, 3);
    row->setSpacing(5);
    for (QLabel* label : {eye_, title_, chevron_}) {
        // The labels cover the button, so they must let the mouse through for hovering and
        // clicking to reach it.
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(label, 0, Qt::AlignVCenter);
    }
    const qreal ratio = devicePixelRatioF();
    eye_->setPixmap(
        SymbolIcons::pixmap(QStringLiteral("eye.fill"), 16, Palette::textPrimary.resolve(this), ratio));
    chevron_->setPixmap(
        SymbolIcons::pixmap(QStringLiteral("chevron.down"), 9, Palette::textSecondary.resolve(this), ratio));
    // Titles come from study and folder names, so markup in them is shown as typed and not
    // interpreted.
    title_->setTextFormat(Qt::PlainText);
    title_->setFont(Typography::regular13());
    setTextColor(title_, Palette::textPrimary.resolve(this));

    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("corvane.toolbar.previewMenu"));
    // The list is rebuilt at each opening because the items capture the state they were built
    // from. The context is also requested again, so a session that changed since the last opening
    // is picked up.
    connect(menu, &QMenu::aboutToShow, this, [this, menu] {
        menu->clear();
        renderToolbarMenu(*menu, PreviewSourceMenu::items(context_()));
    });
    setMenu(menu);
    refresh();
}

QString PreviewSourceButton::titleText() const {
    return title_->text();
}

void PreviewSourceButton::setShowTitle(bool show) {
    if (show == showTitle_)
        return;
    showTitle_ = show;
    refresh();
}

void PreviewSourceButton::setTooltips(AppTooltips* tooltips, const ShortcutBinding& toggleGhost) {
    giveTooltip(tooltips, this, PreviewSourceMenu::tooltip(toggleGhost));
}

void PreviewSourceButton::refresh() {
    // The text is set even while the title is hidden, because sizeHintFor(true) measures it to
    // tell how wide the button would be with its title.
    title_->setText(PreviewSourceMenu::title(context_()));
    title_->setVisible(showTitle_);
    chevron_->setVisible(showTitle_);
    updateGeometry();
}

QSize PreviewSourceButton::sizeHint() const {
    return sizeHintFor(showTitle_);
}

// Answers for either state without changing the button, so a caller can compare both widths before
// choosing one with setShowTitle().
QSize PreviewSourceButton::sizeHintFor(bool showTitle) const {
    const QMargins margins = layout()->contentsMargins();
    const int spacing = layout()->spacing();
    int width = margins.left() + eye_->sizeHint().width() + margins.right();
    // The width is added up by hand because the layout ignores hidden labels. Showing the title
    // adds two gaps, one before the title and one before the chevron, which makes 10 at the
    // spacing of 5.
    if (showTitle)
        width += spacing + QFontMetrics(title_->font()).horizontalAdvance(title_->text()) +
                 2 * title_->margin() + spacing + chevron_->sizeHint().width();
    return {width, std::max(24, layout()->sizeHint().height())};
}

QSize PreviewSourceButton::minimumSizeHint() const {
    // The minimum equals the hint, so a layout that respects it does not squeeze the title; a
    // narrower button is obtained by hiding the title.
    return sizeHint();
}

} // namespace corvane
