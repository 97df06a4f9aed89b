#pragma once

#include <QList>
#include <QObject>
#include <QUrl>

#include <functional>

class QLocalServer;

namespace corvane {

// One Corvane per data folder: a later launch hands its files and links to the
// one that owns the folder over a local socket and exits. The socket lies in
// the owner's runtime folder, named after the data folder, and its address is
// recorded beside the folder's lock. What arrives is outside input, so it is
// bounded and only absolute local files and the two authorisation schemes are
// passed on; a sender talks only to a server of its own user.
class InstanceChannel : public QObject {
    Q_OBJECT
  public:
    static constexpr qsizetype maxMessageBytes = 65536;
    static constexpr int maxURLs = 64;

    explicit InstanceChannel(QObject* parent = nullptr);
    ~InstanceChannel() override;

    // The socket's path for the data folder, in this process's runtime folder.
    static QString serverName(const QString& dataFolder);
    // True when the Corvane listening at `server` took the URLs (an empty list only wakes it).
    static bool sendToRunningInstance(const QString& server, const QList<QUrl>& urls, int timeoutMs = 1000);
    // Starts listening; false when the socket cannot be made. Call it only
    // while owning the data folder: a socket left at that path is stale.
    bool listen(const QString& server);
    // The URLs of one received message that may be routed.
    static QList<QUrl> acceptedURLs(const QByteArray& message);

  signals:
    void urlsReceived(const QList<QUrl>& urls);

  private:
    QLocalServer* server_ = nullptr;
};

} // namespace corvane
