#include "app/shell/QtTranslations.h"

#include "core/diagnostics/DiagnosticJournal.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLoggingCategory>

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
    QLocale::setDefault(french);
    // "qtbase_fr_FR", then "qtbase_fr".
    loaded_ = translator_.load(french, QStringLiteral("qtbase"), QStringLiteral("_"), folder);
    if (loaded_) {
        QCoreApplication::installTranslator(&translator_);
        return;
    }
    journal.record(DiagnosticJournal::Kind::translationsMissing);
    qCWarning(translationsLog) << "no French translations of Qt in" << folder;
}

QtTranslations::~QtTranslations() {
    if (loaded_)
        QCoreApplication::removeTranslator(&translator_);
    QLocale::setDefault(previousLocale_);
}

} // namespace corvane
