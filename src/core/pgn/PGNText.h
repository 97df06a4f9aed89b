#pragma once

// Small text helpers shared by the PGN reader and writer.

#include <QString>
#include <QStringView>

#include "core/util/TextTrimming.h"

namespace corvane::PGNText {

using text::isSpaceOrTab;
using text::trimSpacesAndTabs;

// Every "\r\n", then every lone "\r", becomes "\n"; a text without "\r" is returned as it is.
inline QString normalizeLineBreaks(const QString& text) {
    if (!text.contains(QLatin1Char('\r')))
        return text;
    QString result = text;
    result.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    result.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return result;
}

} // namespace corvane::PGNText
