/*
 * Builds a row of four buttons for the move list: text size, variation mode, comment mode and the
 * analysis column. The first three write to Settings and the last one to the session; no handler
 * touches the buttons itself. The change comes back through Settings::changed or
 * analysisColumnVisibleChanged, and refresh then sets symbols, colours, tooltips and the badge
 * from the stored state. A change made elsewhere therefore shows here by the same path.
 */
#include "app/inspector/NotationToolbar.h"

#include "app/inspector/AnalysisInspectorView.h"
#include "app/look/AppTooltip.h"
#include "app/look/Palette.h"
#include "app/look/TextColor.h"
#include "app/look/Typography.h"
#include "app/movelist/MoveListScrollView.h"
#include "core/model/CommentDisplayMode.h"
#include "core/model/MoveListRowModel.h"
#include "core/session/GameSession.h"
#include "core/settings/Settings.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>

#include <cmath>

namespace corvane {

namespace {

// The keys come from the types that define them, so the toolbar reads and writes the same entries
// as the other users of those constants.
const QString variationKey = QString::fromLatin1(VariationDisplayModeInfo::defaultsKey);
const QString commentKey = QString::fromLatin1(CommentDisplayMode::storageKey);
const QString scaleKey = QString::fromLatin1(AnalysisInspectorView::movesTextScaleKey);

} // namespace

NotationToolbar::NotationToolbar(GameSession& session, Settings& settings, AppTooltips* tooltips,
                                 QWidget* parent)
    : QWidget(parent), session_(&session), settings_(settings), tooltips_(tooltips),
      textSize_(new TintedToolButton("corvane.moves.textSize", this)),
      variation_(new TintedToolButton("corvane.moves.variationMode", this)),
      comment_(new TintedToolButton("corvane.moves.commentMode", this)),
      analysis_(new TintedToolButton("corvane.moves.analysisToggle", this)) {
    setObjectName(QStringLiteral("corvane.moves.toolbar"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    for (TintedToolButton* button : {textSize_, variation_, comment_, analysis_}) {
        button->setIconSize(QSize(13, 13));
        button->setAutoRaise(true);
        // refresh computes the badge's place from this minimum size and the icon size, so changing
        // either one moves the badge.
        button->setMinimumSize(24, 24);
        row->addWidget(button);
    }

    textSize_->setPopupMode(QToolButton::InstantPopup);
    textSize_->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0px; }"));
    auto* menu = new QMenu(textSize_);
    menu->setObjectName(QStringLiteral("corvane.moves.textSizeMenu"));
    // The items are made anew at each opening, so the checkmark follows the scale stored at that
    // moment. Without the clear, every opening would add the presets once more.
    connect(menu, &QMenu::aboutToShow, this, [this, menu] {
        menu->clear();
        renderToolbarMenu(*menu, textSizeMenuItems());
    });
    textSize_->setMenu(menu);
    giveTooltip(tooltips_, textSize_, QStringLiteral("Taille du texte des coups et des lignes"));

    // The "1" of the main-lines-only mode, over the symbol's top-trailing corner.
    principalBadge_ = new QLabel(QStringLiteral("1"), variation_);
    principalBadge_->setObjectName(QStringLiteral("corvane.moves.principalBadge"));
    QFont badgeFont = Typography::sized(7, QFont::Bold);
    principalBadge_->setFont(badgeFont);
    // The label lies on top of the button and would otherwise take the clicks meant for it.
    principalBadge_->setAttribute(Qt::WA_TransparentForMouseEvents);
    // No layout manages the badge, so it has to take its size here; refresh uses its width to
    // place it.
    principalBadge_->adjustSize();

    connect(variation_, &QToolButton::clicked, this, &NotationToolbar::cycleVariationMode);
    connect(comment_, &QToolButton::clicked, this, &NotationToolbar::cycleCommentMode);
    connect(analysis_, &QToolButton::clicked, this, &NotationToolbar::toggleAnalysisColumn);
    // Other settings have no effect on these buttons, so their changes are passed over.
    connect(&settings_, &Settings::changed, this, [this](const QString& key) {
        if (key == variationKey || key == commentKey || key == scaleKey)
            refresh();
    });
    connect(&session, &GameSession::analysisColumnVisibleChanged, this, &NotationToolbar::refresh);
    // Gives the buttons their first symbols and tooltips; it has to come after the badge is
    // created, since refresh uses it.
    refresh();
}

double NotationToolbar::storedScale() const {
    return settings_.number(scaleKey, 1.0);
}

QString NotationToolbar::storedVariationMode() const {
    return settings_.string(variationKey, QStringLiteral("all"));
}

QString NotationToolbar::storedCommentMode() const {
    return settings_.string(commentKey, QStringLiteral("compact"));
}

// Ticks the preset within 0.01 of the stored scale, because doubles are not compared for equality:
// 1.005 still ticks a preset of 1.0, while 1.05 does not. A stored scale near no preset leaves the
// menu without a tick. Each action keeps its own copy of the scale, as it runs long after the loop
// has ended.
ToolbarMenuItems NotationToolbar::textSizeMenuItems() const {
    ToolbarMenuItems items;
    const double stored = storedScale();
    for (const TextScalePreset& preset : textScalePresets) {
        const double scale = preset.scale;
        items.push_back(
            ToolbarMenuItem::item(QString::fromUtf8(preset.label),
                                  std::abs(scale - stored) < 0.01 ? QStringLiteral("checkmark") : QString(),
                                  [settings = &settings_, scale] { settings->setValue(scaleKey, scale); }));
    }
    return items;
}

// The modes all and principal share one symbol; the badge placed in refresh tells them apart.
QString NotationToolbar::variationIcon(const QString& raw) {
    return MoveListScrollView::variationMode(raw) == VariationDisplayMode::none
               ? QStringLiteral("arrow.down")
               : QStringLiteral("arrow.triangle.branch");
}

// Each text also names the mode the next click brings, so it has to stay in step with
// nextVariationMode.
QString NotationToolbar::variationTooltip(const QString& raw) {
    switch (MoveListScrollView::variationMode(raw)) {
    case VariationDisplayMode::principal:
        return QStringLiteral("Variantes : principales seules (cliquer : aucune)");
    case VariationDisplayMode::none:
        return QStringLiteral("Variantes : masquées (cliquer : toutes)");
    case VariationDisplayMode::all:
        break;
    }
    return QStringLiteral("Variantes : toutes (cliquer : principales seules)");
}

// Goes round from all to principal to none and back to all.
QString NotationToolbar::nextVariationMode(const QString& raw) {
    switch (MoveListScrollView::variationMode(raw)) {
    case VariationDisplayMode::all:
        return VariationDisplayModeInfo::rawValue(VariationDisplayMode::principal);
    case VariationDisplayMode::principal:
        return VariationDisplayModeInfo::rawValue(VariationDisplayMode::none);
    case VariationDisplayMode::none:
        break;
    }
    return VariationDisplayModeInfo::rawValue(VariationDisplayMode::all);
}

QString NotationToolbar::commentIcon(const QString& raw) {
    switch (MoveListScrollView::commentMode(raw).value()) {
    case CommentDisplayMode::hidden:
        return QStringLiteral("text.bubble");
    case CommentDisplayMode::article:
        return QStringLiteral("text.alignleft");
    case CommentDisplayMode::compact:
        break;
    }
    return QStringLiteral("text.bubble.fill");
}

// The mode announced for the next click is written out here, while the order itself comes from
// CommentDisplayMode::next(); a change there needs new texts here.
QString NotationToolbar::commentTooltip(const QString& raw) {
    switch (MoveListScrollView::commentMode(raw).value()) {
    case CommentDisplayMode::hidden:
        return QStringLiteral("Commentaires : masqués (cliquer : extraits)");
    case CommentDisplayMode::article:
        return QStringLiteral("Commentaires : texte entier, en paragraphes (cliquer : masquer)");
    case CommentDisplayMode::compact:
        break;
    }
    return QStringLiteral(
        "Commentaires : extraits de deux lignes, variantes comprises (cliquer : texte entier)");
}

QString NotationToolbar::nextCommentMode(const QString& raw) {
    return MoveListScrollView::commentMode(raw).next().rawValue();
}

// Starts from the stored value and not from one kept in the widget, so a mode set elsewhere is the
// one that gets advanced.
void NotationToolbar::cycleVariationMode() {
    settings_.setValue(variationKey, nextVariationMode(storedVariationMode()));
}

void NotationToolbar::cycleCommentMode() {
    settings_.setValue(commentKey, nextCommentMode(storedCommentMode()));
}

void NotationToolbar::toggleAnalysisColumn() {
    // The inspector runs the column's own 0.2 s transition on the change.
    if (session_)
        session_->setAnalysisColumnVisible(!session_->analysisColumnVisible());
}

void NotationToolbar::refresh() {
    const QColor accent = Palette::accent.resolve(this);
    const QColor secondary = Palette::textTertiary.resolve(this);
    // The accent marks text larger than normal; at 1.0 or below the symbol stays in the secondary
    // colour. The margin of 0.01 keeps a rounding error from lighting it up.
    textSize_->setSymbol(QStringLiteral("textformat.size"), storedScale() > 1.01 ? accent : secondary);

    const QString variation = storedVariationMode();
    const VariationDisplayMode mode = MoveListScrollView::variationMode(variation);
    variation_->setSymbol(variationIcon(variation), mode == VariationDisplayMode::none ? secondary : accent);
    giveTooltip(tooltips_, variation_, variationTooltip(variation));
    principalBadge_->setVisible(mode == VariationDisplayMode::principal);
    setTextColor(principalBadge_, accent);
    // 6 right and 4 up from the symbol's top-trailing corner.
    const QSize icon = variation_->iconSize();
    // With a 24 pixel button and a 13 pixel icon, the icon's corner is at x = (24 + 13) / 2 = 18
    // and y = (24 - 13) / 2 = 5 in whole numbers. The badge then ends at x = 24, the button's
    // minimum width, and starts at y = 1; the max keeps it from going above the button.
    const QPoint iconTopRight((variation_->minimumWidth() + icon.width()) / 2,
                              (variation_->minimumHeight() - icon.height()) / 2);
    principalBadge_->move(iconTopRight.x() + 6 - principalBadge_->width(), std::max(0, iconTopRight.y() - 4));

    const QString comments = storedCommentMode();
    comment_->setSymbol(commentIcon(comments),
                        MoveListScrollView::commentMode(comments) == CommentDisplayMode::hidden ? secondary
                                                                                                : accent);
    giveTooltip(tooltips_, comment_, commentTooltip(comments));

    // Without a session the column counts as hidden, and the button offers to show it.
    const bool shown = session_ && session_->analysisColumnVisible();
    analysis_->setSymbol(shown ? QStringLiteral("rectangle.righthalf.inset.filled")
                               : QStringLiteral("rectangle.righthalf.inset.filled.arrow.right"),
                         secondary);
    giveTooltip(tooltips_, analysis_,
                shown ? QStringLiteral("Masquer l'analyse") : QStringLiteral("Afficher l'analyse"));
}

void NotationToolbar::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The symbols are tinted with colours resolved in refresh, so a change of palette has to run
    // it again.
    palette_.follow(event, [this] { refresh(); });
}

} // namespace corvane
