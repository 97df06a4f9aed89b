/*
 * Turns a Lichess study, given as an id, a URL or PGN text, into a preview with one chapter per
 * game. fetchPreview extracts the id, downloads the PGN and passes it to previewFromPGN, which
 * parses it and leaves the naming, colour detection and export to previewFromDocuments. Failures
 * the code recognises leave as an ImportError, whose kind selects the French message shown by
 * description().
 */
#include "core/studies/LichessStudyImport.h"

#include "core/model/GameDocument.h"
#include "core/onlineservices/LichessService.h"
#include "core/pgn/PGNDocumentImportError.h"
#include "core/pgn/PGNDocumentImporter.h"
#include "core/pgn/PGNExporter.h"
#include "core/studies/RepertoireMatcher.h"
#include "core/util/TextTrimming.h"

#include <QUrl>

#include <algorithm>

namespace corvane::LichessStudyImport {

namespace {

// A missing tag gives an empty text, so callers treat absent and empty alike.
QString otherTag(const GameDocument& document, const QString& name) {
    return document.tags().other.value(name);
}

// The trimmed Event, none when empty or "?".
std::optional<QString> usableEvent(const GameDocument& document) {
    const QString event = text::trimSpacesAndTabs(document.tags().event);
    if (event.isEmpty() || event == u"?")
        return std::nullopt;
    return event;
}

// Plain ASCII ranges on purpose of the format: an accented letter or a non-Latin digit, which
// QChar's own letter and digit tests would accept, is refused.
bool isStudyID(const QString& text) {
    return text.size() == 8 && std::all_of(text.begin(), text.end(), [](QChar c) {
               return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
           });
}

} // namespace

QString ImportError::description() const {
    // There is no default case, so compilers that check enum switches can point out a kind added
    // without a message.
    switch (kind_) {
    case Kind::network:
        return QStringLiteral("Téléchargement échoué : ") + message_;
    case Kind::parseFailed:
        return QStringLiteral("PGN invalide : ") + message_;
    case Kind::invalidURL:
        return QStringLiteral("URL ou ID Lichess invalide.");
    case Kind::empty:
        return QStringLiteral("L'étude est vide ou inaccessible.");
    case Kind::privateStudyNoToken:
        return QStringLiteral("Étude privée. Connectez votre compte Lichess dans Réglages → Comptes pour y "
                              "accéder.");
    case Kind::privateStudyTokenRejected:
        return QStringLiteral("Étude privée et votre token Lichess est rejeté. Régénérez-le dans Réglages → "
                              "Comptes.");
    case Kind::rateLimited:
        return QStringLiteral("Trop de requêtes — réessayez dans un instant.");
    }
    return {};
}

QString fallbackStudyName() {
    return QStringLiteral("Étude Lichess");
}

std::optional<QString> parseStudyID(const QString& input) {
    const QString text = input.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    // Tested before any URL parsing, so eight bare letters or digits are taken as an id as they
    // stand.
    if (isStudyID(text))
        return text;
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    // Only the path is read, and "study" may stand anywhere in it, so an address typed without its
    // scheme works too. In "/study/abcdEFGH/ijklMNOP" the parts are "study", "abcdEFGH" and
    // "ijklMNOP"; the first id is returned and the chapter's is ignored. Empty parts are skipped,
    // so doubled slashes do no harm.
    const QStringList components = url.path().split(u'/', Qt::SkipEmptyParts);
    const qsizetype study = components.indexOf(QStringLiteral("study"));
    // Only the component right after the first "study" counts.
    if (study < 0 || study + 1 >= components.size() || !isStudyID(components[study + 1]))
        return std::nullopt;
    return components[study + 1];
}

// The StudyName tag wins, then the Event up to its first colon, then the fallback. "Najdorf: Main
// line" gives "Najdorf"; ": Main line" has nothing before the colon, so the whole event is used.
QString studyName(const GameDocument& document, const QString& fallbackName) {
    if (const QString tag = otherTag(document, QStringLiteral("StudyName")); !tag.isEmpty())
        return tag;
    const std::optional<QString> event = usableEvent(document);
    if (!event)
        return fallbackName;
    const qsizetype colon = event->indexOf(u':');
    if (colon < 0)
        return *event;
    const QString before = text::trimSpacesAndTabs(event->left(colon));
    return before.isEmpty() ? *event : before;
}

QString chapterTitle(const GameDocument& document) {
    if (const QString tag = otherTag(document, QStringLiteral("ChapterName")); !tag.isEmpty())
        return tag;
    if (const std::optional<QString> event = usableEvent(document)) {
        const qsizetype colon = event->indexOf(u':');
        if (colon < 0)
            return *event;
        const QString after = text::trimSpacesAndTabs(event->mid(colon + 1));
        return after.isEmpty() ? *event : after;
    }
    const QString white = text::trimSpacesAndTabs(document.tags().white);
    const QString black = text::trimSpacesAndTabs(document.tags().black);
    const auto named = [](const QString& name) { return !name.isEmpty() && name != u"?"; };
    // Both players are needed; with one missing or "?", the generic title is used instead.
    if (named(white) && named(black))
        return white + QStringLiteral(" \u2013 ") + black;
    return QStringLiteral("Chapitre sans titre");
}

std::optional<chess::Color> detectedColor(const GameDocument& document) {
    const RepertoireMatcher::BranchPoints points = RepertoireMatcher::mainLineBranchPoints(document);
    // The side with the smaller value is chosen: 2 for white and 5 for black gives white. A tie
    // says nothing about the side, so no colour is returned.
    if (points.white == points.black)
        return std::nullopt;
    return points.white < points.black ? chess::Color::white : chess::Color::black;
}

Preview previewFromDocuments(const std::vector<std::shared_ptr<GameDocument>>& documents,
                             const QString& fallbackName) {
    if (documents.empty())
        throw ImportError(ImportError::Kind::empty);
    Preview preview;
    // The first game alone names the study; names in later games are not compared with it. The
    // check above guarantees that front() exists.
    preview.studyName = studyName(*documents.front(), fallbackName);
    for (const auto& document : documents) {
        Chapter chapter;
        chapter.title = chapterTitle(*document);
        chapter.detectedColor = detectedColor(*document);
        chapter.pgn = PGNExporter::exportGame(*document, nullptr, true);
        // Without the tag, folderPath keeps its default rather than being set to an empty text.
        if (const QString folder = otherTag(*document, QStringLiteral("StudyFolder")); !folder.isEmpty())
            chapter.folderPath = folder;
        preview.chapters.append(std::move(chapter));
    }
    return preview;
}

Preview previewFromPGN(const QString& text, const QString& fallbackName) {
    std::vector<std::shared_ptr<GameDocument>> documents;
    try {
        // Reads at most maxGames games. Only the importer's own error type is translated below, so
        // other exceptions pass through unchanged. A text that yields no game is reported as empty
        // by previewFromDocuments.
        documents = PGNDocumentImporter::parseAll(text, maxGames);
    } catch (const PGNDocumentImportError& error) {
        // The reader's own message: "PGN invalide : " already says what failed.
        throw ImportError(ImportError::Kind::parseFailed,
                          error.kind() == PGNDocumentImportError::Kind::invalidPGN
                              ? error.payload()
                              : error.errorDescription());
    }
    return previewFromDocuments(documents, fallbackName);
}

Preview fetchPreview(LichessService& lichess, const QString& text, const std::optional<QString>& token,
                     std::stop_token stop) {
    using Kind = ImportError::Kind;
    // Checked first, so an unusable input fails without a network request.
    const auto id = parseStudyID(text);
    if (!id)
        throw ImportError(Kind::invalidURL);
    const LichessService::StudyFetch fetched = lichess.studyPGN(*id, token, stop);
    // Each case but the last throws, so the code below runs only with a downloaded PGN.
    switch (fetched.kind) {
    case LichessService::StudyFetch::Kind::failed:
        throw ImportError(Kind::network, fetched.text);
    case LichessService::StudyFetch::Kind::notFound:
        throw ImportError(Kind::empty);
    // An empty token given here counts as none: unless the fetch reports a refused token, the user
    // is asked to connect an account rather than to renew a token.
    case LichessService::StudyFetch::Kind::unauthorized:
        // The connected account's token counts as much as one given here.
        throw ImportError(fetched.tokenRefused || (token && !token->isEmpty())
                              ? Kind::privateStudyTokenRejected
                              : Kind::privateStudyNoToken);
    case LichessService::StudyFetch::Kind::rateLimited:
        throw ImportError(Kind::rateLimited);
    case LichessService::StudyFetch::Kind::pgn:
        break;
    }
    // A blank download is reported as empty here, whatever the parser would have made of it.
    if (fetched.text.trimmed().isEmpty())
        throw ImportError(Kind::empty);
    return previewFromPGN(fetched.text, fallbackStudyName());
}

} // namespace corvane::LichessStudyImport
