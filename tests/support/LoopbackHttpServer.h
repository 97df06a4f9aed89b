#pragma once

#include <QByteArray>
#include <QSslConfiguration>
#include <QUrl>

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

class QThread;

namespace corvane::test {

using RawHeaders = std::vector<std::pair<QByteArray, QByteArray>>;

// One scripted answer of the test server.
struct HttpAnswer {
    int status = 200;
    RawHeaders headers;
    QByteArray body;
    // A body of this many bytes, made as it is sent, in place of `body`.
    std::optional<qint64> generatedSize;
    // The Content-Length sent instead of the body's true length.
    std::optional<qint64> announcedLength;
    // Sent in chunks, with no length announced.
    bool chunked = false;
    // Held this long before anything is sent.
    std::chrono::milliseconds delay{0};
    // The connection is closed once this many body bytes are sent.
    std::optional<qint64> closeAfterBodyBytes;
    // The body sent one byte at a time, this long apart.
    std::chrono::milliseconds trickle{0};

    static HttpAnswer withStatus(int status, QByteArray body = {}) {
        HttpAnswer answer;
        answer.status = status;
        answer.body = std::move(body);
        return answer;
    }
};

// What the server received, and how its answer went.
struct LoggedRequest {
    QByteArray method;
    QByteArray path;
    QByteArray rawQuery;
    RawHeaders headers;
    QByteArray body;
    std::chrono::steady_clock::time_point arrival;
    // Body bytes the socket wrote before the answer ended.
    qint64 bodyBytesWritten = 0;
    // The whole answer was written.
    bool answerComplete = false;
    // The client closed the connection before the whole answer was written.
    bool peerClosedEarly = false;

    std::optional<QByteArray> header(const QByteArray& name) const;
};

// An HTTP/1.1 server on 127.0.0.1 and an ephemeral port, on a thread of its
// own, answering each route with its script. A request with no route gets 404.
class LoopbackHttpServer {
  public:
    // `tls`: HTTPS with the certificate of 127.0.0.1 that tests/data/tls's
    // own authority signed; clients trust it through `trustingTestAuthority`.
    enum class Transport { plain, tls };
    explicit LoopbackHttpServer(Transport transport = Transport::plain);
    ~LoopbackHttpServer();
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    quint16 port() const { return port_; }
    // "http://127.0.0.1:<port>" (https with TLS) followed by `path`.
    QUrl url(const QString& path = {}) const;
    // A client configuration that trusts the test authority and nothing else.
    static QSslConfiguration trustingTestAuthority();

    // The answers, in order, to the requests of `method` and `path` (and of
    // `query` exactly, when given); the last one repeats.
    void route(const QByteArray& method, const QByteArray& path, std::vector<HttpAnswer> answers,
               std::optional<QByteArray> query = std::nullopt);

    std::vector<LoggedRequest> log() const;
    // Waits until `count` requests have come; false after ten real seconds.
    bool waitForRequests(size_t count) const;
    // Waits until the answers of the first `count` requests have ended, written or cut.
    bool waitForAnswersEnded(size_t count) const;

    // Closes the listening port: later connections are refused.
    void stopListening();
    // A port of this machine on which nothing listens.
    static quint16 closedPort();

  private:
    class Engine;
    friend class Engine;

    struct Route {
        std::optional<QByteArray> query;
        std::vector<HttpAnswer> answers;
        size_t next = 0;
    };
    // The answer for a request; records it in the log. Returns its log index.
    std::pair<HttpAnswer, size_t> arrived(LoggedRequest request);
    void answerEnded(size_t index, qint64 bodyBytesWritten, bool complete, bool peerClosed);

    std::unique_ptr<QThread> thread_;
    Engine* engine_ = nullptr;
    Transport transport_;
    quint16 port_ = 0;
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::multimap<std::pair<QByteArray, QByteArray>, Route> routes_;
    std::vector<LoggedRequest> log_;
    std::vector<bool> ended_;
};

} // namespace corvane::test
