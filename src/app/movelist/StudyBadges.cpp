/*
 * Turns study verdicts into painted items: a warning mark for a move that costs points, a badge
 * that sums up a finished line, and an evaluation pill in a slot of constant width. Each builder
 * picks its colour, lets rowItem lay out the parts, then adds a tooltip to the result; the badge
 * and the pill also set fill, radius and opacity. Badge and pill take outcome words and colours
 * from the same two functions, so they agree on them. No state is kept, so an item has to be built
 * again when the scheme or text scale changes.
 */
#include "app/movelist/StudyBadges.h"

#include "app/look/Palette.h"
#include "core/analysis/EvalFormat.h"

#include <QCoreApplication>
#include <QStringList>

#include <cmath>

namespace corvane {

namespace {

QString tr(const char* text) {
    return QCoreApplication::translate("Corvane", text);
}

QString sideWord(chess::Color color) {
    return color == chess::Color::white ? tr("Blancs") : tr("Noirs");
}

constexpr double staleOpacity = 0.45;

} // namespace

QString studyLineOutcomeLabel(StudyLineOutcome outcome) {
    switch (outcome) {
    case StudyLineOutcome::winning:
        return tr("gagnant");
    case StudyLineOutcome::better:
        return tr("mieux");
    case StudyLineOutcome::equal:
        return tr("égal");
    case StudyLineOutcome::worse:
        return tr("moins bien");
    case StudyLineOutcome::losing:
        return tr("perdant");
    }
    // Reached only by a value outside the enumerators; without a default case the compiler can
    // warn when a new outcome has no word.
    return {};
}

QColor studyLineOutcomeColor(StudyLineOutcome outcome, ColorScheme scheme) {
    switch (outcome) {
    case StudyLineOutcome::winning:
        return Palette::success.resolve(scheme);
    case StudyLineOutcome::better:
        // The same hue as a winning line, set apart only by its alpha.
        return withAlpha(Palette::success.resolve(scheme), 0.75);
    case StudyLineOutcome::equal:
        return Palette::textTertiary.resolve(scheme);
    case StudyLineOutcome::worse:
        return Palette::warning.resolve(scheme);
    case StudyLineOutcome::losing:
        return Palette::danger.resolve(scheme);
    }
    return {};
}

namespace StudyBadges {

QString evaluationText(const EvalPOV& eval) {
    return EvalFormat::text(eval).value_or(QStringLiteral("—"));
}

QString lossInWords(double loss) {
    // Halves move away from zero, so 2.5 gives "3". Callers compare the unrounded loss with
    // lossThreshold: 14.6 reads "15" but does not count as costly.
    return QString::number(static_cast<long long>(std::round(loss)));
}

// Gives a mark for whatever loss the verdict holds, even 0; choosing which moves deserve one is
// left to the caller.
PaintedItem moveLossMark(const StudyMoveVerdict& verdict, double textScale, ColorScheme scheme) {
    const bool costly = verdict.loss >= lossThreshold;
    const QColor color = costly ? Palette::danger.resolve(scheme) : Palette::warning.resolve(scheme);
    const QString symbol =
        costly ? QStringLiteral("exclamationmark.triangle.fill") : QStringLiteral("exclamationmark.circle");
    PaintedItem item = rowItem({symbolPart(symbol, systemFont(8 * textScale, QFont::DemiBold), color)}, 0);
    item.tooltip = tr("Ce coup de votre camp perd %1 points d'espérance").arg(lossInWords(verdict.loss));
    return item;
}

PaintedItem lineBadge(const StudyLineVerdict& verdict, chess::Color studyColor, bool isStale,
                      double textScale, ColorScheme scheme) {
    const QColor color = studyLineOutcomeColor(verdict.outcome, scheme);
    // Judges the worst single move of the studied side, not the end of the line: a line that ends
    // as winning can still carry the red triangle.
    const bool costly = verdict.worstOwnLoss >= lossThreshold;
    std::vector<PaintedPart> parts;
    if (costly)
        parts.push_back(symbolPart(QStringLiteral("exclamationmark.triangle.fill"),
                                   systemFont(8 * textScale, QFont::Bold), Palette::danger.resolve(scheme)));
    const QString evalText = evaluationText(verdict.finalEval);
    parts.push_back(textPart(evalText, systemFont(10 * textScale, QFont::DemiBold, true), color));
    PaintedItem item = rowItem(std::move(parts), 3, 5, 1);
    item.fill = withAlpha(color, 0.12);
    item.stroke = withAlpha(color, 0.35);
    item.strokeWidth = 0.5;
    // Read after rowItem has sized the item; half the height turns the short sides into half
    // circles.
    item.radius = item.rect.height() / 2;
    item.opacity = isStale ? staleOpacity : 1.0;
    QStringList lines{tr("Fin de ligne : %1 pour les %2 (%3)")
                          .arg(evalText, sideWord(studyColor), studyLineOutcomeLabel(verdict.outcome))};
    if (costly)
        lines << tr("Un coup de votre camp y perd %1 points — cette ligne montre ce qu'il ne faut PAS jouer.")
                     .arg(lossInWords(verdict.worstOwnLoss));
    if (isStale)
        lines << tr("L'arbre a changé depuis l'analyse.");
    item.tooltip = lines.join(QLatin1Char('\n'));
    return item;
}

PaintedItem evalPill(const EvalPOV& eval, StudyLineOutcome outcome, chess::Color studyColor, bool isComplete,
                     bool isStale, double textScale, ColorScheme scheme) {
    const QColor color = studyLineOutcomeColor(outcome, scheme);
    const QString evalText = evaluationText(eval);
    PaintedItem text =
        rowItem({textPart(evalText, systemFont(10 * textScale, QFont::Bold, true), color)}, 0, 4, 1);
    // The fill covers the padded text only, set against the slot's right edge;
    // the slot keeps its width at any scale.
    constexpr double slot = 46;
    // A copy, because the narrower rect of `text` is still needed below to measure the shift and
    // place the fill.
    PaintedItem item = text;
    item.rect = QRectF(0, 0, slot, text.rect.height());
    // With text 30 wide, the shift is 46 - 30 = 16, so the parts and the filled shape both move 16
    // to the right. Text wider than the slot gives a negative shift and sticks out on the left.
    const double shift = item.rect.width() - text.rect.width();
    for (PaintedPart& p : item.parts)
        p.rect.translate(shift, 0);
    item.shapeRect = text.rect.translated(shift, 0);
    item.fill = withAlpha(color, 0.14);
    item.radius = 3;
    item.opacity = isStale ? staleOpacity : 1.0;
    // An incomplete line leaves out the outcome word, as play goes on past this position, though
    // the colour still follows the outcome.
    item.tooltip = isComplete ? tr("Fin de ligne : %1 pour les %2 (%3)")
                                    .arg(evalText, sideWord(studyColor), studyLineOutcomeLabel(outcome))
                              : tr("Position atteinte : %1 pour les %2 — la suite continue au-delà")
                                    .arg(evalText, sideWord(studyColor));
    return item;
}

} // namespace StudyBadges

} // namespace corvane
