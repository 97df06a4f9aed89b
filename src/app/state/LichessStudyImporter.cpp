/*
 * Downloads a Lichess study as PGN and turns it into a preview of chapters. The fetcher reads the
 * site and token on its caller's thread, then runs fetchPreview on the background executor; that
 * hands the decoded answer to previewFromPGN, which parses it and passes the games to
 * previewFromDocuments. The rules for names, titles, colours and ids are delegated to
 * LichessStudyImport. Failures are thrown as ImportError along this path and become text only in
 * the fetcher, which posts the outcome to the main thread.
 */
#include "app/state/LichessStudyImporter.h"

#include "app/state/LichessStudyDownload.h"

#include "concurrency/MainThread.h"
#include "concurrency/SerialExecutor.h"
#include "core/model/GameDocument.h"
#include "core/onlineservices/NetworkThread.h"
#include "core/onlineservices/OnlineServiceHosts.h"
#include "core/pgn/PGNDocumentImportError.h"
#include "core/pgn/PGNDocumentImporter.h"
#include "core/studies/LichessStudyImport.h"

#include <QStringDecoder>

namespace corvane::LichessStudyImporter {

QString studyName(const GameDocument& document, const QString& fallbackName) {
    return LichessStudyImport::studyName(document, fallbackName);
}

QString chapterTitle(const GameDocument& document) {
    return LichessStudyImport::chapterTitle(document);
}

std::optional<chess::Color> detectedColor(const GameDocument& document) {
    return LichessStudyImport::detectedColor(document);
}

std::optional<QString> parseStudyID(const QString& text) {
    return LichessStudyImport::parseStudyID(text);
}

Preview previewFromDocuments(const std::vector<std::shared_ptr<GameDocument>>& documents,
                             const QString& fallbackName) {
    LichessStudyImport::Preview rules = LichessStudyImport::previewFromDocuments(documents, fallbackName);
    // Each preview and chapter is a new one, even of the same games.
    Preview preview;
    preview.id = QUuid::createUuid();
    preview.studyName = rules.studyName;
    // The chapters belong to the local rules value, so their strings can be moved out instead of
    // copied.
    for (LichessStudyImport::Chapter& made : rules.chapters) {
        Chapter chapter;
        chapter.id = QUuid::createUuid();
        chapter.title = std::move(made.title);
        chapter.detectedColor = made.detectedColor;
        chapter.pgn = std::move(made.pgn);
        chapter.folderPath = std::move(made.folderPath);
        preview.chapters.append(std::move(chapter));
    }
    return preview;
}

Preview previewFromPGN(const QString& text, const QString& fallbackName) {
    std::vector<std::shared_ptr<GameDocument>> documents;
    try {
        documents = PGNDocumentImporter::parseAll(text, LichessStudyImport::maxGames);
    } catch (const PGNDocumentImportError& error) {
        // The reader's own message: "PGN invalide : " already says what failed.
        throw ImportError(ImportError::Kind::parseFailed,
                          error.kind() == PGNDocumentImportError::Kind::invalidPGN
                              ? error.payload()
                              : error.errorDescription());
    }
    return previewFromDocuments(documents, fallbackName);
}

Preview fetchPreview(const QString& id, const Download& download, std::stop_token stop) {
    using Kind = ImportError::Kind;
    QUrl url = download.site;
    QString basePath = url.path();
    // Trailing slashes are removed so that the joined path has no double one: a base path of
    // /lila/ gives /lila/api/study/ID.pgn, and a lone / becomes empty.
    while (basePath.endsWith(u'/'))
        basePath.chop(1);
    url.setPath(basePath + QStringLiteral("/api/study/") + id + QStringLiteral(".pgn"));
    url.setQuery(QStringLiteral("variations=true"));
    // The id is already part of the URL here, but nothing has been sent yet, so a bad id or
    // address ends without a request.
    if (!url.isValid() || !LichessStudyImport::parseStudyID(id) || !download.network)
        throw ImportError(Kind::invalidURL);

    HttpRequest request;
    request.url = url;
    request.timeout = std::chrono::milliseconds(60000);
    request.totalTimeout = std::chrono::milliseconds(60000);
    request.maxBodyBytes = maxStudyBytes;
    request.headers.emplace_back("Accept", "application/x-chess-pgn");
    // The token travels only encrypted, or to this machine itself, where the
    // site is served while testing: the same hosts the other Lichess requests
    // carry it to.
    const bool sendsToken = download.token && !download.token->isEmpty() && isAcceptableBaseURL(url);
    if (sendsToken)
        request.headers.emplace_back("Authorization", "Bearer " + download.token->toUtf8());
    const HttpResponse response = download.network->fetch(std::move(request), stop);

    if (response.failure != NetworkFailure::none)
        throw ImportError(Kind::network, response.errorText);
    if (response.status == 0)
        throw ImportError(Kind::network, QStringLiteral("Réponse invalide"));
    if (response.status == 404)
        throw ImportError(Kind::empty);
    // This depends on whether a token was really sent: one held back by the address check above is
    // reported as privateStudyNoToken, not as rejected.
    if (response.status == 401)
        throw ImportError(sendsToken ? Kind::privateStudyTokenRejected : Kind::privateStudyNoToken);
    if (response.status >= 200 && response.status <= 299) {
        if (response.tooLarge || response.body.size() > maxStudyBytes)
            throw ImportError(Kind::network, QStringLiteral("Réponse trop volumineuse"));
        // Stateless makes a character cut off at the end count as an error instead of waiting for
        // more bytes. The conversion runs when text is built, so hasError must be asked after that
        // line.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString text = decoder.decode(response.body);
        if (decoder.hasError() || text.isEmpty())
            throw ImportError(Kind::empty);
        return previewFromPGN(text, LichessStudyImport::fallbackStudyName());
    }
    throw ImportError(Kind::network, QStringLiteral("HTTP ") + QString::number(response.status));
}

Fetcher backgroundFetcher(NetworkThread& network, SerialExecutor& background, std::function<QUrl()> site,
                          std::function<std::optional<QString>()> token) {
    // The lambda holds plain pointers, so the network thread and the executor must outlive the
    // returned fetcher.
    return [network = &network, background = &background, site = std::move(site),
            token = std::move(token)](const QString& id, FetchDone done) {
        // These values are copied into the job, so a later change of site or token does not affect
        // a download already queued. An unset token function counts as no token.
        const Download download{
            .network = network, .site = site ? site() : QUrl(), .token = token ? token() : std::nullopt};
        background->post([id, download, done = std::move(done)] {
            std::optional<Preview> preview;
            QString error;
            // Both handlers leave preview empty and fill error, so done also runs after a failed
            // download. ImportError is caught first to keep its own wording.
            try {
                preview = fetchPreview(id, download);
            } catch (const ImportError& failure) {
                error = failure.description();
            } catch (const std::exception& failure) {
                error = QStringLiteral("Téléchargement échoué : ") + QString::fromUtf8(failure.what());
            }
            // done is called without a check, so it must hold a function.
            postToMainThread([done, preview = std::move(preview), error] { done(preview, error); });
        });
    };
}

} // namespace corvane::LichessStudyImporter
