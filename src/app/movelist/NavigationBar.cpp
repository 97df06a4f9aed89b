/*
 * Builds a centred row of six tool buttons that step through the game or jump between mistakes,
 * and keeps their icons, tint and enabled state current. A click goes to the session's game view
 * model, or through ReviewLine for the two mistake jumps; the bar stores no position itself. All
 * restyling happens in refresh(), which runs at the end of construction, then on new annotations,
 * changed shortcuts and palette events. The session is held weakly, so the click handlers and
 * refresh() test it before use.
 */
#include "app/movelist/NavigationBar.h"

#include "app/look/AppTooltip.h"
#include "app/look/Palette.h"
#include "app/look/PaletteFill.h"
#include "core/session/GameSession.h"
#include "core/session/ReviewLine.h"

#include <QHBoxLayout>
#include <QPainter>

namespace corvane {

NavigationBar::NavigationBar(GameSession& session, AppTooltips* tooltips, QWidget* parent)
    : QWidget(parent), session_(&session), tooltips_(tooltips),
      start_(new TintedToolButton("corvane.moves.nav.start", this)),
      back_(new TintedToolButton("corvane.moves.nav.back", this)),
      forward_(new TintedToolButton("corvane.moves.nav.forward", this)),
      end_(new TintedToolButton("corvane.moves.nav.end", this)),
      divider_(new PaletteFill(Palette::border, this)),
      previousMistake_(new TintedToolButton("corvane.moves.nav.previousMistake", this)),
      nextMistake_(new TintedToolButton("corvane.moves.nav.nextMistake", this)) {
    setObjectName(QStringLiteral("corvane.moves.navigationBar"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 6, 0, 6);
    // Six buttons and the divider fit the moves column at its least width.
    row->setSpacing(7);
    // This stretch and the equal one at the end share the spare width, which keeps the buttons in
    // the middle.
    row->addStretch(1);
    const std::pair<TintedToolButton*, const char*> labels[] = {{start_, "Position de départ"},
                                                                {back_, "Coup précédent"},
                                                                {forward_, "Coup suivant"},
                                                                {end_, "Dernier coup"}};
    for (auto [button, label] : labels) {
        button->setAccessibleName(QString::fromUtf8(label));
        row->addWidget(button);
    }
    divider_->setFixedSize(1, 16);
    row->addWidget(divider_, 0, Qt::AlignVCenter);
    for (TintedToolButton* button : {start_, back_, forward_, end_, previousMistake_, nextMistake_}) {
        button->setAutoRaise(true);
        // With these sizes the row needs 6 × 32 for the buttons, 1 for the divider and 6 gaps of
        // 7: 235 pixels.
        button->setFixedSize(32, 24);
        button->setIconSize(QSize(13, 13));
    }
    row->addWidget(previousMistake_);
    row->addWidget(nextMistake_);
    row->addStretch(1);

    // session_ is a QPointer and turns null when the session is destroyed; a click after that does
    // nothing.
    connect(start_, &QToolButton::clicked, this, [this] {
        if (session_)
            session_->gameVM().goToStart();
    });
    connect(back_, &QToolButton::clicked, this, [this] {
        if (session_)
            session_->gameVM().goBack();
    });
    connect(forward_, &QToolButton::clicked, this, [this] {
        if (session_)
            session_->gameVM().goForward();
    });
    connect(end_, &QToolButton::clicked, this, [this] {
        if (session_)
            session_->gameVM().goToEnd();
    });
    // The direction is captured by value, so each of the two handlers keeps its own after the loop
    // has moved on.
    for (bool forward : {false, true})
        connect(&mistakeButton(forward), &QToolButton::clicked, this, [this, forward] {
            if (session_)
                ReviewLine::jumpToMistake(*session_, forward);
        });
    // Annotations decide whether the mistake buttons work, and key bindings feed their tooltips,
    // so a change to either needs a refresh.
    connect(&session.analysisVM(), &AnalysisViewModel::annotationsChanged, this, &NavigationBar::refresh);
    if (ShortcutsStore* shortcuts = session.services().shortcuts)
        connect(shortcuts, &ShortcutsStore::bindingsChanged, this, &NavigationBar::refresh);
    refresh();
}

void NavigationBar::refresh() {
    const QColor body = Palette::textPrimary.resolve(this);
    start_->setSymbol(QStringLiteral("backward.end.fill"), body);
    back_->setSymbol(QStringLiteral("chevron.left"), body);
    forward_->setSymbol(QStringLiteral("chevron.right"), body);
    end_->setSymbol(QStringLiteral("forward.end.fill"), body);
    // A missing session counts as not analysed: both mistake buttons are then greyed and disabled,
    // and their tooltips get no shortcuts.
    const bool analysed = session_ && !session_->analysisVM().annotations().isEmpty();
    const ShortcutsStore* shortcuts = session_ ? session_->services().shortcuts.data() : nullptr;
    const QColor tint = (analysed ? Palette::warning : Palette::textDisabled).resolve(this);
    for (bool forward : {false, true}) {
        TintedToolButton& button = mistakeButton(forward);
        button.setSymbol(forward ? QStringLiteral("chevron.right.2") : QStringLiteral("chevron.left.2"),
                         tint);
        button.setEnabled(analysed);
        giveTooltip(tooltips_, &button, ReviewLine::mistakeTooltip(forward, shortcuts));
    }
}

void NavigationBar::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), Palette::surface.resolve(this));
}

void NavigationBar::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    palette_.follow(event, [this] { refresh(); });
}

} // namespace corvane
