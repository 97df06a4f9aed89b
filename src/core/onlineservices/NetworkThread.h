#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QSslConfiguration>
#include <QString>
#include <QUrl>

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <utility>
#include <vector>

class QObject;
class QThread;

namespace corvane {

// Why a request got no complete HTTP answer.
enum class NetworkFailure {
    none,
    dnsFailure,
    timedOut,
    connectionLost,
    cannotConnect,
    notConnected,
    tlsFailure,
    cancelled,
    // A host other than this machine while only loopback is allowed (tests).
    refusedHost,
    // A redirect to another scheme, host or port: our headers never follow one.
    redirectRefused,
    other,
};

// The failure in French; `systemText` stands for the ones of no kind of ours.
QString describeNetworkFailure(NetworkFailure failure, const QString& systemText = {});

// The failures worth another attempt: the path may come back.
bool isTransientNetworkError(NetworkFailure failure);

using HttpHeaders = std::vector<std::pair<QByteArray, QByteArray>>;

struct HttpRequest {
    QUrl url;
    QByteArray method = "GET";
    HttpHeaders headers;
    QByteArray body;
    // Without a byte moving for this long, the transfer is given up.
    std::chrono::milliseconds timeout{30000};
    // However bytes move, the transfer is given up past this long; zero: no such limit.
    std::chrono::milliseconds totalTimeout{0};
    // Past this many body bytes the transfer stops; negative: no cap.
    qint64 maxBodyBytes = -1;
};

struct HttpResponse {
    NetworkFailure failure = NetworkFailure::none;
    // The failure's description, in French.
    QString errorText;
    // 0 when no HTTP answer came.
    int status = 0;
    HttpHeaders headers;
    // The announced body length; negative when none was announced.
    qint64 expectedLength = -1;
    QByteArray body;
    // The body went past the request's cap and was not read to its end.
    bool tooLarge = false;

    // Case-insensitive, the first of repeated fields.
    std::optional<QByteArray> header(QByteArrayView name) const;
};

// The one thread with an event loop that carries the HTTP traffic of every
// online client. Callers are worker threads that wait for their answer.
class NetworkThread {
  public:
    // With `tls`, every request trusts what it says instead of the system's
    // authorities (tests trust their own).
    explicit NetworkThread(std::optional<QSslConfiguration> tls = std::nullopt);
    ~NetworkThread();
    NetworkThread(const NetworkThread&) = delete;
    NetworkThread& operator=(const NetworkThread&) = delete;

    // The application object installs its own; nullptr goes back to the one made on first use.
    static NetworkThread& shared();
    static void installShared(NetworkThread* instance);

    // Sends the request and waits for its end; a stopped token aborts it. Never
    // from the UI thread nor from this thread.
    HttpResponse fetch(HttpRequest request, std::stop_token token = {});

    // Aborts every transfer, then ends and joins the thread; later fetches
    // fail at once as cancelled. Idempotent.
    void stop();

  private:
    class Worker;
    void post(std::function<void()> job);

    std::unique_ptr<QThread> thread_;
    // Lives on the thread; what posted jobs run in the context of.
    std::unique_ptr<QObject> anchor_;
    // Made and destroyed on the thread.
    Worker* worker_ = nullptr;
    std::mutex mutex_;
    bool stopped_ = false;
    quint64 nextId_ = 0;
};

} // namespace corvane
