/*
 * Carries HTTP requests from blocking worker threads over one thread with a Qt event loop. fetch()
 * queues the request as a job and waits on a future; on the network thread the worker starts the
 * transfer, watches its timers and body cap, and finish() turns the reply into the response that
 * fulfils the promise. The worker and its transfer table are used on that thread alone and need no
 * lock. The mutex guards the stopped flag and the id counter, and keeps accepted requests queued
 * ahead of the shutdown. stop() answers the transfers still in flight before it joins the thread.
 */
#include "core/onlineservices/NetworkThread.h"

#include "concurrency/Hook.h"
#include "core/onlineservices/OnlineServiceHosts.h"

#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QThread>
#include <QTimer>

#include <future>
#include <unordered_map>

namespace corvane {

// The default answers false, so a kind added to the enum is not retried until it is listed here.
bool isTransientNetworkError(NetworkFailure failure) {
    switch (failure) {
    case NetworkFailure::dnsFailure:
    case NetworkFailure::timedOut:
    case NetworkFailure::connectionLost:
    case NetworkFailure::cannotConnect:
    case NetworkFailure::notConnected:
        return true;
    default:
        return false;
    }
}

// None means the field is absent, which is not the same as a field present with an empty value.
std::optional<QByteArray> HttpResponse::header(QByteArrayView name) const {
    for (const auto& [key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return std::nullopt;
}

// The switch has no default, so that a compiler can warn when a new kind has no text.
QString describeNetworkFailure(NetworkFailure failure, const QString& systemText) {
    switch (failure) {
    case NetworkFailure::none:
        return {};
    case NetworkFailure::dnsFailure:
        return QStringLiteral("Le nom du serveur est introuvable");
    case NetworkFailure::timedOut:
        return QStringLiteral("La requête a expiré");
    case NetworkFailure::connectionLost:
        return QStringLiteral("La connexion réseau a été perdue");
    case NetworkFailure::cannotConnect:
        return QStringLiteral("Impossible de se connecter au serveur");
    case NetworkFailure::notConnected:
        return QStringLiteral("Aucune connexion Internet");
    case NetworkFailure::tlsFailure:
        return QStringLiteral("La connexion sécurisée a échoué");
    case NetworkFailure::cancelled:
        return QStringLiteral("Requête annulée");
    case NetworkFailure::refusedHost:
        return QStringLiteral("Seules les adresses de cette machine sont permises");
    case NetworkFailure::redirectRefused:
        return QStringLiteral("Redirection vers un autre serveur refusée");
    case NetworkFailure::other:
        return systemText;
    }
    return systemText;
}

namespace {

// Qt's transport errors, each mapped once. HTTP statuses are not failures.
NetworkFailure failureOf(QNetworkReply::NetworkError error) {
    switch (error) {
    case QNetworkReply::NoError:
        return NetworkFailure::none;
    case QNetworkReply::HostNotFoundError:
        return NetworkFailure::dnsFailure;
    case QNetworkReply::TimeoutError:
        return NetworkFailure::timedOut;
    case QNetworkReply::RemoteHostClosedError:
        return NetworkFailure::connectionLost;
    case QNetworkReply::ConnectionRefusedError:
        return NetworkFailure::cannotConnect;
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    // Qt's name for a socket's "no route to the network or the host".
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::BackgroundRequestNotAllowedError:
        return NetworkFailure::notConnected;
    case QNetworkReply::SslHandshakeFailedError:
        return NetworkFailure::tlsFailure;
    // Our own abort() ends here too, which is why finish() looks at the transfer's flags before it
    // asks for this mapping.
    case QNetworkReply::OperationCanceledError:
        return NetworkFailure::cancelled;
    case QNetworkReply::InsecureRedirectError:
        return NetworkFailure::redirectRefused;
    // Qt numbers its transport and proxy errors below ContentAccessDenied. A proxy timeout thus
    // becomes `other`, while ContentNotFoundError becomes `none` and leaves the 404 to the status.
    default:
        // Content and protocol errors come with an HTTP status, which says it all.
        return error < QNetworkReply::ContentAccessDenied ? NetworkFailure::other : NetworkFailure::none;
    }
}

// An answer made without a transfer: the status stays 0 and the body empty.
HttpResponse failed(NetworkFailure failure) {
    HttpResponse response;
    response.failure = failure;
    response.errorText = describeNetworkFailure(failure);
    return response;
}

// Test processes set it, so that no test can reach a real host.
bool loopbackOnlyProcess() {
    return qEnvironmentVariableIsSet("CORVANE_NETWORK_LOOPBACK_ONLY");
}

} // namespace

// What runs on the network thread: the manager and the transfers in flight.
class NetworkThread::Worker {
  public:
    Worker(bool loopbackOnly, std::optional<QSslConfiguration> tls)
        : loopbackOnly_(loopbackOnly), tls_(std::move(tls)) {
        // Through a proxy, even a request for a loopback address could be handed to another host.
        if (loopbackOnly_)
            manager_.setProxy(QNetworkProxy::NoProxy);
        // Qt's default keeps our headers, a token included, on a redirect to any host.
        manager_.setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
    }

    ~Worker() {
        // The ids are copied first: an abort can emit finished before it returns, and finish()
        // then erases the entry, which would break a loop over the table itself.
        std::vector<quint64> ids;
        for (const auto& entry : transfers_)
            ids.push_back(entry.first);
        for (quint64 id : ids)
            abort(id);
        // A reply that did not finish on abort still owes its caller an answer.
        for (auto& [id, transfer] : transfers_)
            transfer.done(failed(NetworkFailure::cancelled));
        transfers_.clear();
    }

    // Registers a transfer and wires its signals. `done` is called once: here for a refused host,
    // which never enters the table, otherwise from finish() or the destructor.
    void start(quint64 id, HttpRequest request, std::function<void(HttpResponse)> done) {
        if (loopbackOnly_ && !isLoopbackHost(request.url.host())) {
            done(failed(NetworkFailure::refusedHost));
            return;
        }
        QNetworkRequest qrequest(request.url);
        if (tls_)
            qrequest.setSslConfiguration(*tls_);
        for (const auto& [name, value] : request.headers)
            qrequest.setRawHeader(name, value);
        // Without a body, none is announced either (no "Content-Length: 0" on a GET).
        QNetworkReply* reply = request.body.isEmpty()
                                   ? manager_.sendCustomRequest(qrequest, request.method)
                                   : manager_.sendCustomRequest(qrequest, request.method, request.body);
        Transfer& transfer = transfers_[id];
        transfer.reply = reply;
        transfer.cap = request.maxBodyBytes;
        transfer.done = std::move(done);
        // A capped body is read as it comes, so that the cap stops the transfer early.
        if (transfer.cap >= 0)
            reply->setReadBufferSize(1 << 20);

        // Measures silence, not duration: each sign of progress below restarts it. With 30 s, a
        // download that moves a byte every 20 s goes on until the total limit, if there is one. As
        // the reply's child, the timer is deleted with it.
        auto* idle = new QTimer(reply);
        idle->setSingleShot(true);
        idle->setInterval(request.timeout);
        QObject::connect(idle, &QTimer::timeout, reply, [this, id] {
            if (Transfer* t = find(id)) {
                // The flag is set first because abort() can run finish() before it returns.
                // finish() reads the flag and erases the entry, so `t` must not be used after the
                // abort.
                t->timedOut = true;
                t->reply->abort();
            }
        });
        auto moved = [idle] { idle->start(); };
        QObject::connect(reply, &QNetworkReply::downloadProgress, idle, moved);
        QObject::connect(reply, &QNetworkReply::uploadProgress, idle, moved);
        // An announced length stops an oversized body before it is downloaded. With a cap of 1000,
        // a length of 1001 aborts and 1000 goes on. When no length is announced, the count in
        // readyRead does the work.
        QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [this, id, idle] {
            idle->start();
            Transfer* t = find(id);
            if (!t || t->cap < 0)
                return;
            const QVariant length = t->reply->header(QNetworkRequest::ContentLengthHeader);
            if (length.isValid() && length.toLongLong() > t->cap) {
                t->tooLarge = true;
                t->reply->abort();
            }
        });
        // A capped reply has a limited read buffer and would stall once it is full, so it is
        // drained here. An uncapped body stays in the reply until finish() takes it.
        QObject::connect(reply, &QNetworkReply::readyRead, reply, [this, id, idle] {
            idle->start();
            Transfer* t = find(id);
            if (!t || t->cap < 0 || t->tooLarge)
                return;
            t->response.body += t->reply->readAll();
            if (t->response.body.size() > t->cap) {
                t->tooLarge = true;
                // The partial body is dropped, so an answer that is too large comes back empty.
                t->response.body.clear();
                t->reply->abort();
            }
        });
        QObject::connect(reply, &QNetworkReply::finished, reply, [this, id] { finish(id); });
        idle->start();
        // Started once and never restarted, so steady progress cannot extend it.
        if (request.totalTimeout.count() > 0) {
            auto* whole = new QTimer(reply);
            whole->setSingleShot(true);
            QObject::connect(whole, &QTimer::timeout, reply, [this, id] {
                if (Transfer* t = find(id)) {
                    t->timedOut = true;
                    t->reply->abort();
                }
            });
            whole->start(request.totalTimeout);
        }
    }

    // Does nothing for an id already finished, since a cancellation may arrive after the answer.
    // The caller still gets its response through finish().
    void abort(quint64 id) {
        if (Transfer* t = find(id)) {
            t->cancelled = true;
            t->reply->abort();
        }
    }

  private:
    struct Transfer {
        QNetworkReply* reply = nullptr;
        qint64 cap = -1;
        HttpResponse response;
        std::function<void(HttpResponse)> done;
        // The three flags keep our reason for an abort, which Qt reports alike as a cancelled
        // operation.
        bool timedOut = false;
        bool cancelled = false;
        bool tooLarge = false;
    };

    Transfer* find(quint64 id) {
        auto it = transfers_.find(id);
        return it == transfers_.end() ? nullptr : &it->second;
    }

    // The entry leaves the table before `done` runs, so a repeated signal or a late abort finds
    // nothing and the caller is answered once.
    void finish(quint64 id) {
        auto it = transfers_.find(id);
        if (it == transfers_.end())
            return;
        Transfer t = std::move(it->second);
        transfers_.erase(it);
        QNetworkReply* reply = t.reply;
        HttpResponse& response = t.response;
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        response.status = status.isValid() ? status.toInt() : 0;
        for (const auto& [name, value] : reply->rawHeaderPairs())
            response.headers.emplace_back(name, value);
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        response.expectedLength = length.isValid() ? length.toLongLong() : -1;
        response.tooLarge = t.tooLarge;
        // The whole body of an uncapped transfer, or what came after the last readyRead of a
        // capped one. An aborted reply may already be closed.
        if (!t.tooLarge && reply->isOpen())
            response.body += reply->readAll();
        // Our flags go before Qt's error, which would read as cancelled for each of them. Passing
        // the cap is no transport failure: `failure` stays `none` and `tooLarge` tells the caller.
        if (t.tooLarge)
            response.failure = NetworkFailure::none;
        else if (t.timedOut)
            response.failure = NetworkFailure::timedOut;
        else if (t.cancelled)
            response.failure = NetworkFailure::cancelled;
        else
            response.failure = failureOf(reply->error());
        response.errorText = describeNetworkFailure(response.failure, reply->errorString());
        // This runs inside a signal of the reply, so it cannot be deleted on the spot.
        reply->deleteLater();
        t.done(std::move(response));
    }

    bool loopbackOnly_;
    std::optional<QSslConfiguration> tls_;
    QNetworkAccessManager manager_;
    std::unordered_map<quint64, Transfer> transfers_;
};

namespace {

SharedInstance<NetworkThread>& sharedSlot() {
    static SharedInstance<NetworkThread> slot;
    return slot;
}

} // namespace

NetworkThread::NetworkThread(std::optional<QSslConfiguration> tls)
    : thread_(std::make_unique<QThread>()), anchor_(std::make_unique<QObject>()) {
    thread_->setObjectName(QStringLiteral("network"));
    // Jobs run on the thread the anchor belongs to, so it moves before the first post.
    anchor_->moveToThread(thread_.get());
    thread_->start();
    // A QNetworkAccessManager must be used on the thread that made it, so the worker is built
    // there. This job is queued first, so every transfer job finds worker_ set.
    post([this, loopbackOnly = loopbackOnlyProcess(), tls = std::move(tls)] {
        worker_ = new Worker(loopbackOnly, tls);
    });
}

NetworkThread::~NetworkThread() {
    stop();
}

NetworkThread& NetworkThread::shared() {
    return sharedSlot().getOr([] { return new NetworkThread; });
}

void NetworkThread::installShared(NetworkThread* instance) {
    sharedSlot().install(instance);
}

// Jobs run one at a time in the order they were posted; fetch() and stop() rely on it.
void NetworkThread::post(std::function<void()> job) {
    QMetaObject::invokeMethod(anchor_.get(), std::move(job), Qt::QueuedConnection);
}

HttpResponse NetworkThread::fetch(HttpRequest request, std::stop_token token) {
    auto promise = std::make_shared<std::promise<HttpResponse>>();
    auto answer = promise->get_future();
    quint64 id = 0;
    {
        // Posting under the lock settles the race with stop(): either stopped_ is seen here, or
        // the job is queued ahead of the one that deletes the worker.
        std::lock_guard lock(mutex_);
        if (stopped_)
            return failed(NetworkFailure::cancelled);
        id = ++nextId_;
        post([this, id, request = std::move(request), promise]() mutable {
            worker_->start(id, std::move(request),
                           [promise](HttpResponse response) { promise->set_value(std::move(response)); });
        });
    }
    // With a token already stopped, this runs at once on the calling thread. The lock above must
    // be released by then, and the abort lands behind the start in the queue. Its destructor waits
    // for a callback running elsewhere, so the captured `this` stays valid.
    std::stop_callback abortOnStop(token, [this, id] {
        std::lock_guard lock(mutex_);
        if (!stopped_)
            post([this, id] {
                if (worker_)
                    worker_->abort(id);
            });
    });
    try {
        return answer.get();
    } catch (const std::future_error&) {
        return failed(NetworkFailure::cancelled);
    }
}

// Must not be called on the network thread, which would wait for itself.
void NetworkThread::stop() {
    {
        std::lock_guard lock(mutex_);
        if (stopped_)
            return;
        stopped_ = true;
    }
    if (!thread_->isRunning())
        return;
    // Requests queued earlier start first, then deleting the worker aborts and answers them. This
    // comes before quit(), while the event loop still runs jobs.
    QMetaObject::invokeMethod(
        anchor_.get(),
        [this] {
            delete worker_;
            worker_ = nullptr;
        },
        Qt::BlockingQueuedConnection);
    thread_->quit();
    thread_->wait();
}

} // namespace corvane
