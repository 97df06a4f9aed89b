#pragma once

#include <QString>

#include <chrono>
#include <optional>

namespace corvane {

// One Corvane per data folder. The owner holds an advisory lock on a file of
// the folder for as long as it runs; the kernel lets it go when the process
// ends, however it ends, so a lock left by a killed Corvane is simply taken.
// Beside the lock the owner records its pid and its channel's address: a later
// launch with another runtime folder (ssh, no XDG_RUNTIME_DIR) still finds it.
class DataFolderLock {
  public:
    static const QString fileName;

    enum class State {
        owned,
        // A live process holds the folder.
        heldByAnother,
        // The lock file cannot be opened: nothing protects the folder.
        unavailable,
    };
    struct Owner {
        qint64 pid = 0;
        QString channel;
        bool operator==(const Owner&) const = default;
    };

    // Tries once. The folder is made when missing; a folder somebody holds
    // exists already, so a launch that finds it held writes nothing.
    explicit DataFolderLock(const QString& folder);
    ~DataFolderLock();
    DataFolderLock(const DataFolderLock&) = delete;
    DataFolderLock& operator=(const DataFolderLock&) = delete;

    State state() const { return state_; }
    bool owned() const { return state_ == State::owned; }
    const QString& folder() const { return folder_; }

    // The owner's record, this process and `channel`; false when the lock file
    // is not writable (left read-only by another user), which costs only the handover.
    bool record(const QString& channel);

    // What a live owner recorded; none when the record is missing, unreadable
    // or names a process that is gone (its successor has not written its own yet).
    static std::optional<Owner> recordedOwner(const QString& folder);
    // The same, waited for while an owner that has just taken the lock writes it.
    static std::optional<Owner> waitForOwner(const QString& folder, std::chrono::milliseconds timeout);

  private:
    QString folder_;
    int fd_ = -1;
    State state_ = State::unavailable;
};

} // namespace corvane
