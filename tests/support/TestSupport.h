#pragma once

#include <QString>
#include <QTemporaryDir>

#include <filesystem>
#include <functional>
#include <string>

namespace corvane::test {

// A folder removed with its contents when the test ends.
class TempDir {
  public:
    TempDir();
    QString path() const { return dir_.path(); }
    std::filesystem::path fsPath() const { return std::filesystem::path(dir_.path().toStdString()); }
    QString filePath(const QString& name) const { return dir_.filePath(name); }

  private:
    QTemporaryDir dir_;
};

// Empties the application's settings on entry and on exit. Every test process
// already keeps its settings under a private temporary folder (see the test
// mains), so nothing reaches the user's own configuration.
class ScopedSettings {
  public:
    ScopedSettings();
    ~ScopedSettings();
    ScopedSettings(const ScopedSettings&) = delete;
    ScopedSettings& operator=(const ScopedSettings&) = delete;
};

// Runs the event loop until `done` holds; false when it still does not after `timeoutMs`.
bool waitUntil(const std::function<bool()>& done, int timeoutMs = 20000);

// The path of the file open under `fd`; empty when unknown.
QString pathOfDescriptor(int fd);

// Whether the process has taken SIGTERM over: sent earlier, the signal kills
// it before its quit path exists, which says nothing of that path.
bool catchesTermination(qint64 pid);

// Files under tests/data, and under the shared data folder beside the checkout.
std::string testDataPath(const std::string& relative);
std::string sharedDataPath(const std::string& relative);
std::string readFile(const std::string& path);

// Sends the process's settings, data and cache folders to a fresh temporary
// folder and keeps the network layer to this machine; called by the test
// mains before any Qt object exists.
void isolateUserFolders();

// While it lives, no file of this process may grow past `bytes`: a write
// beyond fails as it would on a full disk (SIGXFSZ is ignored meanwhile).
class FileSizeLimit {
  public:
    explicit FileSizeLimit(unsigned long long bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  private:
    unsigned long long previousLimit_ = 0;
    void (*previousHandler_)(int) = nullptr;
};

} // namespace corvane::test
