#pragma once

#include "core/library/SmartFolderCriteria.h"
#include "core/studies/StudyFolderFiles.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace corvane {

// One line of French saying what a saved view keeps, e.g.
// "B20, C50 · kestrel42 (Noirs) · Bullet/Classique · analysées seulement".
// A required tag missing from `tags` is left out.
QString criteriaSummary(const SmartFolderCriteria& criteria, const QList<Tag>& tags);

// "depuis le …", "jusqu'au …" or "d1 – d2", short dates of the current
// locale; none without a date.
std::optional<QString> dateRangeSummary(const std::optional<QDateTime>& from,
                                        const std::optional<QDateTime>& to);

} // namespace corvane
