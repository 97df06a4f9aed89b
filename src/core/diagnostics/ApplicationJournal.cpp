/*
 * Ties the diagnostic journal to the start and end of the application's run, and reads the build
 * number that is stamped on its events.
 */
#include "core/diagnostics/ApplicationJournal.h"

#include <QDir>

#include <algorithm>

namespace corvane::ApplicationJournal {

std::int64_t buildNumber(const QVariant& versionEntry) {
    if (versionEntry.typeId() != QMetaType::QString)
        return 0;
    const QString text = versionEntry.toString();
    // Only a sign and digits: no spaces, no fraction, no other base.
    const QStringView digits =
        (text.startsWith(u'+') || text.startsWith(u'-')) ? QStringView(text).mid(1) : QStringView(text);
    // isDigit() also accepts digits of other scripts, hence the ASCII bound. A lone sign leaves no
    // digits and gives 0.
    if (digits.isEmpty() ||
        !std::all_of(digits.begin(), digits.end(), [](QChar c) { return c.isDigit() && c.unicode() < 128; }))
        return 0;
    bool ok = false;
    const qint64 value = text.toLongLong(&ok, 10);
    // A number too large for 64 bits fails the conversion and gives 0.
    return ok ? value : 0;
}

void applicationLaunched(const QString& dataFolder, const QVariant& versionEntry,
                         DiagnosticJournal& journal) {
    // Must come before record(), since the journal drops events while it has no folder.
    journal.configure(QDir(dataFolder).filePath(QStringLiteral("Diagnostics")),
                      DiagnosticJournal::Role::macApp, buildNumber(versionEntry));
    journal.record(DiagnosticJournal::Kind::applicationStarted);
}

void applicationTerminating(DiagnosticJournal& journal) {
    journal.record(DiagnosticJournal::Kind::applicationStopped);
    journal.flush();
}

} // namespace corvane::ApplicationJournal
