/*
 * Fills the pack export form, checks it and turns it into pack metadata. makeMetadata works on a
 * trimmed copy, so the form itself keeps the text as typed. It does not call canCreate: a caller
 * that needs a name and an author must ask that first.
 */
#include "core/packs/PackExportDraft.h"

#include "core/packs/PackText.h"
#include "core/util/TextTrimming.h"

#include <QLocale>
#include <QTextBoundaryFinder>

namespace corvane {

namespace {

QString trim(const QString& text) {
    return text::trimmedWhere(text, packtext::isWhiteSpaceOrLineEnd);
}

std::optional<QString> unlessEmpty(const QString& text) {
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

} // namespace

// The description stays empty and both include switches keep their default, true.
PackExportDraft PackExportDraft::prefilled(const PackExportRequest& request, const QString& storedAuthor,
                                           const QString& siteRoot) {
    PackExportDraft draft;
    draft.name = request.suggestedName;
    draft.author = storedAuthor;
    draft.authorURL = siteRoot;
    draft.coverEmoji = QString::fromUtf16(defaultCover);
    return draft;
}

bool PackExportDraft::canCreate() const {
    return !trim(name).isEmpty() && !trim(author).isEmpty();
}

PackExportDraft PackExportDraft::trimmed() const {
    PackExportDraft copy = *this;
    // The pointers lead into copy, so the form it was made from is untouched.
    for (QString* text : {&copy.name, &copy.author, &copy.authorURL, &copy.description, &copy.coverEmoji})
        *text = trim(*text);
    return copy;
}

PackMetadata PackExportDraft::makeMetadata(const QUuid& id, qint64 version,
                                           const std::optional<QString>& appVersion,
                                           const QDateTime& createdAt,
                                           const std::optional<QString>& language) const {
    const PackExportDraft form = trimmed();
    PackMetadata metadata;
    metadata.id = id;
    metadata.version = version;
    metadata.name = form.name;
    metadata.author = form.author;
    metadata.authorURL = unlessEmpty(form.authorURL);
    metadata.description = unlessEmpty(form.description);
    metadata.createdAt = createdAt;
    metadata.language = language;
    metadata.appVersion = appVersion;
    metadata.coverEmoji = unlessEmpty(form.coverEmoji);
    return metadata;
}

std::optional<QString> PackExportDraft::currentLanguage() {
    const QLocale locale;
    // The C locale names no human language, so there is no code to give.
    if (locale.language() == QLocale::C || locale.language() == QLocale::AnyLanguage)
        return std::nullopt;
    // languageToCode gives an empty text for a language without a two-letter code, which becomes
    // none.
    return unlessEmpty(QLocale::languageToCode(locale.language(), QLocale::ISO639Part1));
}

QString PackExportDraft::coverPrefix(const QString& text) {
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    for (int count = 0; count < coverLength; ++count) {
        const qsizetype next = graphemes.toNextBoundary();
        // toNextBoundary gives -1 once the end is passed, so a text of fewer than two clusters
        // comes back whole. "♞♜x" has boundaries at 1 and 2 and gives "♞♜".
        if (next < 0)
            return text;
        end = next;
    }
    return text.left(end);
}

} // namespace corvane
