/*
 * Builds a panel with a fixed header over a text body and redraws both from one inputs value. A
 * click on the header button changes nothing here: it passes the flipped flag to the callback, and
 * the panel folds only when the owner hands the new flag back through setInputs. New inputs run
 * rebuild, which sets texts and visibility and ends in applyColors, while a palette change runs
 * applyColors alone. The source, collection and study folder are read from the settings at each
 * call and not cached.
 */
#include "app/inspector/PositionExplorerView.h"

#include "app/look/AppTooltip.h"
#include "app/look/NotationEnvironment.h"
#include "app/look/Palette.h"
#include "app/look/PaletteFill.h"
#include "app/look/SymbolIcons.h"
#include "app/look/TextColor.h"
#include "app/look/Typography.h"
#include "core/settings/Settings.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace corvane {

PositionExplorerView::PositionExplorerView(Settings& settings, AppTooltips* tooltips, QWidget* parent)
    : QWidget(parent), settings_(settings), tooltips_(tooltips) {
    setObjectName(QStringLiteral("corvane.explorer"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    header_ = new PaletteFill(Palette::backgroundDeep, this);
    header_->setFixedHeight(headerHeight);
    auto* header = new QHBoxLayout(header_);
    header->setContentsMargins(12, 0, 8, 0);
    header->setSpacing(6);
    icon_ = new QLabel(header_);
    header->addWidget(icon_, 0, Qt::AlignVCenter);
    title_ = new QLabel(QStringLiteral("EXPLORATEUR"), header_);
    title_->setFont(Typography::panelTitle());
    header->addWidget(title_, 0, Qt::AlignVCenter);
    header->addStretch(1);
    collapse_ = new QToolButton(header_);
    collapse_->setObjectName(QStringLiteral("corvane.explorer.collapse"));
    collapse_->setAutoRaise(true);
    collapse_->setFocusPolicy(Qt::NoFocus);
    collapse_->setMinimumSize(24, 24);
    collapse_->setIconSize(QSize(11, 11));
    // Sends the opposite of the state now shown and leaves inputs_ alone, so the owner keeps the
    // only true copy of the flag. With no callback set, a click has no effect.
    connect(collapse_, &QToolButton::clicked, this, [this] {
        if (onCollapsedChange_)
            onCollapsedChange_(!inputs_.collapsed);
    });
    header->addWidget(collapse_, 0, Qt::AlignVCenter);
    layout->addWidget(header_);

    body_ = new QWidget(this);
    auto* body = new QVBoxLayout(body_);
    body->setContentsMargins(12, 10, 12, 10);
    summary_ = new QLabel(body_);
    summary_->setObjectName(QStringLiteral("corvane.explorer.summary"));
    summary_->setTextFormat(Qt::PlainText);
    summary_->setWordWrap(true);
    summary_->setFont(Typography::regular11());
    body->addWidget(summary_);
    body->addStretch(1);
    // The stretch gives the body all the height the header leaves; once the body is hidden, the
    // layout counts only the header.
    layout->addWidget(body_, 1);
    // Fills the panel from the default inputs, so it is complete before the first setInputs. This
    // call counts too: rebuildCount() is already 1 after construction.
    rebuild();
}

// A stored string that sourceFromRaw does not know ends up as library, so callers always get a
// usable source.
PositionExplorerView::ExplorerSource PositionExplorerView::source() const {
    return sourceFromRaw(settings_.string(QLatin1String(sourceKey), QStringLiteral("library")))
        .value_or(ExplorerSource::library);
}

// The match is exact and case-sensitive: "Library" gives nullopt. These strings are the stored
// form, so renaming one would turn choices already saved under it into the fallback.
std::optional<PositionExplorerView::ExplorerSource> PositionExplorerView::sourceFromRaw(const QString& raw) {
    if (raw == QLatin1String("library"))
        return ExplorerSource::library;
    if (raw == QLatin1String("studies"))
        return ExplorerSource::studies;
    if (raw == QLatin1String("lichessMasters"))
        return ExplorerSource::lichessMasters;
    if (raw == QLatin1String("lichessAllPlayers"))
        return ExplorerSource::lichessAllPlayers;
    return std::nullopt;
}

QString PositionExplorerView::collectionID() const {
    return settings_.string(QLatin1String(collectionIDKey));
}

QString PositionExplorerView::studyFolderID() const {
    return settings_.string(QLatin1String(studyFolderIDKey));
}

bool PositionExplorerView::isMeasurementOnly() const {
    // The qualifier is needed: inside the class the bare name finds this member, which takes no
    // argument, and hides the free function.
    return corvane::isMeasurementOnly(this);
}

QString PositionExplorerView::summaryText(const std::optional<OpeningStats>& stats) {
    // Also keeps a zero total away from the division below.
    if (!stats || stats->totalGames <= 0)
        return QStringLiteral("Aucune statistique pour cette position");
    // Each share is rounded on its own, so the three need not add up to 100: one win each and one
    // draw in 3 games show 33, 33 and 33.
    const auto percent = [total = double(stats->totalGames)](std::int64_t count) {
        return QString::number(std::lround(100.0 * double(count) / total)) + QStringLiteral(" %");
    };
    return QString::number(stats->totalGames) +
           (stats->totalGames == 1 ? QStringLiteral(" partie") : QStringLiteral(" parties")) +
           QStringLiteral(" · Blancs ") + percent(stats->whiteWins) + QStringLiteral(" · Nulles ") +
           percent(stats->draws) + QStringLiteral(" · Noirs ") + percent(stats->blackWins);
}

void PositionExplorerView::setInputs(PositionExplorerInputs inputs) {
    if (inputs == inputs_)
        return;
    inputs_ = std::move(inputs);
    rebuild();
}

void PositionExplorerView::rebuild() {
    ++rebuildCount_;
    const QString tip = inputs_.collapsed ? QStringLiteral("Afficher l'explorateur")
                                          : QStringLiteral("Masquer l'explorateur");
    // The button carries only an icon, so without the tooltip helper its text still reaches
    // assistive tools as the accessible name.
    if (tooltips_)
        tooltips_->give(collapse_, tip);
    else
        collapse_->setAccessibleName(tip);
    summary_->setText(summaryText(inputs_.openingStats));
    body_->setVisible(!inputs_.collapsed);
    applyColors();
}

// The pixmaps are made with the colour and pixel ratio of this moment, so they have to be made
// again when the palette changes. The chevron also depends on the collapsed flag, which is why
// rebuild ends here.
void PositionExplorerView::applyColors() {
    const QColor label = Palette::textTertiary.resolve(this);
    icon_->setPixmap(SymbolIcons::pixmap(QStringLiteral("books.vertical"), 11, label, devicePixelRatioF()));
    setTextColor(title_, label);
    const QString symbol = inputs_.collapsed ? QStringLiteral("chevron.up") : QStringLiteral("chevron.down");
    collapse_->setIcon(QIcon(SymbolIcons::pixmap(symbol, 11, label, devicePixelRatioF())));
    // Keeps the symbol's name readable on the button, since a QIcon built from a pixmap cannot
    // tell which symbol it shows.
    collapse_->setProperty("symbolName", symbol);
    setTextColor(summary_, Palette::textSecondary.resolve(this));
}

void PositionExplorerView::changeEvent(QEvent* event) {
    // Texts and visibility do not depend on the palette, so a full rebuild is not needed and
    // rebuildCount_ stays as it is.
    paletteFollower_.follow(event, [this] { applyColors(); });
    QWidget::changeEvent(event);
}

} // namespace corvane
