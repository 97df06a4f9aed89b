/*
 * Shows a study's drill statistics in a fixed-size modal dialog with two stacked pages, one for
 * waiting and one for the figures. The dialog follows the model's changed() signal: refresh()
 * updates the waiting text and, once the model has figures, builds the sections a single time and
 * switches to them. Formatting and colour thresholds come from the model's static functions, so
 * the code here only arranges widgets. User actions leave through two callbacks, one for drilling
 * a branch and one for closing.
 */
#include "app/studies/RepertoireStatsView.h"

#include "app/look/Appearance.h"
#include "app/look/BusyIndicator.h"
#include "app/look/Palette.h"
#include "app/look/TextColor.h"
#include "app/look/Typography.h"
#include "app/studies/RepertoireStatsModel.h"
#include "app/widgets/BrowserDivider.h"
#include "app/widgets/WrappingLabel.h"

#include <algorithm>
#include <utility>

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace corvane {

namespace {

// Plain text is forced because titles, branch labels and move paths are data: a "<" in them must
// show as typed instead of being read as markup.
QLabel* text(const QString& value, const QFont& font, const QColor& color, QWidget* parent) {
    auto* label = new QLabel(value, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    setTextColor(label, color);
    return label;
}

// A value out of 100 as a filled share of a rounded track.
class MasteryBar : public QWidget {
  public:
    // The clamp keeps the filled part inside the track even for a value outside 0 to 100.
    MasteryBar(double percent, QColor tint, QWidget* parent)
        : QWidget(parent), percent_(std::clamp(percent, 0.0, 100.0)), tint_(tint) {
        setFixedSize(280, 8);
        setObjectName(QStringLiteral("corvane.repertoireStats.masteryBar"));
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        const QRectF track = rect();
        painter.setBrush(Palette::surfaceMuted.resolve(this));
        // A radius of 4 is half the height of 8, which makes both ends full half circles.
        painter.drawRoundedRect(track, 4, 4);
        QRectF filled = track;
        // At 25 percent the fill is 280 * 25 / 100 = 70 pixels wide.
        filled.setWidth(track.width() * percent_ / 100.0);
        painter.setBrush(tint_);
        painter.drawRoundedRect(filled, 4, 4);
    }

  private:
    double percent_;
    QColor tint_;
};

// One day's bar: the accent when something was reviewed, a faint gray otherwise.
class ActivityBar : public QWidget {
  public:
    // The height is expected ready-made from activityBarHeights(), which gives 4 to 40; the widget
    // does no scaling of its own.
    ActivityBar(int height, bool active, QWidget* parent) : QWidget(parent), active_(active) {
        setFixedSize(RepertoireStatsModel::activityBarWidth, height);
    }
    bool isActive() const { return active_; }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        QColor gray = colorFromHex(0x808080);
        gray.setAlphaF(0.2);
        // The accent is resolved at each paint, so the bar takes the colour that holds at that
        // moment, whereas the mastery bar keeps the tint it was built with.
        painter.fillRect(rect(), active_ ? Palette::accent.resolve(this) : gray);
    }

  private:
    bool active_;
};

} // namespace

RepertoireStatsView::RepertoireStatsView(RepertoireStatsModel& model, Settings* settings,
                                         std::function<void(const QUuid&)> onDrillFrom,
                                         std::function<void()> onClose, QWidget* parent)
    : QDialog(parent), model_(model), onDrillFrom_(std::move(onDrillFrom)), onClose_(std::move(onClose)) {
    setObjectName(QStringLiteral("corvane.repertoireStats"));
    // The appearance is attached and the dialog polished before any colour is resolved against it,
    // because the labels below are handed a finished colour and not one that resolves itself
    // later.
    WindowAppearance::attach(this, settings);
    ensurePolished();
    setWindowTitle(model.title());
    // Window modality blocks the parent window and its ancestors; the application's unrelated
    // windows stay usable.
    setWindowModality(Qt::WindowModal);
    setFixedSize(600, 600);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(16);
    auto* header = new QHBoxLayout;
    // A long study title goes on to further lines rather than being cut.
    auto* title = new WrappingLabel(this);
    title->setTextFormat(Qt::PlainText);
    title->setText(model.title());
    title->setFont(Typography::sized(18, QFont::DemiBold));
    setTextColor(title, Palette::textTitle.resolve(this));
    title->setObjectName(QStringLiteral("corvane.repertoireStats.title"));
    header->addWidget(title, 1);
    close_ = new QPushButton(QStringLiteral("Fermer"), this);
    close_->setObjectName(QStringLiteral("corvane.repertoireStats.close"));
    // A push button inside a QDialog is auto-default unless told otherwise, so Return could press
    // it. The "Drill" buttons turn this off as well.
    close_->setAutoDefault(false);
    connect(close_, &QPushButton::clicked, this, &RepertoireStatsView::reject);
    header->addWidget(close_, 0, Qt::AlignTop);
    column->addLayout(header);

    pages_ = new QStackedWidget(this);
    auto* waitingPage = new QWidget(pages_);
    waitingPage->setMinimumHeight(200);
    auto* waitingColumn = new QVBoxLayout(waitingPage);
    waitingColumn->addStretch(1);
    auto* spinner = new BusyIndicator(20, waitingPage);
    waitingColumn->addWidget(spinner, 0, Qt::AlignHCenter);
    waiting_ = text(QString(), Typography::regular13(), Palette::textSecondary.resolve(this), waitingPage);
    waiting_->setObjectName(QStringLiteral("corvane.repertoireStats.waiting"));
    waiting_->setAlignment(Qt::AlignHCenter);
    waitingColumn->addWidget(waiting_);
    waitingColumn->addStretch(1);
    // This page must be added first: refresh() returns to it by index 0.
    pages_->addWidget(waitingPage);
    scroll_ = new QScrollArea(pages_);
    scroll_->setObjectName(QStringLiteral("corvane.repertoireStats.sections"));
    // The content takes the viewport's width, which lets the stretches in the rows push shares and
    // buttons to the right edge.
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // With no horizontal scrolling, whatever is wider than the viewport is out of reach, which is
    // why the position paths further down give up their width demand.
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    pages_->addWidget(scroll_);
    column->addWidget(pages_, 1);

    connect(&model, &RepertoireStatsModel::changed, this, &RepertoireStatsView::refresh);
    // The model may already hold progress or figures, and it will not repeat a signal sent before
    // this connection.
    refresh();
}

// Besides the close button, QDialog routes Escape and the window's own close control here. The
// base method is not called, so the dialog does not hide itself; taking it down is left to the
// callback. That callback is moved into a local first, so it stays alive even if running it
// destroys this dialog.
void RepertoireStatsView::reject() {
    // The presenter decides; a second call after it dropped the sheet does nothing.
    if (auto close = std::exchange(onClose_, nullptr))
        close();
}

// Runs on each change of the model. The waiting text is refreshed even when the other page is
// showing, and the sections are built from the first figures only; later changes merely keep their
// page in front.
void RepertoireStatsView::refresh() {
    waiting_->setText(model_.waitingText());
    if (model_.stats()) {
        if (!built_)
            buildSections();
        pages_->setCurrentWidget(scroll_);
    } else {
        pages_->setCurrentIndex(0);
    }
}

// Requires the model to have figures, since the optional is dereferenced unchecked; refresh()
// tests that first. The four sections are added from top to bottom, so the order of the calls is
// the order on the sheet.
void RepertoireStatsView::buildSections() {
    built_ = true;
    const RepertoirePerformance::StudyStats& stats = *model_.stats();
    auto* content = new QWidget(scroll_);
    content->setObjectName(QStringLiteral("corvane.repertoireStats.content"));
    auto* column = new QVBoxLayout(content);
    // The right margin of 12 keeps the rows clear of the vertical scroll bar, which is shown
    // permanently.
    column->setContentsMargins(0, 0, 12, 0);
    column->setSpacing(16);
    const QColor secondary = Palette::textTertiary.resolve(this);
    const QColor tertiary = Palette::textQuaternary.resolve(this);
    const QColor body = Palette::textPrimary.resolve(this);
    // Adds a titled block to the column at once and returns its layout, to be filled by the
    // caller. The lambdas capture by reference, so they must not outlive this function.
    const auto section = [&](const QString& title) {
        auto* block = new QVBoxLayout;
        block->setSpacing(8);
        block->addWidget(text(title, Typography::semibold12(), secondary, content));
        column->addLayout(block);
        return block;
    };
    const auto emptyLine = [&](const QString& value) {
        QLabel* label = text(value, Typography::regular11(), tertiary, content);
        label->setObjectName(QStringLiteral("corvane.repertoireStats.empty"));
        return label;
    };
    const auto divider = [&] {
        column->addWidget(new BrowserDivider(Qt::Horizontal, Palette::border, content));
    };

    QVBoxLayout* mastery = section(QStringLiteral("Maîtrise globale"));
    auto* masteryRow = new QHBoxLayout;
    masteryRow->setSpacing(12);
    // The colour is chosen from the unrounded value while the text is rounded: 74.6 reads "75%"
    // yet is still orange. Figure and bar share this one tint.
    const QColor masteryTint = RepertoireStatsModel::masteryColor(stats.masteryPercent).resolve(this);
    QLabel* percent = text(RepertoireStatsModel::percentText(stats.masteryPercent),
                           Typography::sized(24, QFont::Bold), masteryTint, content);
    percent->setObjectName(QStringLiteral("corvane.repertoireStats.mastery"));
    masteryRow->addWidget(percent);
    masteryRow->addWidget(new MasteryBar(stats.masteryPercent, masteryTint, content), 0, Qt::AlignVCenter);
    masteryRow->addStretch(1);
    mastery->addLayout(masteryRow);
    mastery->addWidget(
        text(RepertoireStatsModel::movesText(stats), Typography::regular11(), tertiary, content));
    divider();

    QVBoxLayout* branches = section(QStringLiteral("Branches faibles"));
    if (stats.weakBranches.empty())
        branches->addWidget(emptyLine(QStringLiteral("Pas encore assez de données")));
    for (const RepertoirePerformance::BranchSummary& branch : stats.weakBranches) {
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        row->addWidget(text(branch.label, Typography::sized(12, QFont::Normal), body, content));
        row->addStretch(1);
        QLabel* share =
            text(RepertoireStatsModel::percentText(branch.masteryPercent), Typography::regular11(),
                 RepertoireStatsModel::masteryColor(branch.masteryPercent).resolve(this), content);
        share->setObjectName(QStringLiteral("corvane.repertoireStats.branchMastery"));
        row->addWidget(share);
        auto* drill = new QPushButton(QStringLiteral("Drill"), content);
        drill->setObjectName(QStringLiteral("corvane.repertoireStats.drill"));
        // The branch's root is also kept as a property, so a button can be matched to its branch
        // from outside the click handler.
        drill->setProperty("rootNodeID", branch.rootNodeID);
        drill->setAutoDefault(false);
        drill->setFont(Typography::regular11());
        // The id is copied into the handler, because the loop's reference points into the model's
        // figures and the click comes long after the loop has ended.
        connect(drill, &QPushButton::clicked, this, [this, id = branch.rootNodeID] {
            if (onDrillFrom_)
                onDrillFrom_(id);
        });
        row->addWidget(drill);
        branches->addLayout(row);
    }
    divider();

    QVBoxLayout* positions = section(QStringLiteral("Positions à drill prioritaire"));
    if (stats.priorityPositions.empty())
        positions->addWidget(
            emptyLine(QStringLiteral("Pas encore assez de données (min 3 visites par position)")));
    for (const RepertoirePerformance::PositionSummary& position : stats.priorityPositions) {
        auto* entry = new QVBoxLayout;
        entry->setSpacing(2);
        QLabel* path = text(position.pathSAN, Typography::sized(12, QFont::Normal), body, content);
        // An ignored horizontal size hint lets a long move path be cut at the edge of the label
        // instead of widening the whole content past the viewport.
        path->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        entry->addWidget(path);
        QLabel* line = text(RepertoireStatsModel::positionLine(position),
                            Typography::sized(10, QFont::Normal), tertiary, content);
        line->setObjectName(QStringLiteral("corvane.repertoireStats.positionLine"));
        entry->addWidget(line);
        positions->addLayout(entry);
    }
    divider();

    QVBoxLayout* activity = section(QStringLiteral("Activité (7 derniers jours)"));
    auto* bars = new QHBoxLayout;
    bars->setSpacing(4);
    // One height comes back for each count, in the same order, so the same index is valid in both
    // vectors.
    const std::vector<int> heights = RepertoireStatsModel::activityBarHeights(stats.recentActivity);
    for (size_t day = 0; day < heights.size(); ++day) {
        // The flag carries what the height cannot: with counts 0, 1 and 20 the first two bars are
        // both 4 high, but only the second is drawn in the accent.
        auto* bar = new ActivityBar(heights[day], stats.recentActivity[day] != 0, content);
        bar->setObjectName(QStringLiteral("corvane.repertoireStats.activityBar"));
        bars->addWidget(bar, 0, Qt::AlignBottom);
    }
    bars->addStretch(1);
    activity->addLayout(bars);
    column->addStretch(1);
    // Handed over last, once the layout is in place, as QScrollArea expects; from here on the
    // scroll area owns the content.
    scroll_->setWidget(content);
}

} // namespace corvane
