/*
 * Checks the export form from prefilling to metadata. A draft, built by prefilled() or by hand,
 * says through canCreate() whether it is complete, and makeMetadata() turns its texts into
 * PackMetadata. The language and the cover prefix are static helpers tested apart from any draft.
 * The language test changes Qt's process-wide default locale, so it has to put the old one back.
 */
#include "core/packs/PackExportDraft.h"

#include <gtest/gtest.h>

namespace corvane {
namespace {

PackExportDraft form(const QString& name, const QString& author) {
    PackExportDraft draft;
    draft.name = name;
    draft.author = author;
    return draft;
}

TEST(PackExportDraft, PrefilledFromTheRequestTheStoredAuthorAndTheSite) {
    PackExportRequest request;
    request.suggestedName = QStringLiteral("Ouvertures");
    const PackExportDraft draft =
        PackExportDraft::prefilled(request, QStringLiteral("Anna"), QStringLiteral("https://corvane.fr/"));
    EXPECT_EQ(draft.name, "Ouvertures");
    EXPECT_EQ(draft.author, "Anna");
    EXPECT_EQ(draft.authorURL, "https://corvane.fr/");
    EXPECT_EQ(draft.description, "");
    EXPECT_EQ(draft.coverEmoji, QString::fromUtf8("♞"));
    EXPECT_TRUE(draft.includeFolders);
    EXPECT_TRUE(draft.includeTags);
}

// White space means Unicode white space here: a name made of a no-break space and a line separator
// counts as blank, while " x " passes because a letter is left after trimming.
TEST(PackExportDraft, CreatingNeedsANameAndAnAuthorBeyondWhiteSpace) {
    const struct {
        const char* name;
        const char* author;
        bool can;
    } cases[] = {
        {"Finales", "Anna", true},   {"   ", "Anna", false},       {"Finales", "", false},
        {"Finales", "\n\t ", false}, {"\u00a0\u2028", "A", false}, {" x ", " y ", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(form(QString::fromUtf8(c.name), QString::fromUtf8(c.author)).canCreate(), c.can)
            << c.name << " / " << c.author;
}

TEST(PackExportDraft, MetadataIsTrimmedAndDropsEmptyOptionalTexts) {
    PackExportDraft draft = form(QStringLiteral("  Finales \n"), QStringLiteral(" Anna "));
    draft.authorURL = QStringLiteral("  ");
    // Trimming takes only the outer blanks; the empty line between the two paragraphs has to
    // survive.
    draft.description = QStringLiteral("\n\nLigne 1\n\nLigne 2\n ");
    draft.coverEmoji = QString();
    draft.includeFolders = false;

    const PackExportDraft trimmed = draft.trimmed();
    EXPECT_EQ(trimmed.name, "Finales");
    EXPECT_EQ(trimmed.description, "Ligne 1\n\nLigne 2");
    EXPECT_FALSE(trimmed.includeFolders) << "the choices are copied";

    const QUuid id = QUuid::createUuid();
    const QDateTime now = QDateTime(QDate(2026, 12, 17), QTime(7, 0), Qt::UTC);
    // trimmed() returned a copy, so the draft still holds its padded texts and makeMetadata() must
    // trim them itself. Blank optional texts, here the two-space link and the null cover, become
    // nullopt rather than empty strings.
    const PackMetadata meta = draft.makeMetadata(id, 1, QStringLiteral("0.1.0"), now, QStringLiteral("fr"));
    EXPECT_EQ(meta.id, id);
    EXPECT_EQ(meta.version, 1);
    EXPECT_EQ(meta.name, "Finales");
    EXPECT_EQ(meta.author, "Anna");
    EXPECT_EQ(meta.authorURL, std::nullopt);
    EXPECT_EQ(meta.description, "Ligne 1\n\nLigne 2");
    EXPECT_EQ(meta.coverEmoji, std::nullopt);
    EXPECT_EQ(meta.createdAt, now);
    EXPECT_EQ(meta.language, "fr");
    EXPECT_EQ(meta.appVersion, "0.1.0");
    EXPECT_EQ(meta.signature, std::nullopt);

    draft.description = QStringLiteral("\n \n");
    draft.authorURL = QStringLiteral(" club.fr ");
    draft.coverEmoji = QStringLiteral(" ♔ ");
    const PackMetadata other = draft.makeMetadata(id, 1, std::nullopt, now, std::nullopt);
    EXPECT_EQ(other.description, std::nullopt);
    EXPECT_EQ(other.authorURL, "club.fr") << "the link is not checked";
    EXPECT_EQ(other.coverEmoji, "♔");
    EXPECT_EQ(other.language, std::nullopt);
    EXPECT_EQ(other.appVersion, std::nullopt);
}

TEST(PackExportDraft, TheLanguageIsTheCurrentLocales) {
    // A default-constructed QLocale copies the current default. EXPECT checks do not leave the
    // test early, so the restore at the end is reached even when one of them fails.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    EXPECT_EQ(PackExportDraft::currentLanguage(), "fr");
    QLocale::setDefault(QLocale::c());
    EXPECT_EQ(PackExportDraft::currentLanguage(), std::nullopt);
    QLocale::setDefault(before);
}

// Characters are counted as grapheme clusters, not as QChars or code points. Six regional
// indicators make three flags, of which two stay; a thumb and its skin tone count as one, and so
// does a family joined by zero-width joiners, which leaves room for the "x".
TEST(PackExportDraft, TheCoverKeepsTwoUserPerceivedCharacters) {
    const struct {
        const char* typed;
        const char* kept;
    } cases[] = {
        {"♔♕♖", "♔♕"},
        {"🇫🇷🇩🇪🇮🇹", "🇫🇷🇩🇪"},
        {"👍🏽👍🏿👍", "👍🏽👍🏿"},
        {"👨‍👩‍👧x", "👨‍👩‍👧x"},
        {"é", "é"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PackExportDraft::coverPrefix(QString::fromUtf8(c.typed)), QString::fromUtf8(c.kept))
            << c.typed;
}

} // namespace
} // namespace corvane
