/*
 * Builds the menus and small widgets of the games browser's toolbar. The fill functions write
 * entries that show the current state of the view model, the settings or the accounts, and
 * choosing an entry goes back through a setter or callback rather than changing the menu.
 * makeMenuButton runs such a function each time its menu is about to open, so ticks are computed
 * afresh and never updated in place. The widgets paint from the palette and redraw from their own
 * state: the refresh button from its animation's angle, the queue button from the queue's signals.
 */
#include "app/browser/BrowserToolbarControls.h"

#include "app/browser/AllGamesBrowserViewModel.h"
#include "app/look/Palette.h"
#include "app/look/SymbolIcons.h"
#include "app/look/Typography.h"
#include "app/state/OnlineAccountsStore.h"
#include "app/tables/GameTableRow.h"
#include "app/widgets/BrowserDivider.h"
#include "core/library/SmartFolderEditor.h"
#include "core/session/BatchAnalysisQueue.h"
#include "core/settings/Settings.h"
#include "core/util/TextTrimming.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace corvane {

namespace {

// A menu entry with the tick beside its title while `ticked`.
QAction* choice(QMenu* menu, const QString& title, bool ticked, std::function<void()> choose) {
    // The tick is an icon and not a check state, so a click does not flip it; the entry shows its
    // new state once the menu is filled again.
    QAction* action =
        menu->addAction(ticked ? tintedSymbol(QStringLiteral("checkmark"), menu) : QIcon(), title);
    // The menu is the connection's context, so `choose` cannot run after the menu is destroyed.
    QObject::connect(action, &QAction::triggered, menu, std::move(choose));
    return action;
}

// A checkable entry that reports its new state to `set`. The initial state is applied before the
// connection is made; the other way round, filling a menu with an entry that is on would already
// call `set`.
QAction* toggle(QMenu* menu, const QString& title, bool on, std::function<void(bool)> set) {
    QAction* action = menu->addAction(title);
    action->setCheckable(true);
    action->setChecked(on);
    QObject::connect(action, &QAction::toggled, menu, std::move(set));
    return action;
}

// The set with `key` put in or taken out.
QSet<QString> switched(QSet<QString> set, const QString& key, bool on) {
    // `set` is a copy, so the caller's set stays as it was. Inserting a key already there or
    // removing a missing one changes nothing.
    if (on)
        set.insert(key);
    else
        set.remove(key);
    return set;
}

} // namespace

// Places the popup 4 pixels below the anchor with their right edges aligned, then moves it as
// needed to stay within the visible part of the anchor's window. adjustSize comes first because
// every later step uses the popup's size.
void placePopupUnder(QWidget* popup, QWidget* anchor) {
    popup->adjustSize();
    QPoint corner = anchor->mapToGlobal(QPoint(anchor->width() - popup->width(), anchor->height() + 4));
    // Kept inside the window it opens from, and on its screen: above the
    // anchor when there is no room below it.
    const QWidget* window = anchor->window();
    QRect room(window->mapToGlobal(QPoint(0, 0)), window->size());
    // A window lying wholly outside the screen's available area gives an empty intersection; the
    // window's own rectangle is then kept, so the limits below still describe a real area.
    if (const QScreen* screen = anchor->screen())
        if (const QRect onScreen = room.intersected(screen->availableGeometry()); !onScreen.isEmpty())
            room = onScreen;
    // QRect::bottom() is top + height - 1, hence the + 1 for the true lower edge. With a room from
    // 0 to 800, an anchor at y 760 of height 24 and a popup of height 100, the corner is at 788
    // and 888 exceeds 800, so the popup goes above, at 760 - 100 - 4 = 656.
    if (corner.y() + popup->height() > room.bottom() + 1) {
        const int above = anchor->mapToGlobal(QPoint(0, 0)).y() - popup->height() - 4;
        // When it fits neither below nor above, the popup rests on the room's lower edge, or
        // starts at its top if it is taller than the room, so that its upper part stays visible.
        corner.setY(above >= room.top() ? above : std::max(room.top(), room.bottom() + 1 - popup->height()));
    }
    // The inner max keeps the upper bound from falling under the lower one, which std::clamp does
    // not allow; a popup wider than the room therefore starts at its left edge.
    corner.setX(
        std::clamp(corner.x(), room.left(), std::max(room.left(), room.right() + 1 - popup->width())));
    popup->move(corner);
}

// A flat button that opens its menu on a single press. `fill` is kept for the menu's lifetime and
// called at each opening, so whatever it captures by reference must outlive the button.
QToolButton* makeMenuButton(const QString& objectName, const QString& symbol,
                            std::function<void(QMenu*)> fill, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(objectName);
    button->setAutoRaise(true);
    button->setPopupMode(QToolButton::InstantPopup);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setIcon(tintedSymbol(symbol, button));
    button->setIconSize(QSize(16, 16));
    // QToolButton::setMenu does not take ownership, so the button is made the menu's parent to
    // have it destroyed along with it.
    auto* menu = new QMenu(button);
    menu->setObjectName(objectName + QStringLiteral(".menu"));
    QObject::connect(menu, &QMenu::aboutToShow, menu, [menu, fill = std::move(fill)] {
        // Clearing deletes the entries of the previous opening, with their connections; without it
        // each opening would append a second set.
        menu->clear();
        fill(menu);
    });
    button->setMenu(menu);
    return button;
}

// The entries hold `vm` by reference, so it must outlive them. The analysis filter is not part of
// the view model: its current id comes in as an argument, and a choice goes out through a copy of
// `setAnalysisFilterID`.
void fillFiltersMenu(QMenu* menu, AllGamesBrowserViewModel& vm, const QString& analysisFilterID,
                     const std::function<void(const QString&)>& setAnalysisFilterID) {
    menu->addSection(QStringLiteral("Cadences"));
    for (const SmartFolderEditor::Chip& chip : SmartFolderEditor::timeClassChips()) {
        toggle(menu, chip.label, vm.includeTimeClasses().contains(chip.value),
               [&vm, key = chip.value](bool on) {
                   // The set is read again when the entry is toggled, not when the menu was
                   // filled, so a change made in between is not overwritten.
                   vm.setIncludeTimeClasses(switched(vm.includeTimeClasses(), key, on));
               });
    }
    menu->addSection(QStringLiteral("Résultats"));
    for (const SmartFolderEditor::Chip& chip : SmartFolderEditor::resultChips())
        toggle(menu, chip.label, vm.showOnlyResults().contains(chip.value), [&vm, key = chip.value](bool on) {
            vm.setShowOnlyResults(switched(vm.showOnlyResults(), key, on));
        });
    menu->addSection(QStringLiteral("Analyse"));
    const std::pair<const char*, const char*> analyses[] = {
        {"all", "Toutes"}, {"analyzed", "Analysées"}, {"notAnalyzed", "Non analysées"}};
    // The titles hold accented letters and are read as UTF-8; the keys are plain ASCII, for which
    // Latin-1 is enough.
    for (const auto& [key, title] : analyses)
        choice(menu, QString::fromUtf8(title), analysisFilterID == QLatin1String(key),
               [setAnalysisFilterID, id = QString::fromLatin1(key)] { setAnalysisFilterID(id); });
    menu->addSeparator();
    toggle(menu, QStringLiteral("Non importées seulement"), vm.showOnlyNonImported(),
           [&vm](bool on) { vm.setShowOnlyNonImported(on); });
    toggle(menu, QStringLiteral("En analyse / en file"), vm.showOnlyInAnalysisQueue(),
           [&vm](bool on) { vm.setShowOnlyInAnalysisQueue(on); });
}

// Exactly one month or none is selected: "Tous les mois" is ticked while the optional is empty,
// and an empty optional equals no month, so no other entry is ticked then.
void fillMonthMenu(QMenu* menu, AllGamesBrowserViewModel& vm, YearMonth current) {
    choice(menu, QStringLiteral("Tous les mois"), !vm.selectedMonth(),
           [&vm] { vm.setSelectedMonth(std::nullopt); });
    menu->addSeparator();
    for (const YearMonth& month : monthMenuChoices(current))
        choice(menu, month.displayName(QLocale()), vm.selectedMonth() == month,
               [&vm, month] { vm.setSelectedMonth(month); });
}

void fillAccountsMenu(QMenu* menu, OnlineAccountsStore* accounts, const std::function<void()>& consult,
                      const std::function<void()>& manage) {
    // Without a store the list is empty, and the menu shows the same disabled line as for a store
    // with no account.
    const QList<OnlineAccount> all = accounts ? accounts->accounts() : QList<OnlineAccount>();
    if (all.isEmpty()) {
        menu->addAction(QStringLiteral("Aucun compte configuré"))->setEnabled(false);
    } else {
        // Several accounts can be ticked at once, since a choice flips only its own. The entry
        // keeps the account's id and its state at filling time, and sets the opposite; the guarded
        // pointer makes it do nothing if the store has gone meanwhile.
        for (const OnlineAccount& account : all)
            choice(menu, accountMenuTitle(account), account.isActive,
                   [store = QPointer(accounts), id = account.id, active = account.isActive] {
                       if (store)
                           store->setActive(id, !active);
                   });
        menu->addSeparator();
    }
    choice(menu, QStringLiteral("Consulter un pseudo…"), false, consult);
    choice(menu, QStringLiteral("Gérer les comptes…"), false, manage);
}

QString columnItemText(const QString& title, bool on, bool shown) {
    // Only a column that is switched on yet not displayed gets the explanation; one that is
    // switched off keeps its plain title, since its missing tick already tells why it is absent.
    return on && !shown ? title + QStringLiteral(" (masquée : table trop étroite)") : title;
}

// Sorting goes through `selectSidebarSort`, while columns and density are written straight to
// `settings`. Both `vm` and `settings` are held by reference or read here, so `settings` in
// particular must outlive the entries.
void fillViewMenu(QMenu* menu, AllGamesBrowserViewModel& vm, Settings& settings,
                  const std::function<void(const QString&)>& selectSidebarSort,
                  const std::function<bool(GameTableColumns::Column)>& shown) {
    menu->addSection(QStringLiteral("Tri"));
    const std::pair<const char*, const char*> sorts[] = {{"recentlyOpened", "Récemment ajoutées"},
                                                         {"datePartie", "Date de la partie"},
                                                         {"joueur", "Joueur (A→Z)"}};
    for (const auto& [id, title] : sorts)
        choice(menu, QString::fromUtf8(title), vm.sidebarSortID() == QLatin1String(id),
               [selectSidebarSort, key = QString::fromLatin1(id)] { selectSidebarSort(key); });
    menu->addSection(QStringLiteral("Colonnes"));
    // Makes a setter for one key. The inner function keeps the bare character pointer, so `key`
    // must point to text that lives as long as the menu entries, as a constant does.
    const auto setting = [&settings](const char* key) {
        return [&settings, key](bool on) { settings.setValue(QString::fromLatin1(key), on); };
    };
    const bool time = settings.boolean(QString::fromLatin1(GameTableOptions::showTimeControlKey), false);
    toggle(menu,
           columnItemText(QStringLiteral("Cadence"), time, shown(GameTableColumns::Column::timeControl)),
           time, setting(GameTableOptions::showTimeControlKey));
    const bool moves = settings.boolean(QString::fromLatin1(GameTableOptions::showMoveCountKey), true);
    toggle(menu, columnItemText(QStringLiteral("Coups"), moves, shown(GameTableColumns::Column::moveCount)),
           moves, setting(GameTableOptions::showMoveCountKey));
    menu->addSection(QStringLiteral("Densité"));
    const bool compact = settings.boolean(QString::fromLatin1(GameTableOptions::compactDensityKey), false);
    // Both density entries write the same boolean, so ticking one excludes the other.
    choice(menu, QStringLiteral("Confortable"), !compact,
           [set = setting(GameTableOptions::compactDensityKey)] { set(false); });
    choice(menu, QStringLiteral("Compact"), compact,
           [set = setting(GameTableOptions::compactDensityKey)] { set(true); });
}

QWidget* toolbarDivider(QWidget* parent) {
    auto* divider = new BrowserDivider(Qt::Vertical, parent);
    divider->setFixedHeight(18);
    return divider;
}

RefreshButton::RefreshButton(QWidget* parent) : QToolButton(parent) {
    setAutoRaise(true);
    setIconSize(QSize(16, 16));
    turn_ = new QVariantAnimation(this);
    turn_->setStartValue(0.0);
    turn_->setEndValue(360.0);
    turn_->setDuration(1000);
    // A loop count of -1 repeats the one-second turn until stop() is called.
    turn_->setLoopCount(-1);
    connect(turn_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        angle_ = value.toDouble();
        draw();
    });
    // Gives the button its upright arrow at once, as the animation sends no value before it is
    // first started.
    draw();
}

void RefreshButton::setSpinning(bool spinning) {
    // The animation's own state tells whether the button spins, so there is no separate flag to
    // keep in step; asking for the present state leaves the turn undisturbed.
    if (spinning == isSpinning())
        return;
    if (spinning) {
        turn_->start();
        return;
    }
    // Stopping leaves the angle wherever the turn had got to, so it is reset and the icon drawn
    // once more to set the arrow upright.
    turn_->stop();
    angle_ = 0;
    draw();
}

bool RefreshButton::isSpinning() const {
    return turn_->state() == QAbstractAnimation::Running;
}

void RefreshButton::changeEvent(QEvent* event) {
    QToolButton::changeEvent(event);
    // The tint is baked into the pixmap, so a new palette or enabled state shows only after a
    // redraw.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::EnabledChange)
        draw();
}

void RefreshButton::draw() {
    const qreal ratio = devicePixelRatioF();
    const QColor tint =
        isEnabled() ? Palette::textSecondary.resolve(this) : Palette::textDisabled.resolve(this);
    const QPixmap arrow = SymbolIcons::pixmap(QStringLiteral("arrow.clockwise"), 16, tint, ratio);
    QPixmap turned(arrow.size());
    // With the ratio set, the painter counts in logical pixels, so the centre of the 16-pixel
    // arrow is at (8, 8) on any screen density.
    turned.setDevicePixelRatio(ratio);
    turned.fill(Qt::transparent);
    QPainter p(&turned);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // Moves the origin to the centre, rotates, then moves it back, so the arrow turns about its
    // middle and not about its top left corner.
    p.translate(8, 8);
    p.rotate(angle_);
    p.translate(-8, -8);
    p.drawPixmap(0, 0, arrow);
    // Painting must end before the pixmap is handed to the icon.
    p.end();
    setIcon(QIcon(turned));
}

OfflineIndicator::OfflineIndicator(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("corvane.browser.offline"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 3, 8, 3);
    row->setSpacing(5);
    const QColor amber = Palette::warning.resolve(this);
    auto* symbol = new QLabel(this);
    symbol->setPixmap(SymbolIcons::pixmap(QStringLiteral("wifi.slash"), 11, amber, devicePixelRatioF()));
    row->addWidget(symbol);
    auto* text = new QLabel(QStringLiteral("Hors-ligne"), this);
    text->setObjectName(QStringLiteral("corvane.browser.offline.label"));
    QFont font = text->font();
    font.setPixelSize(11);
    font.setWeight(QFont::Medium);
    text->setFont(font);
    QPalette colours = text->palette();
    colours.setColor(QPalette::WindowText, amber);
    text->setPalette(colours);
    row->addWidget(text);
}

void OfflineIndicator::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor fill = Palette::warning.resolve(this);
    fill.setAlphaF(0.15);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    // A corner radius of half the height rounds the ends fully, giving a pill shape at any width.
    p.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
}

// A popup window, so a click outside closes it. The name is checked as it is typed, and `onSave`
// receives it from save().
SaveViewPopover::SaveViewPopover(const QString& proposedName, std::function<void(const QString&)> onSave,
                                 QWidget* parent)
    : QWidget(parent, Qt::Popup), onSave_(std::move(onSave)) {
    setObjectName(QStringLiteral("corvane.browser.saveViewPopover"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(10);
    auto* caption = new QLabel(QStringLiteral("Nom de la vue"), this);
    caption->setFont(Typography::semibold11());
    caption->setTextFormat(Qt::PlainText);
    QPalette captionColours = caption->palette();
    captionColours.setColor(QPalette::WindowText, Palette::textPrimary.resolve(this));
    caption->setPalette(captionColours);
    column->addWidget(caption);
    name_ = new QLineEdit(proposedName, this);
    name_->setObjectName(QStringLiteral("corvane.browser.saveViewPopover.name"));
    name_->setPlaceholderText(QStringLiteral("Ma vue"));
    name_->setAccessibleName(QStringLiteral("Nom de la vue"));
    name_->setFixedWidth(240);
    column->addWidget(name_);
    auto* row = new QHBoxLayout;
    row->addStretch();
    cancel_ = new QPushButton(QStringLiteral("Annuler"), this);
    cancel_->setAutoDefault(false);
    connect(cancel_, &QPushButton::clicked, this, &QWidget::close);
    row->addWidget(cancel_);
    save_ = new QPushButton(QStringLiteral("Enregistrer"), this);
    save_->setDefault(true);
    connect(save_, &QPushButton::clicked, this, &SaveViewPopover::save);
    row->addWidget(save_);
    column->addLayout(row);
    const auto updateEnabled = [this] {
        // A name made only of spaces and tabs counts as empty. The trimming serves this test
        // alone; the field's text is left as typed.
        save_->setEnabled(!text::trimSpacesAndTabs(name_->text()).isEmpty());
    };
    connect(name_, &QLineEdit::textChanged, this, updateEnabled);
    // A default button answers Return only inside a QDialog, which this is not, so the field's own
    // signal is connected to save().
    connect(name_, &QLineEdit::returnPressed, this, &SaveViewPopover::save);
    // The proposed name was set before the connection, so the button's first state has to be
    // worked out here.
    updateEnabled();
    setFocusProxy(name_);
}

void SaveViewPopover::paintEvent(QPaintEvent*) {
    // Painted like the other popovers of the toolbar.
    QPainter p(this);
    p.fillRect(rect(), Palette::surfaceRaised.resolve(this));
    p.setPen(Palette::borderEmphasis.resolve(this));
    // A one-pixel outline is drawn one pixel beyond the rectangle's width and height; without the
    // adjustment its right and bottom sides would fall outside the widget.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void SaveViewPopover::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Hands over the text untrimmed and does not close the popover itself.
void SaveViewPopover::save() {
    // Return acts as the button does: never on a name the button refuses.
    if (save_->isEnabled())
        onSave_(name_->text());
}

AnalysisQueueButton::AnalysisQueueButton(BatchAnalysisQueue* queue, QWidget* parent)
    : QToolButton(parent), queue_(queue) {
    setObjectName(QStringLiteral("corvane.browser.analysisQueue"));
    setAutoRaise(true);
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setIconSize(QSize(16, 16));
    // A null queue is accepted: nothing is connected and the button stays in its idle look.
    if (queue) {
        connect(queue, &BatchAnalysisQueue::pendingChanged, this, &AnalysisQueueButton::refresh);
        connect(queue, &BatchAnalysisQueue::completedChanged, this, &AnalysisQueueButton::refresh);
        connect(queue, &BatchAnalysisQueue::totalChanged, this, &AnalysisQueueButton::refresh);
    }
    refresh();
}

void AnalysisQueueButton::refresh() {
    // The pending games alone decide the look. With some waiting, 3 completed and a total of 10,
    // the button shows a full tray and "3/10"; with none it shows the empty tray without text,
    // whatever the other counts are.
    const bool waiting = queue_ && !queue_->pending().empty();
    symbol_ = waiting ? QStringLiteral("tray.full.fill") : QStringLiteral("tray");
    setText(waiting ? QStringLiteral("%1/%2").arg(qint64(queue_->completed().size())).arg(queue_->total())
                    : QString());
    setToolButtonStyle(waiting ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonIconOnly);
    setIcon(tintedSymbol(symbol_, this));
}

void AnalysisQueueButton::changeEvent(QEvent* event) {
    QToolButton::changeEvent(event);
    // The icon is tinted when it is made, so it must be rebuilt for new colours.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        refresh();
}

} // namespace corvane
