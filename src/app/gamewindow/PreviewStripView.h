#pragma once

#include "app/widgets/PaintedItem.h"
#include "core/session/GhostLine.h"
#include "core/studies/StudyEntry.h"

#include <QList>
#include <QWidget>

#include <optional>

namespace corvane {

struct GhostLineProvider;

// The one-line strip under the board in analysis mode: which preview line the
// board shows, its place in its zone, the step reached, and the keys that move
// through the lines. It keeps its height when empty so the board never jumps.
class PreviewStripView : public QWidget {
    Q_OBJECT
  public:
    static constexpr int rowHeight = 20;

    // What the strip says; every text is empty when it says nothing.
    struct Content {
        bool tinted = false;
        // The eye, "Aperçu" and the key hint.
        bool shown = false;
        QString label;
        QString place;
        QString step;
        friend bool operator==(const Content&, const Content&) = default;
    };

    // `lines` are the combined preview lines; the provider and the studies
    // name the study-like sources.
    static Content content(bool ghostMode, const std::optional<GhostLines>& lines, int lineIndex,
                           int stepIndex, const GhostLineProvider& provider,
                           const QList<StudyEntry>& studies);
    // "Revue", "Suite B", "Moteur 2", "Livre" or the zone's title.
    static QString label(const GhostLines& lines, int lineIndex, const GhostLineProvider& provider,
                         const QList<StudyEntry>& studies);
    // "(2/3)": the line's rank among the lines of its zone.
    static QString place(const GhostLines& lines, int lineIndex);
    static QString keyHint();

    explicit PreviewStripView(QWidget* parent = nullptr);

    const Content& shownContent() const { return content_; }
    void setContent(const Content& content);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    Content content_;
};

} // namespace corvane
