/*
 * Derives the texts and numbers of a study's detail pane and of the summary strip from plain
 * values, without widgets or state. A ply counts the moves played from the start: 0 is the
 * starting position and ply n belongs to entry n - 1 of the line's lists. The functions for the
 * move highlight and the navigation check the ply against their own list, so a ply beyond the line
 * is harmless to them.
 */
#include "app/studies/StudyDetailFacts.h"

#include "core/studies/TrainingSession.h"
#include "core/util/CountText.h"
#include "core/util/DateText.h"

#include <algorithm>
#include <cmath>

namespace corvane::studydetail {

using Model = MyStudiesBrowserModel;

// Truncated as a drill's summary shows it: one session reads one figure.
QString percentText(double fraction) {
    return QString::number(TrainingSession::wholePercent(fraction * 100)) + u'%';
}

// A ply navigated to is returned as it is, without clamping. Otherwise a line of 6 moves opens at
// 6 and one of 24 at 10, while no line at all gives 0.
int currentPly(const std::optional<Model::MainLinePreview>& line, std::optional<int> previewPly) {
    if (previewPly)
        return *previewPly;
    const int labels = line ? int(line->labels.size()) : 0;
    return std::min(Model::defaultPreviewPly, labels);
}

std::optional<std::pair<int, int>> lastMoveHighlight(const std::optional<Model::MainLinePreview>& line,
                                                     std::optional<int> previewPly) {
    if (!line)
        return std::nullopt;
    const int ply = currentPly(line, previewPly);
    // Ply 3 reads index 2. The size is tested on the squares themselves, not on the labels.
    if (ply < 1 || line->moveSquares.size() < ply)
        return std::nullopt;
    return line->moveSquares[ply - 1];
}

Navigation navigation(const Model::MainLinePreview& line, int ply) {
    const int labels = int(line.labels.size());
    Navigation nav;
    nav.canGoBack = ply > 0;
    nav.canGoForward = ply < labels;
    // With three labels, ply 3 shows the third one and blocks going forward; ply 0 or 4 falls back
    // to the starting text.
    nav.plyText = ply <= 0 || ply > labels ? QStringLiteral("Départ") : line.labels[ply - 1];
    nav.endTooltip = line.isTruncated ? QStringLiteral("Fin de l'aperçu (la ligne continue au-delà)")
                                      : QStringLiteral("Dernier coup de la ligne principale");
    return nav;
}

Rows rows(const StudyEntry& study, const Model::StudyMetadata& metadata, const Model::DrillSummary& drills,
          const std::optional<QString>& folderPath) {
    // The never() time marks metadata not computed yet; its counts must not be shown as if they
    // were real results.
    const bool placeholder = metadata.computedAt == Model::StudyMetadata::never();
    const QString pending = QStringLiteral("…");
    Rows out;
    out.moves = placeholder ? pending : QString::number(metadata.mainLineCount);
    out.variations = placeholder ? pending : QString::number(metadata.variationCount);
    out.modified = mediumDateText(study.modifiedAt.toLocalTime().date());
    out.folder = folderPath.value_or(QStringLiteral("—"));
    out.drills = QString::number(drills.totalAttempts);
    // Without an attempt there is no rate to speak of, and "0%" would read as failure.
    out.success = drills.totalAttempts < 1 ? QStringLiteral("—") : percentText(drills.successRate);
    return out;
}

QList<SummaryCell> summaryCells(const QList<StudyEntry>& studies, qsizetype folders,
                                const std::function<Model::DrillSummary(const QUuid&)>& drills) {
    qint64 total = 0;
    double rates = 0;
    int drilled = 0;
    for (const StudyEntry& study : studies) {
        const Model::DrillSummary summary = drills(study.id);
        total += summary.totalAttempts;
        // Each drilled study weighs the same however often it was drilled: rates of 1.0 over 2
        // attempts and 0.5 over 100 average to 75%. Undrilled studies would only pull the mean
        // down.
        if (summary.totalAttempts >= 1) {
            rates += summary.successRate;
            ++drilled;
        }
    }
    QList<SummaryCell> cells{{groupedNumber(studies.size()), QStringLiteral("études")},
                             {groupedNumber(folders), QStringLiteral("dossiers")},
                             {groupedNumber(total), QStringLiteral("drills cumulés")}};
    if (total >= 1)
        cells.append({percentText(drilled ? rates / drilled : 0), QStringLiteral("maîtrise moyenne")});
    return cells;
}

} // namespace corvane::studydetail
