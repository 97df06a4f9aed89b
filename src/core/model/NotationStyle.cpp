/*
 * Reads the stored notation choice and rewrites English SAN for French display. localizedMoveText
 * splits numbered text into words and passes the moves to localizedSAN, which changes letters only
 * where a piece letter can stand.
 */
#include "core/model/NotationStyle.h"

#include "core/settings/Settings.h"

namespace corvane {

QString NotationStyle::rawValue(Style style) {
    return style == Style::english ? QStringLiteral("english") : QStringLiteral("french");
}

std::optional<NotationStyle::Style> NotationStyle::fromRawValue(const QString& raw) {
    if (raw == QLatin1String("french"))
        return Style::french;
    if (raw == QLatin1String("english"))
        return Style::english;
    return std::nullopt;
}

NotationStyle::Style storedNotationStyle() {
    const QString stored = Settings::shared().string(QLatin1String(NotationStyle::settingsKey));
    return stored == QLatin1String("english") ? NotationStyle::Style::english : NotationStyle::Style::french;
}

namespace {

QChar frenchLetter(QChar c) {
    switch (c.unicode()) {
    case 'K':
        return u'R';
    case 'Q':
        return u'D';
    case 'R':
        return u'T';
    case 'B':
        return u'F';
    case 'N':
        return u'C';
    default:
        return c;
    }
}

} // namespace

QString localizedSAN(const QString& san) {
    QString out;
    out.reserve(san.size());
    bool afterEquals = false;
    for (qsizetype i = 0; i < san.size(); ++i) {
        const QChar c = san[i];
        // In "e8=Q+" the Q follows the equals sign, which gives "e8=D+". Localized text must not
        // be passed in again: "Kd1" becomes "Rd1", and a second pass would make it "Td1".
        out.append(i == 0 || afterEquals ? frenchLetter(c) : c);
        afterEquals = c == u'=';
    }
    return out;
}

QString localizedMoveText(const QString& text) {
    // The split keeps empty words, so repeated spaces survive the join.
    QStringList words = text.split(u' ');
    for (QString& word : words)
        if (!word.endsWith(u'.'))
            word = localizedSAN(word);
    return words.join(u' ');
}

} // namespace corvane
