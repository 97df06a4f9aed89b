/*
 * Runs a scripted HTTP server on its own thread and keeps a log that a test can wait on. Sockets
 * live with the engine on that thread, while routes, log and ended flags belong to the outer
 * object and are shared under its mutex. Bytes gather until a request is whole, a route picks the
 * answer, and the answer goes out in pieces as the socket drains, after which its log entry is
 * completed. A connection handles one request at a time. Calls that block on the engine must not
 * come from the server's own thread.
 */
#include "support/LoopbackHttpServer.h"
#include "support/TestSupport.h"

#include <QHostAddress>
#include <QMetaObject>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslServer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <limits>

namespace corvane::test {

std::optional<QByteArray> LoggedRequest::header(const QByteArray& name) const {
    for (const auto& [key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return std::nullopt;
}

// Everything that touches sockets; lives on the server's thread.
class LoopbackHttpServer::Engine : public QObject {
  public:
    explicit Engine(LoopbackHttpServer& owner) : owner_(owner) {}

    quint16 listen(Transport transport) {
        if (transport == Transport::tls) {
            auto* secure = new QSslServer(this);
            QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
            configuration.setLocalCertificate(
                QSslCertificate(readFile(testDataPath("tls/server.pem")).c_str(), QSsl::Pem));
            configuration.setPrivateKey(QSslKey(
                QByteArray::fromStdString(readFile(testDataPath("tls/server.key"))), QSsl::Rsa, QSsl::Pem));
            secure->setSslConfiguration(configuration);
            server_ = secure;
        } else {
            server_ = new QTcpServer(this);
        }
        // A TLS connection is pending once its handshake is over.
        const auto take = [this] {
            while (QTcpSocket* socket = server_->nextPendingConnection())
                accept(socket);
        };
        // Both signals lead to the same drain. It runs until no connection is pending, so the
        // signal that comes second finds nothing to do.
        connect(server_, &QTcpServer::newConnection, this, take);
        connect(server_, &QTcpServer::pendingConnectionAvailable, this, take);
        server_->listen(QHostAddress::LocalHost, 0);
        return server_->serverPort();
    }

    void stopListening() { server_->close(); }

    void shutdown() {
        server_->close();
        for (auto& [socket, connection] : connections_) {
            // Disconnected first, because abort can emit the signal whose handler erases from the
            // map this loop is walking. Answers still under way therefore stay unended in the log.
            socket->disconnect(this);
            socket->abort();
            socket->deleteLater();
        }
        connections_.clear();
    }

  private:
    struct Connection {
        QTcpSocket* socket = nullptr;
        QByteArray input;
        bool answering = false;
        HttpAnswer answer;
        size_t index = 0;
        // Zero until the head of the answer is written, which keeps pump from sending during a
        // delay.
        qint64 headerBytes = 0;
        qint64 written = 0;
        qint64 bodyTotal = 0;
        qint64 bodyLimit = 0;
        qint64 bodyHanded = 0;
        bool bodyEnded = false;
        bool trickleDue = true;
    };

    static constexpr qint64 piece = 64 * 1024;
    static constexpr qint64 backlog = 512 * 1024;

    Connection* find(QTcpSocket* socket) {
        auto it = connections_.find(socket);
        return it == connections_.end() ? nullptr : it->second.get();
    }

    void accept(QTcpSocket* socket) {
        auto connection = std::make_unique<Connection>();
        connection->socket = socket;
        connections_[socket] = std::move(connection);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
            if (Connection* c = find(socket)) {
                // While an answer is running, further requests only pile up here; ended parses
                // them once it is over.
                c->input += socket->readAll();
                if (!c->answering)
                    parse(*c);
            }
        });
        connect(socket, &QTcpSocket::bytesWritten, this, [this, socket](qint64 count) {
            if (Connection* c = find(socket)) {
                c->written += count;
                pump(*c);
            }
        });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            if (Connection* c = find(socket)) {
                if (c->answering) {
                    // Head bytes do not count as body: with a 100-byte head, 300 bytes written and
                    // 1000 handed over, 200 are logged. A client that leaves during the delay logs
                    // 0, and the upper bound keeps chunk framing from lifting the count above what
                    // was handed over.
                    const qint64 body = std::clamp<qint64>(c->written - c->headerBytes, 0, c->bodyHanded);
                    owner_.answerEnded(c->index, body, false, true);
                }
                connections_.erase(socket);
            }
            socket->deleteLater();
        });
    }

    void parse(Connection& c) {
        const qsizetype end = c.input.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        const QList<QByteArray> lines = c.input.left(end).split('\n');
        LoggedRequest request;
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        request.method = first.value(0);
        const QByteArray target = first.value(1);
        const qsizetype question = target.indexOf('?');
        request.path = question < 0 ? target : target.left(question);
        request.rawQuery = question < 0 ? QByteArray() : target.mid(question + 1);
        qint64 length = 0;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            const qsizetype colon = line.indexOf(':');
            if (colon <= 0)
                continue;
            const QByteArray name = line.left(colon).trimmed();
            const QByteArray value = line.mid(colon + 1).trimmed();
            if (name.compare("Content-Length", Qt::CaseInsensitive) == 0)
                length = value.toLongLong();
            request.headers.emplace_back(name, value);
        }
        // Nothing is taken from the input until the body is whole. With the blank line found at 50
        // and a length of 5, the body starts at 54 and 59 bytes are needed.
        if (c.input.size() < end + 4 + length)
            return;
        request.body = c.input.mid(end + 4, length);
        c.input.remove(0, end + 4 + length);
        request.arrival = std::chrono::steady_clock::now();

        // Logged before anything is sent, so a client cannot hold an answer whose request is not
        // in the log yet.
        auto [answer, index] = owner_.arrived(std::move(request));
        c.answering = true;
        c.answer = std::move(answer);
        c.index = index;
        QTcpSocket* socket = c.socket;
        if (c.answer.delay.count() > 0)
            QTimer::singleShot(c.answer.delay, socket, [this, socket] {
                if (Connection* later = find(socket))
                    begin(*later);
            });
        else
            begin(c);
    }

    void begin(Connection& c) {
        const HttpAnswer& a = c.answer;
        // The true size decides whether the answer is complete; an announced length changes only
        // the header. With 10 body bytes and a close after 4, the limit is 4 and the answer counts
        // as cut.
        c.bodyTotal = a.generatedSize.value_or(a.body.size());
        c.bodyLimit =
            std::min(c.bodyTotal, a.closeAfterBodyBytes.value_or(std::numeric_limits<qint64>::max()));
        c.bodyHanded = 0;
        c.written = 0;
        c.bodyEnded = false;
        c.trickleDue = true;
        QByteArray head = "HTTP/1.1 " + QByteArray::number(a.status) + " Status\r\n";
        for (const auto& [name, value] : a.headers)
            head += name + ": " + value + "\r\n";
        if (a.chunked)
            head += "Transfer-Encoding: chunked\r\n";
        else
            head += "Content-Length: " + QByteArray::number(a.announcedLength.value_or(c.bodyTotal)) + "\r\n";
        if (a.closeAfterBodyBytes)
            head += "Connection: close\r\n";
        head += "\r\n";
        c.headerBytes = head.size();
        c.socket->write(head);
        pump(c);
    }

    // Fills the socket up to the backlog and returns. The bytesWritten signal or the trickle timer
    // calls it again, so the thread does not wait on a slow client.
    void pump(Connection& c) {
        if (!c.answering || c.headerBytes == 0)
            return;
        const HttpAnswer& a = c.answer;
        const bool trickling = a.trickle.count() > 0;
        while (!c.bodyEnded && c.socket->bytesToWrite() < backlog && (!trickling || c.trickleDue)) {
            // A body of 150000 bytes goes out as 65536, 65536 and 18928; the next round gets 0 and
            // ends it.
            const qint64 n = std::min(trickling ? 1 : piece, c.bodyLimit - c.bodyHanded);
            if (n <= 0) {
                c.bodyEnded = true;
                // A cut body gets no closing chunk, so the client can tell that it is unfinished.
                if (a.chunked && c.bodyLimit == c.bodyTotal)
                    c.socket->write("0\r\n\r\n");
                break;
            }
            const QByteArray data = a.generatedSize ? QByteArray(n, 'x') : a.body.mid(c.bodyHanded, n);
            if (a.chunked)
                c.socket->write(QByteArray::number(n, 16) + "\r\n" + data + "\r\n");
            else
                c.socket->write(data);
            c.bodyHanded += n;
            if (trickling) {
                // One byte for each timer shot. The end is noticed on a shot too, so a 3-byte body
                // ends after three intervals.
                c.trickleDue = false;
                QTimer::singleShot(a.trickle, c.socket, [this, socket = c.socket] {
                    if (Connection* later = find(socket)) {
                        later->trickleDue = true;
                        pump(*later);
                    }
                });
            }
        }
        // An answer ends when the socket's buffer has drained, not when the last piece is handed
        // over.
        if (c.bodyEnded && c.socket->bytesToWrite() == 0)
            ended(c);
    }

    void ended(Connection& c) {
        const bool cut = c.bodyLimit < c.bodyTotal;
        // Cleared before the close, so the disconnected handler does not report the same answer a
        // second time.
        c.answering = false;
        c.headerBytes = 0;
        owner_.answerEnded(c.index, c.bodyHanded, !cut, false);
        if (cut) {
            // This can emit disconnected at once and erase the connection, so nothing may use it
            // afterwards.
            c.socket->disconnectFromHost();
            return;
        }
        if (!c.input.isEmpty())
            parse(c);
    }

    LoopbackHttpServer& owner_;
    QTcpServer* server_ = nullptr;
    std::map<QTcpSocket*, std::unique_ptr<Connection>> connections_;
};

LoopbackHttpServer::LoopbackHttpServer(Transport transport)
    : thread_(std::make_unique<QThread>()), transport_(transport) {
    thread_->setObjectName(QStringLiteral("loopback-http"));
    engine_ = new Engine(*this);
    engine_->moveToThread(thread_.get());
    thread_->start();
    // The lock on both sides of Qt's blocking hand-offs, which a thread
    // sanitizer cannot see through, shows it what the server's thread wrote.
    QMetaObject::invokeMethod(
        engine_,
        [this] {
            // The constructor waits for this call. The port is stored before it returns and not
            // changed later, so port and url read it without the lock.
            const quint16 port = engine_->listen(transport_);
            std::lock_guard lock(mutex_);
            port_ = port;
        },
        Qt::BlockingQueuedConnection);
    std::lock_guard lock(mutex_);
}

LoopbackHttpServer::~LoopbackHttpServer() {
    // The engine's sockets and timers belong to the server's thread, so they are torn down there,
    // while its event loop can still run the call. Only then may the thread quit.
    QMetaObject::invokeMethod(
        engine_,
        [this] {
            engine_->shutdown();
            delete engine_;
        },
        Qt::BlockingQueuedConnection);
    thread_->quit();
    thread_->wait();
    std::lock_guard lock(mutex_);
}

QUrl LoopbackHttpServer::url(const QString& path) const {
    const QString scheme = transport_ == Transport::tls ? QStringLiteral("https") : QStringLiteral("http");
    // The path goes in last, so a percent escape in it, such as %20, is not taken for a place
    // marker.
    return QUrl(QStringLiteral("%1://127.0.0.1:%2%3").arg(scheme).arg(port_).arg(path));
}

QSslConfiguration LoopbackHttpServer::trustingTestAuthority() {
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setCaCertificates(
        {QSslCertificate(QByteArray::fromStdString(readFile(testDataPath("tls/ca.pem"))), QSsl::Pem)});
    return configuration;
}

void LoopbackHttpServer::route(const QByteArray& method, const QByteArray& path,
                               std::vector<HttpAnswer> answers, std::optional<QByteArray> query) {
    std::lock_guard lock(mutex_);
    // Routes with the same method and path keep their order of registration, and the first that
    // fits wins. One limited to a query must be added before one that takes any query.
    routes_.emplace(std::make_pair(method, path), Route{std::move(query), std::move(answers), 0});
}

std::pair<HttpAnswer, size_t> LoopbackHttpServer::arrived(LoggedRequest request) {
    std::lock_guard lock(mutex_);
    HttpAnswer answer = HttpAnswer::withStatus(404, "no route");
    auto [first, last] = routes_.equal_range({request.method, request.path});
    for (auto it = first; it != last; ++it) {
        Route& r = it->second;
        if (r.answers.empty() || (r.query && *r.query != request.rawQuery))
            continue;
        // With two answers, next values of 0, 1 and 2 pick indexes 0, 1 and 1.
        answer = r.answers[std::min(r.next, r.answers.size() - 1)];
        ++r.next;
        break;
    }
    log_.push_back(std::move(request));
    ended_.push_back(false);
    changed_.notify_all();
    return {answer, log_.size() - 1};
}

// The results and the flag are set under one lock, so a waiter that sees the flag also sees the
// results.
void LoopbackHttpServer::answerEnded(size_t index, qint64 bodyBytesWritten, bool complete, bool peerClosed) {
    std::lock_guard lock(mutex_);
    LoggedRequest& entry = log_[index];
    entry.bodyBytesWritten = bodyBytesWritten;
    entry.answerComplete = complete;
    entry.peerClosedEarly = peerClosed;
    ended_[index] = true;
    changed_.notify_all();
}

std::vector<LoggedRequest> LoopbackHttpServer::log() const {
    std::lock_guard lock(mutex_);
    return log_;
}

// A request counts once it is whole and logged, which can be before its answer starts. To read how
// the answer went, wait for its end instead.
bool LoopbackHttpServer::waitForRequests(size_t count) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(10), [&] { return log_.size() >= count; });
}

bool LoopbackHttpServer::waitForAnswersEnded(size_t count) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(10), [&] {
        // The size is checked first, as the range would run past the end with fewer entries than
        // asked for.
        return ended_.size() >= count &&
               std::all_of(ended_.begin(), ended_.begin() + count, [](bool e) { return e; });
    });
}

// Returns once the port is closed. Connections already accepted go on being served.
void LoopbackHttpServer::stopListening() {
    QMetaObject::invokeMethod(
        engine_, [this] { engine_->stopListening(); }, Qt::BlockingQueuedConnection);
}

quint16 LoopbackHttpServer::closedPort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

} // namespace corvane::test
