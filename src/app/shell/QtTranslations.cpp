/*
 * Switches the process's default locale to French and installs up to two translators, then undoes
 * this on destruction. Qt's catalogue is installed only if it loaded, while the supplement goes in
 * either way and answers for a single context. A failed load is recorded in the journal and
 * logged, and construction still completes.
 */
#include "app/shell/QtTranslations.h"

#include "core/diagnostics/DiagnosticJournal.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLoggingCategory>

#include <utility>

namespace corvane {

namespace {

Q_LOGGING_CATEGORY(translationsLog, "corvane.translations")

} // namespace

QString QtTranslations::folder() {
    const QString override = qEnvironmentVariable(folderVariable);
    return override.isEmpty() ? QLibraryInfo::path(QLibraryInfo::TranslationsPath) : override;
}

QtTranslations::QtTranslations(DiagnosticJournal& journal, const QString& folder) {
    const QLocale french(QLocale::French, QLocale::France);
    // `previousLocale_` was default-constructed before this body ran, so it already holds the
    // former default locale, which the destructor puts back.
    QLocale::setDefault(french);
    // "qtbase_fr_FR", then "qtbase_fr".
    loaded_ = translator_.load(french, QStringLiteral("qtbase"), QStringLiteral("_"), folder);
    if (loaded_)
        QCoreApplication::installTranslator(&translator_);
    // Installed last, asked first.
    QCoreApplication::installTranslator(&supplement_);
    if (loaded_)
        return;
    journal.record(DiagnosticJournal::Kind::translationsMissing);
    qCWarning(translationsLog) << "no French translations of Qt in" << folder;
}

QtTranslations::~QtTranslations() {
    QCoreApplication::removeTranslator(&supplement_);
    if (loaded_)
        QCoreApplication::removeTranslator(&translator_);
    QLocale::setDefault(previousLocale_);
}

QString QtTranslations::Supplement::translate(const char* context, const char* sourceText, const char*,
                                              int) const {
    // A null string means "no translation here", so Qt goes on to the next translator, the
    // catalogue, for texts of other contexts.
    if (qstrcmp(context, "QAbstractFileIconProvider") != 0)
        return {};
    static const std::pair<const char*, const char*> texts[] = {
        {"Folder", "Dossier"}, {"Drive", "Lecteur"},      {"Unknown", "Inconnu"},
        {"File", "Fichier"},   {"%1 File", "Fichier %1"},
    };
    for (const auto& [english, french] : texts)
        if (qstrcmp(sourceText, english) == 0)
            return QString::fromUtf8(french);
    return {};
}

} // namespace corvane
