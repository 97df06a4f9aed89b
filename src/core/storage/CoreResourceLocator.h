#pragma once

#include "concurrency/Hook.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace corvane {

// Finds a named data file of the application (the opening book, the ECO table…).
class CoreResourceLocator {
  public:
    CoreResourceLocator() = delete;

    using BaseFolderProvider = std::function<QString()>;

    // The file "<name>.<ext>", first hit wins: the application's resource
    // folders (installed "share/corvane" beside the program's prefix, then the
    // source tree's "resources" for a program of the build tree), the extra
    // base folder when a provider is set, then the folder of the program
    // itself (links resolved).
    static std::optional<QString> url(const QString& name, const QString& ext);

    // url() for a file every install holds; reportMissing() when it is nowhere.
    static std::optional<QString> required(const QString& name, const QString& ext);
    using MissingReporter = std::function<void(const QString& fileName)>;
    // The reporter hears the file's name ("Pieces/miravel/wK.svg"), once per
    // name for the process; a name found before a reporter is in place is
    // said to the next one installed. Any thread.
    static void reportMissing(const QString& fileName);
    // The application's, which notes the name in its journal; an empty one
    // takes it away. It hears at once the names that were waiting for it.
    static void setMissingReporter(MissingReporter report);

    // An extra folder to look in; normally not installed.
    static Hook<QString()>& resourceBaseFolder();

    // The lookup of url() with every place given, for callers that know better.
    static std::optional<QString> locate(const QString& name, const QString& ext,
                                         const QStringList& resourceFolders,
                                         const BaseFolderProvider& baseFolder, const QString& executablePath);

    // "<prefix>/share/corvane" for a program in "<prefix>/bin"; then, for a
    // program of the build tree only, the source tree's "resources".
    static QStringList resourceFolders(const QString& executablePath);

    // The running program's file, links resolved; empty when unknown.
    static QString executablePath();
};

} // namespace corvane
