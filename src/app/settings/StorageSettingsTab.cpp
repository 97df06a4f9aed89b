/*
 * Shows where the application's data is kept, opens those places in the file manager and writes a
 * backup copy on request. The constructor builds one row per location with an empty path;
 * refreshLocations() then fills in the folders, and does so again each time the page is shown.
 * Clicks go through reveal(), which prefers the callback in Services and otherwise asks the
 * desktop over D-Bus. exportBackup() asks for a destination, writes the copy, then reports the
 * outcome in a non-blocking alert whose button can reveal the new folder.
 */
#include "app/settings/StorageSettingsTab.h"

#include "app/about/AboutWindow.h"
#include "app/look/Alert.h"
#include "app/look/AppTooltip.h"
#include "app/look/Palette.h"
#include "app/look/SymbolIcons.h"
#include "app/look/TextColor.h"
#include "app/look/Typography.h"
#include "core/analysisstore/AnalysisCache.h"
#include "core/storage/AppDataDirectory.h"
#include "core/storage/DataBackup.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusMessage>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace corvane {

namespace {

// One line, cut in the middle when too long; the whole path stays selectable.
class PathLabel : public QLabel {
  public:
    explicit PathLabel(QWidget* parent) : QLabel(parent) {
        setFont(Typography::sized(11, QFont::Normal, true));
        setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        // With the Ignored policy the layout disregards the text's own width, so a long path is
        // cut to fit instead of widening the page.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        setMinimumWidth(40);
        setTextColor(this, Palette::textSecondary.resolve(this));
    }
    // The full path is kept apart from the displayed text, so each cut starts from the whole path
    // and widening the label brings characters back.
    void setPath(const QString& path) {
        path_ = path;
        elide();
    }
    const QString& path() const { return path_; }

  protected:
    // The cut depends on the width, so it is redone after each resize.
    void resizeEvent(QResizeEvent* event) override {
        QLabel::resizeEvent(event);
        elide();
    }
    // The colour was resolved to a fixed value in the constructor, so the follower is given a
    // callback that resolves it again.
    void changeEvent(QEvent* event) override {
        QLabel::changeEvent(event);
        follower_.follow(event, [this] { setTextColor(this, Palette::textSecondary.resolve(this)); });
    }

  private:
    // The width is floored at 40, matching the minimum set in the constructor. Text is set only
    // when it differs, which avoids a needless layout update during resizes.
    void elide() {
        const QString shown = fontMetrics().elidedText(path_, Qt::ElideMiddle, qMax(width(), 40));
        if (shown != text())
            setText(shown);
    }
    QString path_;
    PaletteFollower follower_;
};

QPushButton* actionButton(const QString& text, const QString& symbol) {
    auto* button = new QPushButton(text);
    setTintedSymbol(button, symbol);
    // In a QDialog, push buttons are auto-default and could be triggered by Enter; this turns that
    // off.
    button->setAutoDefault(false);
    return button;
}

const QString revealText = QStringLiteral("Révéler dans le gestionnaire de fichiers");

} // namespace

// First asks the desktop's FileManager1 service to show the item selected. If the service is
// unavailable or the call fails, it opens the containing folder instead, without selecting
// anything: for /a/Library that is /a.
void revealInFileManager(const QString& path, QWidget* parent) {
    QDBusInterface manager(QStringLiteral("org.freedesktop.FileManager1"),
                           QStringLiteral("/org/freedesktop/FileManager1"),
                           QStringLiteral("org.freedesktop.FileManager1"), QDBusConnection::sessionBus());
    if (manager.isValid()) {
        // ShowItems expects URIs, not plain paths. The call is synchronous, so the interface waits
        // for the reply.
        const QDBusMessage reply = manager.call(QStringLiteral("ShowItems"),
                                                QStringList{QUrl::fromLocalFile(path).toString()}, QString());
        // An error or a timeout arrives as another message type and falls through to the folder
        // below.
        if (reply.type() == QDBusMessage::ReplyMessage)
            return;
    }
    openInWorkspaceOrSay(parent, QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
}

// The argument is moved into services_, so the body must use the member and not the parameter.
StorageSettingsTab::StorageSettingsTab(Services services, QWidget* parent)
    : SettingsPage(parent), services_(std::move(services)) {
    setObjectName(QStringLiteral("corvane.settings.storage"));

    SettingsSection* places = addSection(QStringLiteral("Emplacements des données"));
    // The order must match the folders array in refreshLocations(), which pairs the two by index.
    const std::pair<const char*, const char*> rows[] = {
        {"Bibliothèque (parties + dossiers + tags)",
         "games.json, folders.json, smartFolders.json, tags.json"},
        {"Cache d'analyse Stockfish", "Un fichier JSON par partie analysée, indexé par cacheKey SHA256"},
        {"Cache Lichess (cloud-eval, ongoing, …)",
         "Données API mémorisées pour éviter les requêtes redondantes"},
    };
    for (const auto& [title, description] : rows) {
        auto* row = new QWidget;
        auto* column = new QVBoxLayout(row);
        column->setContentsMargins(0, 2, 0, 2);
        column->setSpacing(4);
        auto* heading = new QLabel(QString::fromUtf8(title), row);
        heading->setTextFormat(Qt::PlainText);
        heading->setFont(Typography::semibold12());
        column->addWidget(heading);
        auto* line = new QWidget(row);
        auto* lineLayout = new QHBoxLayout(line);
        lineLayout->setContentsMargins(0, 0, 0, 0);
        lineLayout->setSpacing(6);
        auto* symbol = new QLabel(line);
        setTintedSymbol(symbol, QStringLiteral("folder"), 12, Palette::textSecondary);
        lineLayout->addWidget(symbol);
        auto* path = new PathLabel(line);
        lineLayout->addWidget(path, 1);
        auto* revealButton = new QToolButton(line);
        revealButton->setAutoRaise(true);
        setTintedSymbol(revealButton, QStringLiteral("arrow.up.right.square"));
        giveTooltip(services_.tooltips, revealButton, revealText);
        lineLayout->addWidget(revealButton);
        column->addWidget(line);
        auto* caption = new SettingsCaption(QString::fromUtf8(description), row);
        caption->setFont(Typography::sized(10, QFont::Normal));
        column->addWidget(caption);
        places->addRow(row);
        locations_.push_back({QString::fromUtf8(title), QString(), path, revealButton});
        // The handler captures an index because later push_back calls may move the elements, which
        // would leave a reference dangling. The folder is read at click time, so it follows
        // refreshLocations().
        const std::size_t index = locations_.size() - 1;
        connect(revealButton, &QToolButton::clicked, this,
                [this, index] { reveal(locations_[index].folder); });
    }
    dataFooter_ = new SettingsCaption(QString(), places);
    places->body()->addWidget(dataFooter_);

    SettingsSection* actions = addSection(QStringLiteral("Actions"));
    openLibrary_ = actionButton(QStringLiteral("Ouvrir le dossier dans le gestionnaire de fichiers"),
                                QStringLiteral("folder"));
    backup_ = actionButton(QStringLiteral("Exporter une copie de sauvegarde…"),
                           QStringLiteral("square.and.arrow.up"));
    auto* buttons = new QWidget;
    auto* buttonsLayout = new QHBoxLayout(buttons);
    buttonsLayout->setContentsMargins(0, 0, 0, 0);
    buttonsLayout->setSpacing(8);
    buttonsLayout->addWidget(openLibrary_);
    buttonsLayout->addWidget(backup_);
    buttonsLayout->addStretch();
    actions->addRow(buttons);
    actions->addCaption(QStringLiteral("La sauvegarde crée un dossier daté contenant l'intégralité de la "
                                       "bibliothèque et du cache d'analyse. "
                                       "Vous pouvez le copier sur disque externe / Nextcloud / Dropbox."));

    // Needs the rows and dataFooter_ to exist already, as it writes into both.
    refreshLocations();
    // The path is worked out at each click, so it follows a data folder that has changed since
    // construction.
    connect(openLibrary_, &QPushButton::clicked, this,
            [this] { reveal(QDir(appDataDirectory()).filePath(QStringLiteral("Library"))); });
    connect(backup_, &QPushButton::clicked, this, &StorageSettingsTab::exportBackup);
}

void StorageSettingsTab::showEvent(QShowEvent* event) {
    SettingsPage::showEvent(event);
    // The data folder may have moved since the tab was made.
    refreshLocations();
}

void StorageSettingsTab::refreshLocations() {
    const QDir data(appDataDirectory());
    // One entry per row of the constructor, in the same order. The loop below is bounded by
    // locations_, so a row added there needs an entry here.
    const QString folders[] = {data.filePath(QStringLiteral("Library")), AnalysisCache::folder(),
                               data.filePath(QStringLiteral("LichessCache"))};
    for (std::size_t i = 0; i < locations_.size(); ++i) {
        locations_[i].folder = folders[i];
        // The cast holds because the constructor stores only PathLabel objects in this field. The
        // full path is handed over and the label cuts it for display.
        static_cast<PathLabel*>(locations_[i].path)->setPath(folders[i]);
    }
    dataFooter_->setText(
        QStringLiteral("Toutes les données sont stockées dans le dossier de données de votre "
                       "utilisateur : %1")
            .arg(QDir::toNativeSeparators(data.path())));
}

void StorageSettingsTab::reveal(const QString& path) {
    if (services_.reveal)
        services_.reveal(path);
    else
        revealInFileManager(path, this);
}

// Does nothing without a folder chooser, or when the user cancels. Otherwise the copy is written
// before any alert appears, so the alert reports a finished result.
void StorageSettingsTab::exportBackup() {
    if (!services_.chooseFolder)
        return;
    const std::optional<QString> destination = services_.chooseFolder(
        QStringLiteral("Choisir un dossier de destination"), QStringLiteral("Sauvegarder ici"));
    if (!destination || destination->isEmpty())
        return;
    // The clock can be supplied through Services; the current time is used otherwise.
    const QDateTime now = services_.now ? services_.now() : QDateTime::currentDateTime();
    const DataBackup backup{.dataFolder = appDataDirectory(), .analysisCacheFolder = AnalysisCache::folder()};
    const DataBackup::Outcome outcome = backup.write(*destination, now);
    // Only one backup alert is kept, so the one from an earlier run is closed first. alert_ is a
    // QPointer and reads as null once its dialog is deleted.
    if (alert_)
        alert_->close();
    // Returns before exportedFolder_ is touched, so after a failure it still names the last
    // successful backup, if there was one.
    if (outcome.error) {
        alert_ = makeAlert(this, QStringLiteral("corvane.settings.backupFailed"),
                           QStringLiteral("La sauvegarde a échoué"), *outcome.error);
        alert_->setIcon(QMessageBox::Critical);
        alert_->addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
        alert_->open();
        return;
    }
    // Kept in a member because open() returns at once: the button's handler runs after this
    // function and its local outcome are gone.
    exportedFolder_ = outcome.folder;
    alert_ =
        makeAlert(this, QStringLiteral("corvane.settings.backupDone"), QStringLiteral("Sauvegarde créée"),
                  QStringLiteral("Copie écrite dans :\n") + QDir::toNativeSeparators(outcome.folder));
    alert_->setIcon(QMessageBox::Information);
    QPushButton* show = alert_->addButton(revealText, QMessageBox::ActionRole);
    // The reject role makes OK the button that Escape triggers, leaving the reveal button as a
    // deliberate choice.
    alert_->addButton(QStringLiteral("OK"), QMessageBox::RejectRole);
    connect(show, &QPushButton::clicked, this, [this] {
        if (exportedFolder_)
            reveal(*exportedFolder_);
    });
    alert_->open();
}

} // namespace corvane
