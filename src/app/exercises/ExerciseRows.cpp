/*
 * Stateless helpers behind the exercise rows: drill state and colour, the text form of dragged
 * ids, reordering and progress. dragPayload and parsePayload are a pair: one writes ids one to a
 * line, the other reads them back, so their formats must change together.
 */
#include "app/exercises/ExerciseRows.h"

#include "app/look/Palette.h"

#include <QStringList>

#include <algorithm>

namespace corvane {

ExerciseRows::Drill ExerciseRows::drill(bool practised, int dueCount) {
    if (!practised)
        return Drill::never;
    return dueCount < 1 ? Drill::upToDate : Drill::due;
}

QColor ExerciseRows::dotColor(Drill drill, ColorScheme scheme) {
    switch (drill) {
    case Drill::never: {
        QColor faded = Palette::textTertiary.resolve(scheme);
        faded.setAlphaF(0.4);
        return faded;
    }
    case Drill::upToDate:
        return Palette::success.resolve(scheme);
    case Drill::due:
        return Palette::warning.resolve(scheme);
    }
    // Reached only by a value outside the enum; the colour returned is invalid.
    return {};
}

QString ExerciseRows::dragPayload(const QUuid& id, const QSet<QUuid>& selection) {
    const auto text = [](const QUuid& uuid) { return uuid.toString(QUuid::WithoutBraces).toUpper(); };
    if (!selection.contains(id) || selection.size() < 2)
        return text(id);
    QStringList lines;
    // The set has no order, so the lines come in no particular one.
    for (const QUuid& selected : selection)
        lines << text(selected);
    return lines.join(u'\n');
}

std::optional<QList<QUuid>> ExerciseRows::parsePayload(const QString& text) {
    QList<QUuid> ids;
    for (const QString& line : text.split(u'\n')) {
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty())
            continue;
        // Lines that are not ids are skipped, so mixed text passes as long as one id is found.
        const QUuid id = QUuid::fromString(trimmed);
        if (!id.isNull())
            ids.append(id);
    }
    if (ids.isEmpty())
        return std::nullopt;
    return ids;
}

// Splits the ids into taken and kept, then puts the taken ones back as one block in their old
// relative order, whatever the order of the sources. Duplicate and out-of-range sources have no
// effect.
QList<QUuid> ExerciseRows::moved(const QList<QUuid>& ids, const QList<int>& sources, int destination) {
    QList<int> rows = sources;
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    QList<QUuid> taken;
    QList<QUuid> kept;
    int insertAt = 0;
    for (int row = 0; row < ids.size(); ++row) {
        // The destination counts rows before removal, insertAt only the kept rows above it. Moving
        // rows 0 and 2 of A, B, C, D to 3 gives insertAt 1 and the order B, A, C, D.
        if (row == destination)
            insertAt = int(kept.size());
        if (rows.contains(row))
            taken.append(ids[row]);
        else
            kept.append(ids[row]);
    }
    // The loop never meets a destination at or past the end, so the block goes last. A negative
    // one leaves insertAt at 0.
    if (destination >= ids.size())
        insertAt = int(kept.size());
    for (int i = 0; i < taken.size(); ++i)
        kept.insert(insertAt + i, taken[i]);
    return kept;
}

QString ExerciseRows::progressText(const Progress& progress) {
    return QStringLiteral("%1/%2").arg(progress.upToDate).arg(progress.total);
}

std::optional<AdaptiveColor> ExerciseRows::progressBarColor(const Progress& progress) {
    if (progress.total < 1)
        return std::nullopt;
    // 12 of 12 takes the success colour, 11 of 12 the accent.
    return progress.upToDate == progress.total ? Palette::success : Palette::accent;
}

} // namespace corvane
