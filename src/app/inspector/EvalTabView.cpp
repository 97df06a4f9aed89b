/*
 * Lays out the evaluation of a game in one column: an optional tablebase result, the curve,
 * accuracies with a table of move classes, and a clock profile when the moves carry clock times.
 * Each setter stores its value and calls rebuild(), which makes a whole new content widget and
 * retires the old one, so the pointers kept to single parts are valid only for the current
 * content. Presses on the curve, the clock profile and the counts all leave through the one
 * onSelect_ callback, as a ply. The place reached in each class's moves is kept outside the
 * content, so it survives rebuilds.
 */
#include "app/inspector/EvalTabView.h"

#include "app/inspector/EvalGraphView.h"
#include "app/inspector/TimeProfileView.h"
#include "app/look/AppTooltip.h"
#include "app/look/MoveClassificationColors.h"
#include "app/look/Palette.h"
#include "app/look/SymbolIcons.h"
#include "core/analysis/GameClassificationBreakdown.h"
#include "core/model/GameDocument.h"

#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace corvane {

namespace {

// Starts from the widget's own font, so family and other traits are inherited unless mono is asked
// for. The style hint lets Qt find another fixed-width face where no family has the given name.
QFont sized(const QWidget* widget, double points, QFont::Weight weight = QFont::Normal, bool mono = false) {
    QFont font = widget->font();
    font.setPointSizeF(points);
    font.setWeight(weight);
    if (mono) {
        font.setFamily(QStringLiteral("monospace"));
        font.setStyleHint(QFont::Monospace);
    }
    return font;
}

// The label comes back without a parent; the layout it is added to gives it one. Its colour is a
// resolved value, fixed until the next rebuild().
QLabel* text(const QString& value, const QFont& font, const QColor& color) {
    auto* label = new QLabel(value);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

// sectionDividerCount() finds dividers by this object name, so the two must stay equal. The line
// shows only through its filled background, hence autoFillBackground along with the Window colour.
QFrame* divider(const QColor& color) {
    auto* line = new QFrame;
    line->setObjectName(QStringLiteral("corvane.evalDivider"));
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, color);
    line->setPalette(palette);
    return line;
}

QLabel* heading(const QWidget* owner, const QString& title) {
    return text(title.toUpper(), sized(owner, 12, QFont::DemiBold), Palette::textTertiary.resolve(owner));
}

// A rounded fill behind its children.
class RoundedBox : public QWidget {
  public:
    RoundedBox(QColor color, double radius) : color_(color), radius_(radius) {}

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), radius_, radius_);
        painter.fillPath(path, color_);
    }

  private:
    QColor color_;
    double radius_;
};

// The class's badge: a tinted disc with its symbol or glyph.
class ClassIcon : public QWidget {
  public:
    explicit ClassIcon(MoveClassification c) : class_(c) { setFixedSize(18, 18); }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Resolved at each paint rather than stored, so the badge follows the palette by itself.
        // The disc uses a faint copy and leaves the tint at full strength for the symbol.
        const QColor tint = color(class_).resolve(this);
        QColor disc = tint;
        disc.setAlphaF(0.18);
        painter.setPen(Qt::NoPen);
        painter.setBrush(disc);
        painter.drawEllipse(rect());
        // Classes with a named symbol are drawn as a pixmap, the others as text. The pixmap is 10
        // wide in a badge of 18, so an offset of (18 - 10) / 2 = 4 centres it; the device pixel
        // ratio keeps it sharp on dense screens.
        if (const auto symbol = MoveClassificationInfo::sfSymbolName(class_)) {
            const QPixmap pixmap = SymbolIcons::pixmap(*symbol, 10, tint, devicePixelRatioF());
            painter.drawPixmap(QPointF(4, 4), pixmap);
            return;
        }
        painter.setFont(sized(this, 9, QFont::Bold));
        painter.setPen(tint);
        painter.drawText(rect(), Qt::AlignCenter, MoveClassificationInfo::symbol(class_));
    }

  private:
    MoveClassification class_;
};

} // namespace

// Tested from the top down with inclusive lower bounds: 80 is scoreHigh, 79.9 scoreGood, 40
// scoreFair and 39.9 scoreLow.
AdaptiveColor EvalTabView::accuracyColor(double accuracy) {
    if (accuracy >= 80)
        return Palette::scoreHigh;
    if (accuracy >= 60)
        return Palette::scoreGood;
    if (accuracy >= 40)
        return Palette::scoreFair;
    return Palette::scoreLow;
}

QString EvalTabView::accuracyText(double accuracy) {
    return QString::asprintf("%.1f%%", accuracy);
}

QString EvalTabView::tablebaseText(TablebaseCategory category) {
    QString label;
    // No default case, so a compiler can warn when a category is added without its label.
    switch (category) {
    case TablebaseCategory::win:
        label = QStringLiteral("Gain");
        break;
    case TablebaseCategory::loss:
        label = QStringLiteral("Perte");
        break;
    case TablebaseCategory::draw:
        label = QStringLiteral("Nulle");
        break;
    case TablebaseCategory::cursedWin:
        label = QStringLiteral("Gain maudit");
        break;
    case TablebaseCategory::blessedLoss:
        label = QStringLiteral("Perte bénie");
        break;
    case TablebaseCategory::unknown:
        label = QStringLiteral("Inconnu");
        break;
    }
    return QStringLiteral("Tablebase — ") + label;
}

// Coloured by the side the result leans to: a cursed win looks like a win and a blessed loss like
// a loss. Draw and unknown share the draw colour, so only the text tells them apart.
AdaptiveColor EvalTabView::tablebaseColor(TablebaseCategory category) {
    switch (category) {
    case TablebaseCategory::win:
    case TablebaseCategory::cursedWin:
        return Palette::outcomeWin;
    case TablebaseCategory::loss:
    case TablebaseCategory::blessedLoss:
        return Palette::outcomeLoss;
    default:
        return Palette::outcomeDraw;
    }
}

// The sign is dropped, as the category already says who wins: -14 gives "DTZ: 14". Without a value
// buildTablebase() adds no label at all.
std::optional<QString> EvalTabView::dtzText(std::optional<std::int64_t> dtz) {
    if (!dtz)
        return std::nullopt;
    return QStringLiteral("DTZ: %1").arg(*dtz < 0 ? -*dtz : *dtz);
}

// Key of both cycleIndex_ and countCells_. The suffix keeps the two sides' entries of one class
// apart.
QString EvalTabView::cycleKey(MoveClassification classification, chess::Color side) {
    return MoveClassificationInfo::rawValue(classification) +
           (side == chess::Color::white ? QStringLiteral("-w") : QStringLiteral("-b"));
}

// Both values go in through a single arg() call, so a percent sign inside a label could not be
// taken for a placeholder.
QString EvalTabView::countTooltip(MoveClassification classification, chess::Color side) {
    return QStringLiteral("Naviguer entre les coups « %1 » %2")
        .arg(MoveClassificationInfo::localizedLabel(classification),
             side == chess::Color::white ? QStringLiteral("blancs") : QStringLiteral("noirs"));
}

// Counts the steps up to the root: the root gives 0, its child 1, and a null node also 0.
// rebuild() passes the result to the graph as an index into evalHistory, so the root goes with
// entry 0.
int EvalTabView::plyOf(const MoveNode::Ptr& node) {
    int ply = 0;
    for (MoveNode::Ptr at = node; at && at->parent(); at = at->parent())
        ++ply;
    return ply;
}

EvalTabView::EvalTabView(QWidget* parent) : QWidget(parent) {
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    rebuild();
}

void EvalTabView::setInputs(EvalTabInputs inputs) {
    in_ = std::move(inputs);
    rebuild();
}

// Needs a rebuild because the callback's presence decides what is built: with it, counts above
// zero are buttons; without it, plain labels.
void EvalTabView::setOnSelectMove(std::function<void(int)> onSelect) {
    onSelect_ = std::move(onSelect);
    rebuild();
}

// Tooltips are given to the count buttons as they are made, so a new provider takes effect only
// through a rebuild.
void EvalTabView::setTooltips(AppTooltips* tooltips) {
    tooltips_ = tooltips;
    rebuild();
}

// Steps through the plies of one class and side, then starts over. For plies 4, 11 and 20 the
// calls select 4, 11, 20 and 4 again: the missing entry reads as -1, so the first step lands on 0.
void EvalTabView::selectNextMove(MoveClassification classification, chess::Color side) {
    const std::vector<int> plies = in_.analysisResult.plies(classification, side);
    // Besides having nothing to select, an empty list would make the modulo below divide by zero.
    if (plies.empty())
        return;
    const QString key = cycleKey(classification, side);
    // The modulo also brings a place kept from a longer list back into range: a stored 5 with 3
    // plies left gives 6 % 3 = 0.
    const int next = (cycleIndex_.value(key, -1) + 1) % static_cast<int>(plies.size());
    // Stored before the callback runs, since selecting a move may lead straight back to
    // setInputs() and a rebuild.
    cycleIndex_.insert(key, next);
    if (onSelect_)
        onSelect_(plies[static_cast<std::size_t>(next)]);
}

// Null while the accuracy section is not shown. White is slot 0 and Black slot 1, as
// buildAccuracy() fills them.
QLabel* EvalTabView::accuracyLabel(chess::Color side) const {
    return accuracy_[side == chess::Color::white ? 0 : 1];
}

QWidget* EvalTabView::countCell(MoveClassification classification, chess::Color side) const {
    return countCells_.value(cycleKey(classification, side));
}

// Looks at direct children only, so the dividers inside the accuracy section, which belong to that
// section's widget, are not counted.
int EvalTabView::sectionDividerCount() const {
    return content_ ? static_cast<int>(content_
                                           ->findChildren<QFrame*>(QStringLiteral("corvane.evalDivider"),
                                                                   Qt::FindDirectChildrenOnly)
                                           .size())
                    : 0;
}

void EvalTabView::rebuild() {
    // A click inside the old content may be what led here: let it return first.
    if (content_) {
        // Hidden at once because deleteLater() waits for the event loop; until then a visible old
        // content would share the column with the new one.
        content_->hide();
        content_->deleteLater();
    }
    // Several sections below are optional, so each pointer goes back to null first. Otherwise the
    // accessors could hand out parts of the content that is about to be deleted.
    graph_ = nullptr;
    timeProfile_ = nullptr;
    tablebaseLabel_ = dtzLabel_ = noAnalysis_ = nullptr;
    accuracy_[0] = accuracy_[1] = nullptr;
    countCells_.clear();

    content_ = new QWidget;
    auto* column = new QVBoxLayout(content_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    const QColor dividerColor = Palette::borderStrong.resolve(this);

    // The divider goes in with the section, so without a result the column does not start with a
    // stray line.
    if (in_.tablebaseResult) {
        column->addWidget(buildTablebase(*in_.tablebaseResult));
        column->addWidget(divider(dividerColor));
    }

    auto* evaluation = new QWidget;
    auto* evalColumn = new QVBoxLayout(evaluation);
    evalColumn->setContentsMargins(0, 0, 0, 0);
    evalColumn->setSpacing(6);
    evalColumn->addWidget(heading(this, QStringLiteral("Évaluation")));
    graph_ = new EvalGraphView;
    graph_->setInputs(in_.analysisResult.evalHistory, plyOf(in_.currentNode), false);
    // The lambda reads onSelect_ when the press comes instead of holding a copy, which is why it
    // tests it again.
    if (onSelect_)
        graph_->setOnSelectMove([this](int index) {
            if (onSelect_)
                onSelect_(index);
        });
    evalColumn->addWidget(graph_);
    column->addWidget(evaluation);
    column->addWidget(divider(dividerColor));

    // One accuracy above zero is enough to show the section for both sides. With none, the message
    // appears only when no analysis is running; during one, neither is shown.
    if (in_.analysisResult.whiteAccuracy > 0 || in_.analysisResult.blackAccuracy > 0) {
        column->addWidget(buildAccuracy());
    } else if (!in_.isAnalyzing) {
        noAnalysis_ = text(noAnalysisText, sized(this, 12), Palette::strokeMuted.resolve(this));
        noAnalysis_->setWordWrap(true);
        column->addWidget(noAnalysis_);
    }

    if (in_.document) {
        const auto& line = in_.document->mainLine();
        // A single main-line move with a clock time is enough to show the profile. With none, both
        // the section and its divider are left out.
        const bool clocks = std::any_of(line.begin(), line.end(), [](const MoveNode::Ptr& node) {
            return node->clockSecondsRemaining().has_value();
        });
        if (clocks) {
            column->addWidget(divider(dividerColor));
            timeProfile_ = new TimeProfileView;
            timeProfile_->setGame(in_.document, in_.currentNode);
            if (onSelect_)
                timeProfile_->setOnSelectMove([this](int ply) {
                    if (onSelect_)
                        onSelect_(ply);
                });
            column->addWidget(timeProfile_);
        }
    }
    // Takes up the spare height, so the sections stay packed at the top.
    column->addStretch(1);
    column_->addWidget(content_);
}

// One outcome colour serves three times: at a tenth of its strength for the box, solid behind the
// badge, and for the result's text. The faint fill is a copy, so the other two stay opaque.
QWidget* EvalTabView::buildTablebase(const TablebaseResult& result) {
    const QColor outcome = tablebaseColor(result.category).resolve(this);
    QColor back = outcome;
    back.setAlphaF(0.10);
    auto* box = new RoundedBox(back, 6);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(8, 8, 8, 8);
    row->setSpacing(8);
    auto* badge = new QLabel(QStringLiteral("TB"));
    badge->setFont(sized(this, 11, QFont::Black, true));
    badge->setStyleSheet(QStringLiteral("color: white; background: %1; border-radius: 4px; padding: 2px 6px;")
                             .arg(outcome.name()));
    row->addWidget(badge);
    tablebaseLabel_ = text(tablebaseText(result.category), sized(this, 13, QFont::DemiBold), outcome);
    row->addWidget(tablebaseLabel_);
    row->addStretch(1);
    // dtzLabel_ was set to null by rebuild() and stays so when there is no distance to show.
    if (const auto dtz = dtzText(result.dtz)) {
        dtzLabel_ = text(*dtz, sized(this, 11, QFont::Medium, true), Palette::textPrimary.resolve(this));
        row->addWidget(dtzLabel_);
    }
    return box;
}

QWidget* EvalTabView::buildAccuracy() {
    auto* section = new QWidget;
    auto* column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(heading(this, QStringLiteral("Précision")));
    const QColor label = Palette::textTertiary.resolve(this);
    const QColor rule = Palette::borderSubtle.resolve(this);

    auto* sides = new QHBoxLayout;
    const std::pair<chess::Color, double> accuracies[] = {
        {chess::Color::white, in_.analysisResult.whiteAccuracy},
        {chess::Color::black, in_.analysisResult.blackAccuracy}};
    for (const auto& [side, accuracy] : accuracies) {
        auto* sideColumn = new QVBoxLayout;
        sideColumn->setSpacing(2);
        auto* name = text(side == chess::Color::white ? QStringLiteral("Blancs") : QStringLiteral("Noirs"),
                          sized(this, 11), label);
        name->setAlignment(Qt::AlignCenter);
        // A side that never moved has no figure.
        const bool moved = in_.analysisResult.hasMoves(side);
        // Having moves, not the figure, decides between number and dash: a side that moved and
        // scored 0 reads "0.0%" in the lowest colour, one without moves gets a neutral dash.
        auto* value =
            text(moved ? accuracyText(accuracy) : QStringLiteral("—"), sized(this, 16, QFont::Bold, true),
                 (moved ? accuracyColor(accuracy) : Palette::textTertiary).resolve(this));
        value->setAlignment(Qt::AlignCenter);
        accuracy_[side == chess::Color::white ? 0 : 1] = value;
        sideColumn->addWidget(name);
        sideColumn->addWidget(value);
        sides->addLayout(sideColumn);
        // One stretch, after White's column only, pushes the two sides to opposite edges.
        if (side == chess::Color::white)
            sides->addStretch(1);
    }
    column->addLayout(sides);
    column->addWidget(divider(rule));

    auto* table = new QVBoxLayout;
    table->setSpacing(0);
    auto* head = new QHBoxLayout;
    head->setContentsMargins(0, 4, 0, 4);
    head->setSpacing(0);
    auto* whiteHead = text(QStringLiteral("Blancs"), sized(this, 11), label);
    whiteHead->setMinimumWidth(36);
    whiteHead->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto* blackHead = text(QStringLiteral("Noirs"), sized(this, 11), label);
    blackHead->setMinimumWidth(36);
    blackHead->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    head->addWidget(whiteHead);
    head->addStretch(1);
    head->addWidget(blackHead);
    table->addLayout(head);
    table->addWidget(divider(rule));
    // Each class of the display order gets its row even when both counts are 0, so the table keeps
    // its shape from game to game.
    for (MoveClassification c : GameClassificationBreakdown::displayOrder) {
        auto* row = new QHBoxLayout;
        row->setContentsMargins(0, 3, 0, 3);
        row->setSpacing(0);
        const auto count = [](const std::map<MoveClassification, int>& counts, MoveClassification c) {
            // A class missing from the map counts as 0. The maps are taken as const, where
            // operator[] is not available, as it would insert the missing key.
            const auto found = counts.find(c);
            return found == counts.end() ? 0 : found->second;
        };
        row->addWidget(buildCount(c, chess::Color::white, count(in_.analysisResult.whiteCounts, c)));
        auto* middle = new QHBoxLayout;
        middle->setSpacing(6);
        middle->addStretch(1);
        middle->addWidget(new ClassIcon(c));
        middle->addWidget(text(MoveClassificationInfo::localizedLabel(c), sized(this, 11, QFont::Medium),
                               Palette::textPrimary.resolve(this)));
        middle->addStretch(1);
        // The middle takes all the width left over. As both count cells are equally wide, badge
        // and name stay centred in the row.
        row->addLayout(middle, 1);
        row->addWidget(buildCount(c, chess::Color::black, count(in_.analysisResult.blackCounts, c)));
        table->addLayout(row);
    }
    column->addLayout(table);
    return section;
}

// Makes a button when there are moves to visit and someone to tell, else a label in the disabled
// colour. Either way the cell is recorded in countCells_ for countCell().
QWidget* EvalTabView::buildCount(MoveClassification classification, chess::Color side, int count) {
    const Qt::Alignment align =
        (side == chess::Color::white ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
    const QFont font = sized(this, 13, QFont::DemiBold, true);
    QWidget* cell;
    if (count > 0 && onSelect_) {
        auto* button = new QPushButton(QString::number(count));
        button->setFlat(true);
        button->setFont(font);
        button->setCursor(Qt::PointingHandCursor);
        // QPushButton has no alignment property, so the text is aligned through the style sheet,
        // to match what setAlignment() does for the label.
        button->setStyleSheet(
            QStringLiteral("QPushButton { border: none; padding: 0; color: %1; text-align: %2; }")
                .arg(Palette::textTitle.resolve(this).name(),
                     side == chess::Color::white ? QStringLiteral("right") : QStringLiteral("left")));
        if (tooltips_)
            tooltips_->give(button, countTooltip(classification, side));
        // The click goes through selectNextMove(), which keeps its place by key and not by button,
        // so the cycle goes on when a rebuild has replaced this button.
        connect(button, &QPushButton::clicked, this,
                [this, classification, side] { selectNextMove(classification, side); });
        cell = button;
    } else {
        auto* label = text(QString::number(count), font, Palette::textDisabled.resolve(this));
        label->setAlignment(align);
        cell = label;
    }
    // Wide enough for three digits in whatever font size the system gives.
    cell->setFixedWidth(std::max(36, QFontMetrics(font).horizontalAdvance(QStringLiteral("000")) + 4));
    countCells_.insert(cycleKey(classification, side), cell);
    return cell;
}

} // namespace corvane
