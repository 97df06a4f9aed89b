#pragma once

#include "app/look/AdaptiveColor.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>

#include <optional>

namespace corvane {

// What the exercise rows and the folder rows show, and what their drags
// carry, as plain values.
namespace ExerciseRows {

// The drill-state dot of a row.
enum class Drill { never, upToDate, due };
Drill drill(bool practised, int dueCount);
// Secondary text at 40 % for an exercise never practised, green when nothing is due, orange otherwise.
QColor dotColor(Drill drill, ColorScheme scheme);

// The ids a drag from this row carries: the whole selection when the row is
// one of several selected, else the row alone; upper-case, one per line, no
// line break after the last.
QString dragPayload(const QUuid& id, const QSet<QUuid>& selection);
// The lines that read as ids, in order; none when no line does (the drop is refused).
std::optional<QList<QUuid>> parsePayload(const QString& text);

// The ids after moving the rows at `sources` to the offset `destination`,
// counted in the list before the move.
QList<QUuid> moved(const QList<QUuid>& ids, const QList<int>& sources, int destination);

// A folder's progress in the sidebar: exercises practised and not due, of all.
struct Progress {
    int upToDate = 0;
    int total = 0;
    friend bool operator==(const Progress&, const Progress&) = default;
};
// "3/12".
QString progressText(const Progress& progress);
// None for an empty folder; green when every exercise is up to date, else accent.
std::optional<AdaptiveColor> progressBarColor(const Progress& progress);

} // namespace ExerciseRows

} // namespace corvane
