#pragma once

#include <QString>

namespace corvane::FileCommands {

// A text made fit for a suggested file name: "/", ":" and "\" become "-",
// and the ends are trimmed.
inline QString fileNameComponent(const QString& text) {
    QString out = text;
    for (QChar& c : out) {
        if (c == u'/' || c == u':' || c == u'\\')
            c = u'-';
    }
    return out.trimmed();
}

} // namespace corvane::FileCommands
