#pragma once

#include <QList>
#include <QObject>
#include <QUrl>

#include <functional>

class QLocalServer;

namespace corvane {

// One Corvane per user: a later launch hands its files and links to the
// running one over a local socket in the user's runtime folder and exits.
// What arrives is outside input, so it is bounded and only absolute local
// files and the two authorisation schemes are passed on.
class InstanceChannel : public QObject {
    Q_OBJECT
  public:
    static constexpr qsizetype maxMessageBytes = 65536;
    static constexpr int maxURLs = 64;

    explicit InstanceChannel(QObject* parent = nullptr);
    ~InstanceChannel() override;

    // The socket's path.
    static QString serverName();
    // True when a running instance took the URLs (an empty list only wakes it).
    static bool sendToRunningInstance(const QList<QUrl>& urls, int timeoutMs = 1000);
    // Starts listening; false when the socket cannot be made.
    bool listen();
    // The URLs of one received message that may be routed.
    static QList<QUrl> acceptedURLs(const QByteArray& message);

  signals:
    void urlsReceived(const QList<QUrl>& urls);

  private:
    QLocalServer* server_ = nullptr;
};

} // namespace corvane
