/*
 * Shows the settings tabs and keeps the visible one in step with the stored key. The view adds one
 * page for each entry of `settingsTabs`, in order, so an index in the tab widget is also an index
 * in that table; the icons, the lookups and the stored identifier all rely on it. Picking a tab
 * writes its identifier, while a change of the key made elsewhere switches the tab and emits
 * `switchedByKey`, on which the controller brings an open window forward. The controller builds
 * the window at the first `show` and reuses it for as long as it exists.
 */
#include "app/settings/SettingsWindow.h"

#include "app/look/Appearance.h"
#include "app/look/Palette.h"
#include "app/look/SymbolIcons.h"
#include "app/settings/AccountsSettingsTab.h"
#include "app/settings/AnalysisSettingsTab.h"
#include "app/settings/AppearanceSettingsTab.h"
#include "app/settings/ShortcutsSettingsTab.h"
#include "app/settings/SoundsSettingsTab.h"
#include "app/settings/StorageSettingsTab.h"
#include "core/settings/Settings.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QShortcut>
#include <QTabWidget>
#include <QVBoxLayout>

namespace corvane {

SettingsView::SettingsView(SettingsServices services, QWidget* parent)
    : QWidget(parent), services_(std::move(services)) {
    setObjectName(QStringLiteral("corvane.settings"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    tabs_ = new QTabWidget(this);
    tabs_->setDocumentMode(true);
    layout->addWidget(tabs_);

    for (const SettingsTab& tab : settingsTabs) {
        const QString id = QString::fromLatin1(tab.id);
        QWidget* page = nullptr;
        if (id == QLatin1String("analysis") && services_.settings)
            page = new AnalysisSettingsTab(*services_.settings);
        else if (id == QLatin1String("sounds") && services_.settings)
            page = new SoundsSettingsTab(*services_.settings, services_.sounds);
        else if (id == QLatin1String("accounts"))
            page = new AccountsSettingsTab({.accounts = services_.accounts,
                                            .oauth = services_.oauth,
                                            .tooltips = services_.tooltips,
                                            .settings = services_.settings,
                                            .openURL = services_.openURL});
        else if (id == QLatin1String("appearance") && services_.settings)
            page = new AppearanceSettingsTab(*services_.settings, services_.background);
        else if (id == QLatin1String("shortcuts"))
            page = new ShortcutsSettingsTab(*services_.shortcuts, services_.tooltips);
        else
            page = new StorageSettingsTab({.tooltips = services_.tooltips,
                                           .chooseFolder = services_.chooseFolder,
                                           .now = services_.now,
                                           .reveal = services_.reveal});
        // A page that has named itself keeps its name, as the shortcuts page does; a nameless one
        // for "sounds" becomes "corvane.settings.sounds".
        page->setObjectName(page->objectName().isEmpty() ? QStringLiteral("corvane.settings.") + id
                                                         : page->objectName());
        tabs_->addTab(page, QString::fromUtf8(tab.label));
    }
    paintIcons();
    showStoredTab();

    // Connected after the pages are in: the first page added to an empty QTabWidget becomes
    // current, and that would be stored as if the user had chosen it.
    connect(tabs_, &QTabWidget::currentChanged, this, [this](int index) {
        if (following_ || !services_.settings || index < 0)
            return;
        services_.settings->setValue(QLatin1String(activeTabKey),
                                     QString::fromLatin1(settingsTabs[index].id));
    });
    if (services_.settings)
        connect(services_.settings, &Settings::changed, this, [this](const QString& key) {
            if (key != QLatin1String(activeTabKey))
                return;
            // When the settings report a write made by the tab bar itself, the index is already
            // right, so nothing is emitted.
            const int before = tabs_->currentIndex();
            showStoredTab();
            if (tabs_->currentIndex() != before)
                emit switchedByKey();
        });
}

QString SettingsView::currentTabID() const {
    const int index = tabs_->currentIndex();
    return index < 0 ? QString() : QString::fromLatin1(settingsTabs[index].id);
}

// "sounds" gives 3, its place in the table. Nothing stored gives 0, while an unknown identifier
// gives -1, so that callers can tell the two apart.
int SettingsView::tabIndex(const QVariant& stored) {
    if (!stored.isValid())
        return 0;
    const QString id = stored.toString();
    for (std::size_t i = 0; i < settingsTabs.size(); ++i)
        if (id == QLatin1String(settingsTabs[i].id))
            return int(i);
    return -1;
}

void SettingsView::showStoredTab() {
    const int index =
        services_.settings ? tabIndex(services_.settings->value(QLatin1String(activeTabKey))) : 0;
    // Showing a tab is not choosing it: the key keeps what it holds.
    following_ = true;
    // `currentChanged` is emitted inside this call, so the flag has to be up only around it. An
    // unknown identifier falls back to the first tab.
    tabs_->setCurrentIndex(index < 0 ? 0 : index);
    following_ = false;
}

void SettingsView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        paintIcons();
}

// The tint is baked into the pixmaps, so they are made again after each palette change.
void SettingsView::paintIcons() {
    const QColor tint = Palette::textSecondary.resolve(this);
    const qreal ratio = devicePixelRatioF();
    for (std::size_t i = 0; i < settingsTabs.size(); ++i)
        tabs_->setTabIcon(
            int(i), QIcon(SymbolIcons::pixmap(QString::fromLatin1(settingsTabs[i].symbol), 16, tint, ratio)));
}

SettingsWindowController::SettingsWindowController(SettingsServices services, QObject* parent)
    : QObject(parent), services_(std::move(services)) {}

SettingsWindowController::~SettingsWindowController() {
    // The window is created without a parent, so it is deleted here. The pointer is null if the
    // window has already gone, and deleting null does nothing.
    delete window_.data();
}

void SettingsWindowController::show() {
    // The guarded pointer turns null when the window is destroyed: a window merely hidden is
    // reused, a destroyed one is built afresh.
    if (!window_) {
        // A panel: closing it is not closing the last game, and game keys stay with the games.
        auto* window = new AppWindow(AppWindow::Kind::panel);
        window->setObjectName(QStringLiteral("corvane.settingsWindow"));
        window->setWindowTitle(QStringLiteral("Réglages"));
        auto* view = new SettingsView(services_, window);
        window->setCentralWidget(view);
        window->setFixedSize(SettingsView::fixedSize);
        WindowAppearance::attach(window, services_.settings);
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            // Needs the fixed size set above. On an available area of 1920 × 1040 at the origin,
            // the 760 × 680 window goes to (580, 180).
            QRect frame(QPoint(), window->size());
            frame.moveCenter(screen->availableGeometry().center());
            window->move(frame.topLeft());
        }
        // Closed from the keyboard as the other panels are. A shortcut being
        // recorded claims its keys first, Escape among them.
        for (const QKeySequence& key : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)}) {
            auto* closing = new QShortcut(key, window);
            connect(closing, &QShortcut::activated, window, &QWidget::close);
        }
        // An opener writes the key then asks for the window; a write alone, while
        // it is open, also brings it forward on its new tab.
        connect(view, &SettingsView::switchedByKey, window, [window] {
            // The view goes on following the key while the window is hidden; without this test a
            // write alone would open it again.
            if (window->isVisible())
                window->bringToFront();
        });
        window_ = window;
        view_ = view;
    }
    window_->bringToFront();
}

} // namespace corvane
