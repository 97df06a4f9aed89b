#pragma once

#include "concurrency/Hook.h"

#include <QByteArray>
#include <QFileDevice>
#include <QString>

#include <optional>

namespace corvane {

// Writes a file under a temporary name beside it and gives it its final name
// in one step on commit; dropped uncommitted, it leaves nothing behind. The
// temporary name is one of our own ("<temporaryPrefix>" and six letters or
// digits): short, so a final name of 255 bytes still has one, and never a
// user's file.
class AtomicFileWriter {
  public:
    static constexpr char temporaryPrefix[] = ".corvane-save-";

    explicit AtomicFileWriter(QString path,
                              std::optional<QFileDevice::Permissions> permissions = std::nullopt);
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    bool open();
    bool write(const char* data, qsizetype size);
    bool write(const QByteArray& bytes) { return write(bytes.constData(), bytes.size()); }
    // Syncs the data, then renames over the final name.
    bool commit();
    // The system's text of the first failure.
    const QString& errorString() const { return error_; }
    // The errno of the first failure; 0 before any.
    int errorNumber() const { return errorNumber_; }

  private:
    bool fail(int error);
    void discard();

    QString path_;
    QString temporary_;
    std::optional<QFileDevice::Permissions> permissions_;
    int fd_ = -1;
    QString error_;
    int errorNumber_ = 0;
};

// Whether the name is one an interrupted AtomicFileWriter left.
bool isAtomicWriteTemporaryName(const QString& fileName);

// Replaces the file in one step, so a reader never sees half of it; creates no
// folder. With permissions, the file never exists with others. On failure the
// file is left as it was and `error`, when given, receives the system's text,
// `errorNumber` its errno.
bool writeFileAtomically(const QString& path, const QByteArray& bytes,
                         std::optional<QFileDevice::Permissions> permissions = std::nullopt,
                         QString* error = nullptr, int* errorNumber = nullptr);

// Deletes, in the folder and those below it, the temporary files that saves
// killed before their rename left, when untouched for a minute: a save running
// now is not disturbed. No other file is touched. The number deleted.
int removeInterruptedSaves(const QString& folder);
// The same in the folder alone: what a store does when it opens its folder.
int removeInterruptedSavesIn(const QString& folder);

// The whole file; nothing when it cannot be opened or read to its end.
std::optional<QByteArray> readWholeFile(const QString& path);

// The path when nothing stands there (not even a dangling link), else the
// first free one of "<path>-2", "<path>-3"…: where a copy set aside goes
// without replacing an earlier one.
QString firstFreePath(const QString& path);

// Keeps a damaged file's bytes beside it, as "<name>.corrupt-<SHA-256 of the
// bytes>", before anything is written over it: the same damage met again
// (at the next start, say) reuses its copy. The copy's path, or nothing when
// it could not be made (`errorNumber` then holds the errno, 0 when unknown).
QString damagedCopyPath(const QString& path, const QByteArray& bytes);
std::optional<QString> keepDamagedCopy(const QString& path, const QByteArray& bytes,
                                       int* errorNumber = nullptr);

// The call that puts a written file's data on the disk before it takes the
// final name: fdatasync unless replaced. Takes the descriptor and gives 0, or
// -1 with errno set. Tests install one to see when it runs.
Hook<int(int fd)>& fileDataSync();

} // namespace corvane
