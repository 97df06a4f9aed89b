/*
 * Builds the dashboard's header and first spinner once, then puts a fresh body under them each
 * time the model announces a report. Choices travel one way: the scope picker and the account menu
 * call the model's setters and leave their own look alone. The model's signals then lead back to
 * updateHeader and showReport, which read the state again from the model. Showing and hiding the
 * view tells the model when its figures are wanted. The model and the settings are held by
 * reference, so both must outlive the view.
 */
#include "app/statistics/DashboardView.h"

#include "app/hub/SettingsTabs.h"
#include "app/look/AppTooltip.h"
#include "app/look/BusyIndicator.h"
#include "app/look/MenuToolButton.h"
#include "app/look/Palette.h"
#include "app/look/SegmentedPicker.h"
#include "app/look/SymbolIcons.h"
#include "app/statistics/ActivityAndDistribution.h"
#include "app/statistics/DashboardCards.h"
#include "app/statistics/DashboardHeader.h"
#include "app/statistics/DashboardLook.h"
#include "app/statistics/DashboardModel.h"
#include "app/statistics/EloTable.h"
#include "app/statistics/FamiliesSection.h"
#include "app/statistics/HighlightsRow.h"
#include "app/statistics/RatingChart.h"
#include "app/statistics/TimelineChart.h"

#include <QDate>
#include <QHBoxLayout>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace corvane {

namespace {

// The both-sides note's ground: the caution colour, faint, with a fine outline.
class CautionFrame : public QWidget {
  public:
    using QWidget::QWidget;

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor fill = Palette::warning.resolve(this);
        // Copied before either alpha is set, so ground and outline share one colour but keep
        // separate strengths, 0.10 and 0.25.
        QColor stroke = fill;
        fill.setAlphaF(0.10f);
        stroke.setAlphaF(0.25f);
        QPainterPath shape;
        // A stroke is centred on its path: the 0.5 pen reaches 0.25 to each side, so an inset of
        // 0.25 keeps the whole outline inside the widget.
        shape.addRoundedRect(QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25), 8, 8);
        painter.fillPath(shape, fill);
        painter.setPen(QPen(stroke, 0.5));
        painter.drawPath(shape);
    }
};

} // namespace

// Only the frame is built here; the body waits for showReport. The order matters: the widgets come
// first, then the connections, then a first reading of the model.
DashboardView::DashboardView(DashboardModel& model, Settings& settings, AppTooltips* tooltips,
                             DashboardActions actions, QWidget* parent)
    : QScrollArea(parent), model_(model), settings_(settings), tooltips_(tooltips),
      actions_(std::move(actions)) {
    setObjectName(QStringLiteral("corvane.statistics.dashboard"));
    // The content follows the viewport's width, which the stretches and wrapping labels below rely
    // on; otherwise it would keep its own size.
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    column_ = new QVBoxLayout(content);
    column_->setContentsMargins(20, 20, 20, 20);
    column_->setSpacing(18);

    auto* header = new QHBoxLayout;
    header->setSpacing(10);
    // The order is a contract: index 0 is "all" and index 1 is "me", for the picker's titles, the
    // object names, the picked handler and scopeButton alike.
    const std::pair<const char*, const char*> segments[] = {{"Toute la bibliothèque", "all"},
                                                            {"Mes parties uniquement", "me"}};
    scopePicker_ =
        new SegmentedPicker({QString::fromUtf8(segments[0].first), QString::fromUtf8(segments[1].first)},
                            nullptr, SegmentedPicker::Widths::even);
    auto* picker = scopePicker_;
    picker->setObjectName(QStringLiteral("corvane.statistics.scope"));
    picker->setFixedWidth(320);
    // Tab reaches the segments, while a click leaves the keyboard focus where it was.
    picker->setSegmentFocusPolicy(Qt::TabFocus);
    for (int i = 0; i < 2; ++i)
        picker->segment(i)->setObjectName(QStringLiteral("corvane.statistics.scope.") +
                                          QLatin1String(segments[i].second));
    // The handler outlives the constructor, so it captures the array by copy; the pointers in it
    // stay valid because string literals live as long as the program.
    connect(picker, &SegmentedPicker::picked, this,
            [this, segments](int index) { model_.setScopeRaw(QLatin1String(segments[index].second)); });
    header->addWidget(picker, 0, Qt::AlignVCenter);

    accountMenu_ = new MenuToolButton;
    accountMenu_->setObjectName(QStringLiteral("corvane.statistics.accountMenu"));
    accountMenu_->setAutoRaise(true);
    accountMenu_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    accountMenu_->setPopupMode(QToolButton::InstantPopup);
    accountMenu_->setFont(dashboardFont(11, QFont::Medium));
    accountMenu_->setIcon(SymbolIcons::icon(QStringLiteral("person.crop.circle")));
    accountMenu_->setIconSize(QSize(13, 13));
    // One menu serves the button throughout: rebuildAccountMenu fetches it through menu() and
    // refills it, so it has to be set before the first updateHeader.
    accountMenu_->setMenu(new QMenu(accountMenu_));
    giveTooltip(tooltips_, accountMenu_,
                QStringLiteral("Filtrer les statistiques sur un seul de vos comptes"));
    header->addWidget(accountMenu_, 0, Qt::AlignVCenter);

    headerIndicator_ = new BusyIndicator(12);
    headerIndicator_->setObjectName(QStringLiteral("corvane.statistics.recomputing"));
    header->addSpacing(6);
    header->addWidget(headerIndicator_, 0, Qt::AlignVCenter);
    header->addStretch(1);
    counts_ = new ToneLabel(QString(), dashboardFont(11, QFont::Normal, true), Palette::textTertiary);
    counts_->setObjectName(QStringLiteral("corvane.statistics.counts"));
    header->addWidget(counts_, 0, Qt::AlignVCenter);
    // The header's widgets have had no parent so far; joining the column, whose layout belongs to
    // content, gives them one.
    column_->addLayout(header);

    progress_ = new QWidget;
    progress_->setObjectName(QStringLiteral("corvane.statistics.progress"));
    progress_->setMinimumHeight(200);
    auto* progressLayout = new QVBoxLayout(progress_);
    progressLayout->addWidget(new BusyIndicator(24), 0, Qt::AlignCenter);
    column_->addWidget(progress_, 1);
    // This spacer stays last in the column, and showReport inserts the body ahead of it.
    column_->addStretch(0);
    setWidget(content);
    // The screen's ground shows through.
    viewport()->setAutoFillBackground(false);

    // Each of these three signals can change several parts of the header, so they share one full
    // update instead of separate ones. A new report needs no fourth, since showReport updates the
    // header itself.
    connect(&model_, &DashboardModel::filtersChanged, this, &DashboardView::updateHeader);
    connect(&model_, &DashboardModel::usernamesChanged, this, &DashboardView::updateHeader);
    connect(&model_, &DashboardModel::isRecomputingChanged, this, &DashboardView::updateHeader);
    connect(&model_, &DashboardModel::reportChanged, this, &DashboardView::showReport);
    // Signals sent before the connections are not repeated, so the present state is read by hand,
    // and a report the model already holds appears at once. This must follow the layout work:
    // setVisible(true) on a widget without a parent would open it as a window of its own.
    updateHeader();
    showReport();
}

QAbstractButton* DashboardView::scopeButton(bool all) const {
    return scopePicker_->segment(all ? 0 : 1);
}

// Qt also sends show and hide events when a window is restored or minimised, so the model hears of
// those as well.
void DashboardView::showEvent(QShowEvent* event) {
    QScrollArea::showEvent(event);
    model_.setShown(true);
}

void DashboardView::hideEvent(QHideEvent* event) {
    QScrollArea::hideEvent(event);
    model_.setShown(false);
}

// Reads everything from the model and keeps nothing between calls, so it may run after any change
// and as often as needed.
void DashboardView::updateHeader() {
    const bool all = model_.scopeIsAll();
    // Any stored scope other than "all" selects the second segment, so an unknown or empty value
    // shows as the user's own games.
    scopeButton(true)->setChecked(all);
    scopeButton(false)->setChecked(!all);
    accountMenu_->setVisible(showsAccountMenu(model_.scopeRaw(), model_.usernames()));
    accountMenu_->setText(accountMenuLabel(model_.accountFilterRaw()));
    rebuildAccountMenu();
    headerIndicator_->setVisible(model_.isRecomputing());
    const auto& report = model_.report();
    // The counts depend on the report held, not on the build under way: with a report present,
    // they and the busy indicator can show together.
    counts_->setVisible(report.has_value());
    if (report)
        counts_->setText(gameCountsText(*report));
}

void DashboardView::rebuildAccountMenu() {
    QMenu* menu = accountMenu_->menu();
    // Clearing also deletes the actions the menu owns, and their connections with them; without it
    // every header update would append the entries again.
    menu->clear();
    for (const AccountMenuEntry& entry : accountMenuEntries(model_.usernames(), model_.accountFilterRaw())) {
        // An entry without a value stands for a separator and gets no action.
        if (!entry.value) {
            menu->addSeparator();
            continue;
        }
        QAction* action = menu->addAction(SymbolIcons::icon(entry.symbol), entry.title);
        action->setData(entry.symbol);
        // The action may be triggered long after this loop, so it holds its own copy of the value,
        // not a reference to the entry.
        connect(action, &QAction::triggered, this,
                [this, value = *entry.value] { model_.setAccountFilterRaw(value); });
    }
}

// Rebuilds the whole body from the report instead of updating its widgets. Anything that must
// survive the swap therefore has to live in the model, as the families table's expanded rows do.
void DashboardView::showReport() {
    updateHeader();
    const auto& report = model_.report();
    progress_->setVisible(!report);
    if (!report)
        return;
    // With no analysed game the empty state takes the place of every section, the key figures
    // included.
    QWidget* next = report->analyzedGames == 0 ? makeEmptyState() : nullptr;
    if (!next) {
        next = new QWidget;
        next->setObjectName(QStringLiteral("corvane.statistics.sections"));
        auto* sections = new QVBoxLayout(next);
        sections->setContentsMargins(0, 0, 0, 0);
        sections->setSpacing(18);
        if (report->countsBothColors)
            sections->addWidget(makeBothSidesNote(*report));
        sections->addWidget(makeKeyFiguresRow(*report));
        // A maker returns null when it has nothing to show; the test keeps the null out of the
        // layout and leaves no gap for the section.
        if (QWidget* highlights = makeHighlightsRow(*report, tooltips_))
            sections->addWidget(highlights);
        if (!FamiliesSection::isEmpty(*report))
            sections->addWidget(new FamiliesSection(model_, *report, tooltips_, actions_.showGames));
        auto* trends = new QVBoxLayout;
        trends->setSpacing(12);
        trends->addWidget(makeTimeClassSection(*report));
        trends->addWidget(new TimelineCard(model_, *report));
        if (RatingCard* rating = RatingCard::make(model_, *report))
            trends->addWidget(rating);
        sections->addLayout(trends);
        auto* activityRow = new QHBoxLayout;
        activityRow->setSpacing(12);
        // The date and the first weekday are passed in once per body; a dashboard left open past
        // midnight hands over the new date with its next report.
        activityRow->addWidget(
            makeActivitySection(*report, tooltips_, QDate::currentDate(), QLocale::system().firstDayOfWeek()),
            0, Qt::AlignTop);
        // The distribution takes the width the activity leaves. Without it a stretch takes that
        // width, so the activity stays at the left.
        if (QWidget* distribution = makeDistributionSection(*report))
            activityRow->addWidget(distribution, 1, Qt::AlignTop);
        else
            activityRow->addStretch(1);
        sections->addLayout(activityRow);
        if (QWidget* elo = makeEloSection(*report))
            sections->addWidget(elo);
        sections->addStretch(1);
    }
    if (body_) {
        // The layout hands back the old body's item; it is ours to delete.
        delete column_->replaceWidget(body_, next);
        // Deletion waits for the event loop, so a handler of the old body that is still running
        // returns to a living widget. Until then the old body remains a child of the content,
        // though no longer laid out.
        body_->deleteLater();
    } else {
        // First report only: the header is item 0 and the spinner item 1, so the body goes in at 2
        // and the closing spacer moves to 3. Later bodies take over this place.
        column_->insertWidget(column_->indexOf(progress_) + 1, next, 1);
    }
    body_ = next;
}

// The note is returned without a parent; the sections layout adopts it. It is built anew with each
// body, and its button with it.
QWidget* DashboardView::makeBothSidesNote(const DashboardStats::Report& report) {
    auto* note = new CautionFrame;
    note->setObjectName(QStringLiteral("corvane.statistics.bothSidesNote"));
    auto* row = new QHBoxLayout(note);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(10);
    row->addWidget(new SymbolView(QStringLiteral("person.2.badge.gearshape"), 16, Palette::warning), 0,
                   Qt::AlignVCenter);
    auto* text = new ToneLabel(bothSidesNoteText(report), dashboardFont(11), Palette::textPrimary);
    text->setObjectName(QStringLiteral("corvane.statistics.bothSidesNote.text"));
    text->setWordWrap(true);
    row->addWidget(text, 1);
    row->addSpacing(8);
    auto* button = new QPushButton(QStringLiteral("Réglages → Comptes"));
    button->setObjectName(QStringLiteral("corvane.statistics.openAccounts"));
    button->setFlat(true);
    button->setFont(dashboardFont(11, QFont::Medium));
    button->setCursor(Qt::PointingHandCursor);
    // As the tour does: without a settings window there is nothing to open.
    button->setEnabled(bool(actions_.openSettings));
    // The action is read from actions_ at the click, so the lambda needs only the view, which
    // outlives the button.
    connect(button, &QPushButton::clicked, this,
            [this] { openAccountsSettings(&settings_, actions_.openSettings); });
    row->addWidget(button, 0, Qt::AlignVCenter);
    // Set after addWidget, which has given the button its parent; shown earlier, it would appear
    // as a separate window.
    button->setVisible(bothSidesNoteOffersAccounts(report));
    // A guarded pointer: it turns null by itself when the body holding the note is deleted.
    noteButton_ = button;
    return note;
}

// Needs a report in the model, as it dereferences it unchecked; showReport calls it only after
// that test.
QWidget* DashboardView::makeEmptyState() {
    const EmptyStateContent content = emptyStateFor(*model_.report());
    auto* frame = new QWidget;
    frame->setObjectName(QStringLiteral("corvane.statistics.emptyState"));
    auto* outer = new QVBoxLayout(frame);
    outer->setContentsMargins(0, 60, 0, 0);
    auto* stack = new QVBoxLayout;
    stack->setSpacing(12);
    auto* symbol = new SymbolView(content.symbol, 48, Palette::textTertiary);
    symbol->setObjectName(QStringLiteral("corvane.statistics.emptyState.symbol"));
    stack->addWidget(symbol, 0, Qt::AlignHCenter);
    auto* title = new ToneLabel(content.title, dashboardFont(16, QFont::DemiBold), Palette::textTitle);
    title->setObjectName(QStringLiteral("corvane.statistics.emptyState.title"));
    stack->addWidget(title, 0, Qt::AlignHCenter);
    auto* message = new ToneLabel(content.message, dashboardFont(12), Palette::textTertiary);
    message->setObjectName(QStringLiteral("corvane.statistics.emptyState.message"));
    // Wrapping starts only beyond 540 pixels. The width fixed below is the text's one-line advance
    // plus 2, capped at 540: a text 300 wide gets 302 and stays on one line, one 900 wide gets 540
    // and wraps.
    message->setWordWrap(true);
    message->setAlignment(Qt::AlignHCenter);
    // Given an alignment in its row, a wrapping label is laid out at its one-line
    // hint and loses its other lines: it takes its width and sits between stretches.
    message->setFixedWidth(std::min(540, message->fontMetrics().horizontalAdvance(content.message) + 2));
    auto* messageRow = new QHBoxLayout;
    messageRow->addStretch(1);
    messageRow->addWidget(message);
    messageRow->addStretch(1);
    stack->addLayout(messageRow);
    outer->addLayout(stack);
    // Takes the spare height, so the block stays 60 pixels below the top instead of spreading down
    // the page.
    outer->addStretch(1);
    return frame;
}

} // namespace corvane
