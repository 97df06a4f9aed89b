/*
 * Lists grapheme ends by walking Qt's boundary finder, each end serving as the next start.
 */
#include "core/util/Graphemes.h"

#include <QTextBoundaryFinder>

namespace corvane::text {

QList<qsizetype> graphemeEnds(QStringView text) {
    QList<qsizetype> ends;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    for (qsizetype start = 0; start < text.size();) {
        finder.setPosition(start);
        qsizetype end = finder.toNextBoundary();
        // With no further boundary the finder gives -1; taking the rest keeps the loop advancing.
        if (end <= start)
            end = text.size();
        ends.append(end);
        start = end;
    }
    return ends;
}

} // namespace corvane::text
