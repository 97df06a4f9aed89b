#include "app/state/LichessStudyImporter.h"

#include "core/model/GameDocument.h"
#include "core/pgn/PGNExporter.h"
#include "core/studies/RepertoireMatcher.h"

namespace corvane::LichessStudyImporter {

namespace {

QString trimSpacesAndTabs(const QString& text) {
    qsizetype start = 0, end = text.size();
    while (start < end && (text[start] == u' ' || text[start] == u'\t'))
        ++start;
    while (end > start && (text[end - 1] == u' ' || text[end - 1] == u'\t'))
        --end;
    return text.mid(start, end - start);
}

QString otherTag(const GameDocument& document, const QString& name) {
    return document.tags().other.value(name);
}

// The trimmed Event, none when empty or "?".
std::optional<QString> usableEvent(const GameDocument& document) {
    const QString event = trimSpacesAndTabs(document.tags().event);
    if (event.isEmpty() || event == u"?")
        return std::nullopt;
    return event;
}

} // namespace

QString ImportError::description() const {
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
    }
    return {};
}

QString studyName(const GameDocument& document, const QString& fallbackName) {
    if (const QString tag = otherTag(document, QStringLiteral("StudyName")); !tag.isEmpty())
        return tag;
    const std::optional<QString> event = usableEvent(document);
    if (!event)
        return fallbackName;
    const qsizetype colon = event->indexOf(u':');
    if (colon < 0)
        return *event;
    const QString before = trimSpacesAndTabs(event->left(colon));
    return before.isEmpty() ? *event : before;
}

QString chapterTitle(const GameDocument& document) {
    if (const QString tag = otherTag(document, QStringLiteral("ChapterName")); !tag.isEmpty())
        return tag;
    if (const std::optional<QString> event = usableEvent(document)) {
        const qsizetype colon = event->indexOf(u':');
        if (colon < 0)
            return *event;
        const QString after = trimSpacesAndTabs(event->mid(colon + 1));
        return after.isEmpty() ? *event : after;
    }
    const QString white = trimSpacesAndTabs(document.tags().white);
    const QString black = trimSpacesAndTabs(document.tags().black);
    const auto named = [](const QString& name) { return !name.isEmpty() && name != u"?"; };
    if (named(white) && named(black))
        return white + QStringLiteral(" \u2013 ") + black;
    return QStringLiteral("Chapitre sans titre");
}

std::optional<chess::Color> detectedColor(const GameDocument& document) {
    const RepertoireMatcher::BranchPoints points = RepertoireMatcher::mainLineBranchPoints(document);
    if (points.white == points.black)
        return std::nullopt;
    return points.white < points.black ? chess::Color::white : chess::Color::black;
}

Preview previewFromDocuments(const std::vector<std::shared_ptr<GameDocument>>& documents,
                             const QString& fallbackName) {
    if (documents.empty())
        throw ImportError(ImportError::Kind::empty);
    Preview preview;
    preview.id = QUuid::createUuid();
    preview.studyName = studyName(*documents.front(), fallbackName);
    for (const auto& document : documents) {
        Chapter chapter;
        chapter.id = QUuid::createUuid();
        chapter.title = chapterTitle(*document);
        chapter.detectedColor = detectedColor(*document);
        chapter.pgn = PGNExporter::exportGame(*document, nullptr, true);
        if (const QString folder = otherTag(*document, QStringLiteral("StudyFolder")); !folder.isEmpty())
            chapter.folderPath = folder;
        preview.chapters.append(std::move(chapter));
    }
    return preview;
}

} // namespace corvane::LichessStudyImporter
