#pragma once

#include <QSet>
#include <QString>

namespace corvane::PortableFilename {

// A file name safe on every common file system, made from a free title:
// forbidden characters and controls become spaces, reserved device names
// get "_" in front, at most 100 characters with the dotted extension and
// never more than 255 bytes in UTF-8; "Sans titre" when nothing is left.
// It never holds "/" or "\" and is never "." or "..".
QString make(const QString& title, const QString& extension);

// `candidate`, or the first of "<base> 2.<ext>", "<base> 3.<ext>"… that no
// name of `existing` equals when letter case is ignored.
QString unique(const QString& candidate, const QSet<QString>& existing);

// The same, for a caller naming many files that keeps its names lower-cased
// as `packtext::lowerCased` gives them, rather than folding them all per call.
QString uniqueAmongLowerCased(const QString& candidate, const QSet<QString>& taken);

} // namespace corvane::PortableFilename
