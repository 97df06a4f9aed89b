/*
 * Turns the state of the preview lines into a one-line strip and paints it. The static content()
 * picks the texts, using label() for the line's name and place() for its rank. setContent() stores
 * the result and asks for a repaint, and paintEvent() reads nothing but that stored content.
 * Painting therefore needs no access to the lines, the provider or the studies.
 */
#include "app/gamewindow/PreviewStripView.h"

#include "app/board/BoardOverlayAssembly.h"
#include "app/look/Palette.h"
#include "core/session/GhostLineProvider.h"

#include <QPainter>

namespace corvane {

namespace {

using Kind = GhostSource::Kind;

// The gap between the parts of the row, and also the least gap kept between the row and the key
// hint.
constexpr double spacing = 6;
constexpr double padding = 12;

} // namespace

// Answers in three stages: nothing beyond the tint without ghost mode or lines, the eye and the
// hint alone when no line matches the index, and all the texts otherwise. The lineAt() check must
// stay ahead of label() and place(), which index the lines without a check of their own.
PreviewStripView::Content PreviewStripView::content(bool ghostMode, const std::optional<GhostLines>& lines,
                                                    int lineIndex, int stepIndex,
                                                    const GhostLineProvider& provider,
                                                    const QList<StudyEntry>& studies) {
    Content out;
    out.tinted = ghostMode;
    if (!ghostMode || !lines || lines->empty())
        return out;
    out.shown = true;
    if (!BoardOverlayAssembly::lineAt(lines, lineIndex))
        return out;
    out.label = label(*lines, lineIndex, provider, studies);
    out.place = place(*lines, lineIndex);
    // stepIndex counts from 0 and a negative one means no step is shown, so 2 reads "pas 3" and -1
    // leaves the text empty.
    if (stepIndex >= 0)
        out.step = tr("pas ") + QString::number(stepIndex + 1);
    return out;
}

// lineIndex must be a valid index into lines.
QString PreviewStripView::label(const GhostLines& lines, int lineIndex, const GhostLineProvider& provider,
                                const QList<StudyEntry>& studies) {
    const GhostSource& source = lines[std::size_t(lineIndex)].source;
    switch (source.kind()) {
    case Kind::review:
        return tr("Revue");
    case Kind::tree: {
        // A missing choice index counts as 0, and the clamp to 0..25 keeps the letter within A to
        // Z: 1 gives "Suite B", 30 gives "Suite Z".
        const int choice =
            std::clamp(GhostLineProvider::treeChoiceIndex(lineIndex, lines).value_or(0), 0, 25);
        return tr("Suite ") + QChar(u'A' + choice);
    }
    case Kind::engine:
        // Engine lines are numbered from the first of them rather than from the start of the list.
        // With the first engine line at index 1, index 2 gives 2 - 1 + 1, so "Moteur 2".
        return tr("Moteur ") +
               QString::number(lineIndex - BoardOverlayAssembly::firstEngineLine(lines).value_or(0) + 1);
    case Kind::book:
        return tr("Livre");
    case Kind::study:
    case Kind::folder:
    case Kind::collection:
        return provider.zoneTitle(source, true, studies);
    }
    return {};
}

// One pass both counts the lines sharing the zone and notes the count reached at lineIndex. With
// zones a, b, a, a and index 2, the matches are 0, 2 and 3, which gives "(2/3)".
QString PreviewStripView::place(const GhostLines& lines, int lineIndex) {
    const QString zone = lines[std::size_t(lineIndex)].zoneKey();
    int count = 0;
    int position = 1;
    for (int i = 0; i < int(lines.size()); ++i) {
        if (lines[std::size_t(i)].zoneKey() != zone)
            continue;
        ++count;
        if (i == lineIndex)
            position = count;
    }
    return QStringLiteral("(%1/%2)").arg(position).arg(count);
}

QString PreviewStripView::keyHint() {
    return tr("Tab : zone · ↓ : ligne · Maj+→");
}

PreviewStripView::PreviewStripView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("corvane.game.previewStrip"));
    setFixedHeight(rowHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void PreviewStripView::setContent(const Content& content) {
    // Equal content costs neither a repaint nor a new accessible name.
    if (content == content_)
        return;
    content_ = content;
    // The joined texts may include empty ones; simplified() removes the spaces they leave behind.
    setAccessibleName(
        QStringList{content.label, content.place, content.step}.join(QLatin1Char(' ')).simplified());
    update();
}

QSize PreviewStripView::sizeHint() const {
    return {200, rowHeight};
}

// A zero minimum width lets the strip shrink with its parent; paintEvent() copes by dropping the
// hint and clipping the row.
QSize PreviewStripView::minimumSizeHint() const {
    return {0, rowHeight};
}

void PreviewStripView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (content_.tinted)
        painter.fillRect(rect(), withAlpha(Palette::accent.resolve(this), 0.06));
    if (!content_.shown)
        return;
    const QColor accent = Palette::accent.resolve(this);
    const QColor faint = Palette::textDisabled.resolve(this);
    const QColor muted = Palette::strokeMuted.resolve(this);
    const QColor secondary = Palette::textSecondary.resolve(this);
    std::vector<PaintedPart> parts{
        symbolPart(QStringLiteral("eye.fill"), systemFont(9, QFont::Normal), accent),
        textPart(tr("Aperçu"), systemFont(10, QFont::DemiBold), accent)};
    if (!content_.label.isEmpty()) {
        parts.push_back(textPart(QStringLiteral("·"), systemFont(10, QFont::Normal), faint));
        parts.push_back(textPart(content_.label, systemFont(10, QFont::Medium), secondary));
        parts.push_back(textPart(content_.place, systemFont(10, QFont::Normal, true), muted));
        if (!content_.step.isEmpty()) {
            parts.push_back(textPart(QStringLiteral("·"), systemFont(10, QFont::Normal), faint));
            parts.push_back(textPart(content_.step, systemFont(10, QFont::Normal, true), secondary));
        }
    }
    PaintedItem row = rowItem(std::move(parts), spacing);
    PaintedItem hint = rowItem({textPart(keyHint(), systemFont(9, QFont::Normal, true), faint)}, 0);
    // Both items must be placed before their rectangles are compared below, since that comparison
    // decides whether the hint is drawn.
    row.moveTo({padding, (height() - row.rect.height()) / 2});
    hint.moveTo({width() - padding - hint.rect.width(), (height() - hint.rect.height()) / 2});
    painter.setRenderHint(QPainter::Antialiasing);
    // The hint gives way to the line's name when the row is narrow.
    if (hint.rect.left() >= row.rect.right() + spacing)
        hint.paint(painter);
    painter.save();
    // A row too long for the strip is cut at the right padding instead of running to the edge.
    painter.setClipRect(QRectF(0, 0, width() - padding, height()));
    row.paint(painter);
    painter.restore();
}

} // namespace corvane
