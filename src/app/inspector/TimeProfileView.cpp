/*
 * Lists the moves of a game's main line with a bar for the time spent on each. The view's setGame
 * passes the game to the model, which stores the line and its times side by side, and then fixes
 * the list's height to the row count. The delegate holds no data: it asks the model for each row's
 * texts, bar fraction and flags through roles. A click goes out through onSelect_ as a position
 * counted from 1.
 */
#include "app/inspector/TimeProfileView.h"

#include "app/look/Palette.h"
#include "core/model/GameDocument.h"
#include "core/model/MoveClock.h"

#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <algorithm>

namespace corvane {

namespace {

// Used both for the delegate's size hint and for the list's fixed height, so the rows and the
// space kept for them change together.
constexpr int rowHeight = 18;
constexpr int rowSpacing = 1;

class TimeProfileDelegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
        return {200, rowHeight};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const QWidget* widget = option.widget;
        const bool current = index.data(TimeProfileModel::CurrentRole).toBool();
        const bool known = index.data(TimeProfileModel::TimeKnownRole).toBool();
        // The view paints all rows with the same painter, so its fonts, pens and hints are put
        // back at the end.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const QRectF row = QRectF(option.rect);
        if (current) {
            QPainterPath back;
            back.addRoundedRect(row, 4, 4);
            painter->fillPath(back, Palette::selection.resolve(widget));
        }
        QRectF content = row.adjusted(6, 2, -6, -2);
        QFont mono = option.font;
        mono.setPointSizeF(11);
        mono.setFamily(QStringLiteral("monospace"));
        mono.setStyleHint(QFont::Monospace);
        QFont numberFont = mono;
        numberFont.setWeight(QFont::Medium);
        painter->setFont(numberFont);
        painter->setPen(Palette::textSecondary.resolve(widget));
        const QRectF number(content.left(), content.top(), 24, content.height());
        painter->drawText(number, Qt::AlignRight | Qt::AlignVCenter,
                          index.data(TimeProfileModel::NumberTextRole).toString());
        QFont sanFont = option.font;
        sanFont.setPointSizeF(11);
        sanFont.setWeight(current ? QFont::DemiBold : QFont::Normal);
        painter->setFont(sanFont);
        // White on the pale selection would vanish; the title colour keeps it bold and legible.
        painter->setPen(current ? Palette::textTitle.resolve(widget) : Palette::textPrimary.resolve(widget));
        const QRectF san(number.right() + 8, content.top(), 56, content.height());
        painter->drawText(san, Qt::AlignLeft | Qt::AlignVCenter,
                          index.data(TimeProfileModel::SanRole).toString());
        const QRectF time(content.right() - 56, content.top(), 56, content.height());
        // The bar takes what the fixed columns leave. In a row 300 wide starting at 0, the move
        // text ends at 94 and the time begins at 238, so the bar runs from 102 to 230. A row too
        // narrow for it gives a width of 0, not a negative one.
        const QRectF bar(san.right() + 8, content.center().y() - 4.5,
                         std::max(0.0, time.left() - 8 - san.right() - 8), 9);
        QPainterPath track;
        track.addRoundedRect(bar, 2, 2);
        painter->fillPath(track, QColor(255, 255, 255, 15));
        painter->fillPath(track, QColor(0, 0, 0, 12)); // visible on a light panel too
        const double fraction = index.data(TimeProfileModel::FractionRole).toDouble();
        QRectF fill = bar;
        // At least 2 pixels are drawn even for an unknown time, whose fraction is 0; the paler
        // time text marks that case.
        fill.setWidth(std::max(fraction * bar.width(), 2.0));
        QPainterPath fillPath;
        fillPath.addRoundedRect(fill, 2, 2);
        const bool white = index.data(TimeProfileModel::WhiteMoveRole).toBool();
        // White's moves get a light grey of 242 and Black's a darker 115. The light bar also gets
        // a thin outline, without which it would hardly show on a light panel.
        const int level = white ? qRound(0.95 * 255) : qRound(0.45 * 255);
        painter->fillPath(fillPath, QColor(level, level, level));
        if (white)
            painter->strokePath(fillPath, QPen(Palette::border.resolve(widget), 0.5));
        painter->setFont(mono);
        painter->setPen(known ? Palette::textPrimary.resolve(widget)
                              : Palette::textQuaternary.resolve(widget));
        painter->drawText(time, Qt::AlignRight | Qt::AlignVCenter,
                          index.data(TimeProfileModel::TimeTextRole).toString());
        painter->restore();
    }
};

} // namespace

double TimeProfileModel::scaleMaximum(const std::vector<std::optional<double>>& spent) {
    // Starting from 1 keeps the divisor in fraction above zero for an empty line or one without
    // times. It also keeps quick games modest: with 0.2 and 0.5 seconds the scale stays 1, and the
    // longer bar fills half.
    double m = 1;
    for (const auto& s : spent)
        if (s)
            m = std::max(m, *s);
    return m;
}

double TimeProfileModel::fraction(std::optional<double> spent, double maximum) {
    if (!spent)
        return 0;
    // A known time shows at least 2 percent of the bar: with a maximum of 120, 90 seconds give
    // 0.75, and 1 second gives 0.02 instead of about 0.008. The maximum must not be zero, which
    // scaleMaximum ensures.
    return std::clamp(*spent / maximum, 0.02, 1.0);
}

TimeProfileModel::TimeProfileModel(QObject* parent) : QAbstractListModel(parent) {}

// The whole change happens between the reset calls, so views drop their old indexes and read the
// new rows. A null document leaves the list empty, and a null current node leaves no row marked.
void TimeProfileModel::setGame(const GameDocument* document, MoveNode::Ptr current) {
    beginResetModel();
    document_ = document;
    line_.clear();
    spent_.clear();
    current_ = current ? current->id() : QUuid();
    if (document) {
        line_ = document->mainLine();
        spent_.reserve(line_.size());
        // Every node adds one entry, even without a known time, so the same row number fits both
        // line_ and spent_.
        for (const MoveNode::Ptr& node : line_)
            spent_.push_back(MoveClock::moveThinkSeconds(*node, *document));
    }
    maximum_ = scaleMaximum(spent_);
    endResetModel();
}

int TimeProfileModel::rowCount(const QModelIndex& parent) const {
    // A flat list: only the invalid root index has rows.
    return parent.isValid() ? 0 : static_cast<int>(line_.size());
}

QVariant TimeProfileModel::data(const QModelIndex& index, int role) const {
    // Turns away indexes of another model or beyond the last row, so the lookups below stay within
    // both vectors.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const auto row = static_cast<std::size_t>(index.row());
    const MoveNode& node = *line_[row];
    const std::optional<double> spent = spent_[row];
    // The node's side to move is the one after its move, so Black to move means White has just
    // played.
    const bool white = node.sideToMove() == chess::Color::black;
    switch (role) {
    case Qt::DisplayRole:
    case SanRole:
        return node.san().value_or(noTime);
    case NumberTextRole:
        // Only White's rows carry the number, so a pair of moves shows it once.
        return white ? QStringLiteral("%1.").arg(node.moveNumber()) : QString();
    case FractionRole:
        return fraction(spent, maximum_);
    case TimeTextRole:
        return spent ? MoveClock::thinkTimeText(*spent) : noTime;
    case TimeKnownRole:
        return spent.has_value();
    case CurrentRole:
        // The null test keeps a game without a current node from matching any row.
        return !current_.isNull() && node.id() == current_;
    case WhiteMoveRole:
        return white;
    default:
        return {};
    }
}

TimeProfileView::TimeProfileView(QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto* heading = new QLabel(QStringLiteral("PROFIL DE TEMPS"));
    QFont font = heading->font();
    font.setPointSizeF(12);
    font.setWeight(QFont::DemiBold);
    heading->setFont(font);
    QPalette palette = heading->palette();
    palette.setColor(QPalette::WindowText, Palette::textTertiary.resolve(this));
    heading->setPalette(palette);
    column->addWidget(heading);
    model_ = new TimeProfileModel(this);
    list_ = new QListView;
    list_->setModel(model_);
    list_->setItemDelegate(new TimeProfileDelegate(list_));
    list_->setSpacing(0);
    list_->setUniformItemSizes(true);
    list_->setFrameShape(QFrame::NoFrame);
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    list_->setFocusPolicy(Qt::NoFocus);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->viewport()->setAutoFillBackground(false);
    list_->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    // Adding the list to the layout also gives it this widget as parent, which then owns it.
    column->addWidget(list_);
    connect(list_, &QListView::clicked, this, [this](const QModelIndex& index) {
        // Rows count from 0 and the callback from 1: a click on the first move passes 1.
        if (onSelect_ && index.isValid())
            onSelect_(index.row() + 1);
    });
}

void TimeProfileView::setGame(const GameDocument* document, MoveNode::Ptr current) {
    // The model goes first because the height uses its new row count: 40 moves need 40 × 19 + 2 =
    // 762 pixels, and an empty game keeps the height of one row, 21.
    model_->setGame(document, std::move(current));
    // Tall enough for every row: the tab's own scroll area does the scrolling.
    list_->setFixedHeight(std::max(1, model_->rowCount()) * (rowHeight + rowSpacing) + 2);
}

} // namespace corvane
