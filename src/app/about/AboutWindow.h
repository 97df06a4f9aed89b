#pragma once

#include "concurrency/Hook.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>

class QMessageBox;

namespace corvane {

// What the About window shows; the build gives the defaults, tests their own.
struct AboutInfo {
    QString version;
    QString buildNumber;
    QString rights;
    // The product site; "Site web" and "Mises à jour" are hidden when it is no valid address.
    QString site;
    QString engineName;
    // The file of "Licenses/<name>.txt", when the application ships it.
    std::function<std::optional<QString>(const QString& name)> licenseFile;

    // The running build's values and the application's resource folders.
    static AboutInfo current();

    // "?" stands in for a missing version or build.
    QString versionLine() const;
    QString engineLine() const;
    QString rightsLine() const;
    // A link's address, or none when `address` is not a usable URL.
    static std::optional<QUrl> linkURL(const QString& address);
};

// The product site's root address, with its final slash.
QString productSiteRoot();

// Opens an address or a local file in the desktop's default application,
// or through the installed opener (tests install their own); both answer
// false when nothing took it.
Hook<bool(const QUrl&)>& workspaceOpener();
// False when the desktop found no application to take it.
bool openInWorkspace(const QUrl& url);
// Says over `parent`'s window that nothing could open `url`, with the web
// address or the file's path in a field to copy. The alert, named
// `objectName` (its field "<objectName>.address"), closes itself.
QMessageBox* sayNotOpened(QWidget* parent, const QUrl& url,
                          const QString& objectName = QStringLiteral("corvane.notOpened"));
// openInWorkspace, and sayNotOpened when it answers false.
void openInWorkspaceOrSay(QWidget* parent, const QUrl& url);
// The application's opener: Qt hands an address to xdg-open and answers true
// at once, and xdg-open fails later when the desktop has nothing for it.
// Run here, its exit is heard: a failure is said over the window in view.
bool openThroughXdgOpen(const QUrl& url);

// The product's name, version, links and the engine's notices, always dark.
class AboutView : public QWidget {
    Q_OBJECT
  public:
    explicit AboutView(AboutInfo info, QWidget* parent = nullptr);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void openLicense(const QString& name);

    AboutInfo info_;
};

// The one About window of the run, built on first use and kept until quit.
class AboutWindowController : public QObject {
    Q_OBJECT
  public:
    using InfoProvider = std::function<AboutInfo()>;
    explicit AboutWindowController(InfoProvider provider = &AboutInfo::current);
    ~AboutWindowController() override;

    // Builds and centres the window the first time; afterwards brings it back where it was.
    void show();
    QWidget* window() const { return window_; }

  private:
    InfoProvider provider_;
    QPointer<QWidget> window_;
};

} // namespace corvane
