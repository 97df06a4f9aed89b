/*
 * Passes URLs between two processes of the same user over a local socket, as a header line
 * followed by one encoded URL per line. The sender connects, checks the peer's user, writes and
 * disconnects; the receiver gathers the bytes of each connection and takes the disconnect as the
 * end of the message. Only then does acceptedURLs() filter the text and urlsReceived() announce
 * the result. Both ends rely on the same header, so the format has to change on both sides
 * together.
 */
#include "app/shell/InstanceChannel.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QStandardPaths>

#include <sys/socket.h>
#include <unistd.h>

namespace corvane {

namespace {

const QByteArray header = QByteArrayLiteral("corvane-open 1\n");

} // namespace

InstanceChannel::InstanceChannel(QObject* parent) : QObject(parent) {}

InstanceChannel::~InstanceChannel() = default;

QString InstanceChannel::serverName(const QString& dataFolder) {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    // Two data folders, two owners: each its own socket, even in one runtime folder.
    const QString canonical = QFileInfo(dataFolder).canonicalFilePath();
    // The canonical path is empty when the folder does not exist, and then the path as given is
    // hashed. Sixteen hex digits keep the file name at 29 characters however long the folder's
    // path is, which matters because socket paths have a small size limit.
    const QByteArray key = QCryptographicHash::hash((canonical.isEmpty() ? dataFolder : canonical).toUtf8(),
                                                    QCryptographicHash::Sha256)
                               .toHex()
                               .left(16);
    return QDir(folder).filePath(QStringLiteral("corvane-%1.sock").arg(QLatin1String(key)));
}

namespace {

bool servedByThisUser(const QLocalSocket& socket) {
    ucred peer{};
    socklen_t size = sizeof peer;
    // The kernel reports the peer's uid; a failed call counts as another user, so nothing is sent.
    return ::getsockopt(int(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 &&
           peer.uid == ::geteuid();
}

} // namespace

bool InstanceChannel::sendToRunningInstance(const QString& server, const QList<QUrl>& urls, int timeoutMs) {
    QLocalSocket socket;
    socket.connectToServer(server);
    if (!socket.waitForConnected(timeoutMs))
        return false;
    // The address comes from a file: the paths go to nobody but ourselves.
    if (!servedByThisUser(socket))
        return false;
    QByteArray message = header;
    // Encoded URLs contain no raw newline, so a newline can separate them.
    for (const QUrl& url : urls)
        message += url.toEncoded() + '\n';
    socket.write(message);
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(timeoutMs);
    return true;
}

bool InstanceChannel::listen(const QString& server) {
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(server)) {
        // Left behind by an owner that crashed: this process holds the folder now.
        QLocalServer::removeServer(server);
        if (!server_->listen(server))
            return false;
    }
    connect(server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = server_->nextPendingConnection()) {
            auto* buffer = new QByteArray;
            connect(socket, &QLocalSocket::readyRead, socket, [socket, buffer] {
                // Reading one byte past the limit is what reveals an oversized message: 65536
                // bytes still pass, while 65537 abort the connection.
                buffer->append(socket->read(maxMessageBytes + 1 - buffer->size()));
                if (buffer->size() > maxMessageBytes)
                    socket->abort();
            });
            connect(socket, &QLocalSocket::disconnected, this, [this, socket, buffer] {
                // Picks up bytes not yet read when the peer closed. After an abort the buffer is
                // already over the limit, so nothing is emitted.
                buffer->append(socket->readAll().left(maxMessageBytes + 1 - buffer->size()));
                const bool whole = buffer->size() <= maxMessageBytes && buffer->startsWith(header);
                if (whole)
                    emit urlsReceived(acceptedURLs(*buffer));
                delete buffer;
                socket->deleteLater();
            });
        }
    });
    return true;
}

QList<QUrl> InstanceChannel::acceptedURLs(const QByteArray& message) {
    QList<QUrl> urls;
    if (!message.startsWith(header) || message.size() > maxMessageBytes)
        return urls;
    // The closing newline leaves an empty last piece, which is no valid URL and is skipped. A
    // header alone therefore gives an empty list.
    const QList<QByteArray> lines = message.mid(header.size()).split('\n');
    for (const QByteArray& line : lines) {
        // The limit counts accepted URLs, not lines.
        if (urls.size() == maxURLs)
            break;
        const QUrl url = QUrl::fromEncoded(line.trimmed(), QUrl::StrictMode);
        if (!url.isValid())
            continue;
        const QString scheme = url.scheme();
        if (scheme == u"corvane" || scheme == u"com.dova.corvane")
            urls << url;
        else if (url.isLocalFile() && QDir::isAbsolutePath(url.toLocalFile()))
            urls << url;
    }
    return urls;
}

} // namespace corvane
