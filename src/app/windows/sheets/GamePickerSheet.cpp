/*
 * Lists the games of one file and hands the chosen one to a callback. The model wraps the shared
 * documents and answers by role; the delegate paints each row from those roles and from the
 * document's tags, and the sheet puts both in a list. Clicks, double clicks and Return all end in
 * onSelect_ with the row's document, and none of them closes the sheet. sizeHint() and paint()
 * each work out the row's layout from the same fonts and margins, so they have to change together.
 */
#include "app/windows/sheets/GamePickerSheet.h"

#include "app/look/Appearance.h"
#include "app/look/Palette.h"
#include "app/look/SymbolIcons.h"
#include "app/look/Typography.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace corvane {

namespace {

const QString unknownDate = QStringLiteral("????.??.??");

QFont scaled(const QFont& base, int points, QFont::Weight weight) {
    QFont font = base;
    font.setPointSize(points);
    font.setWeight(weight);
    return font;
}

// Built at the first call, not at program start, then shared by sizeHint() and paint() so that
// both measure the same font.
const QFont& playerFont() {
    static const QFont font = scaled(Typography::regular13(), 13, QFont::DemiBold);
    return font;
}

const QFont& versusFont() {
    static const QFont font = scaled(Typography::regular13(), 12, QFont::Normal);
    return font;
}

// The list keeps a margin above and below its rows, outside the scrolled rows.
class PickerList : public QListView {
  public:
    // setViewportMargins() is protected in QAbstractScrollArea, so it takes a subclass to reach
    // it.
    explicit PickerList(QWidget* parent) : QListView(parent) { setViewportMargins(0, 4, 0, 4); }
};

constexpr int lineSpacing = 3;
constexpr int itemSpacing = 8;
constexpr int chevronPoints = 11;

} // namespace

// ---- Model ---------------------------------------------------------------------------

GamePickerModel::GamePickerModel(std::vector<std::shared_ptr<GameDocument>> documents, QObject* parent)
    : QAbstractListModel(parent), documents_(std::move(documents)) {}

// A flat list: a valid parent is a row, and rows have no children.
int GamePickerModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(documents_.size());
}

QVariant GamePickerModel::data(const QModelIndex& index, int role) const {
    // Turns away an invalid index, one of another model and a row past the end, so at() below
    // cannot throw.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const GameTags& tags = documents_.at(size_t(index.row()))->tags();
    switch (role) {
    case numberRole:
        return QString::asprintf("%lld", static_cast<long long>(index.row() + 1));
    case playersRole:
    case Qt::DisplayRole:
        return tags.white + QStringLiteral(" vs ") + tags.black;
    case Qt::AccessibleTextRole:
        return tags.white + QStringLiteral(" contre ") + tags.black;
    case dateRole:
        return dateText(tags);
    case resultRole:
        return GameResultInfo::rawValue(tags.result);
    default:
        return {};
    }
}

QString GamePickerModel::dateText(const GameTags& tags) {
    return tags.date == unknownDate ? QString() : tags.date;
}

// ---- Delegate ------------------------------------------------------------------------

bool GamePickerDelegate::hasSeparatorBelow(const QModelIndex& index) {
    // With three rows, rows 0 and 1 give true and row 2 false, as 2 + 1 is not below 3. Validity
    // is tested first because an invalid index has no model to ask.
    return index.isValid() && index.row() + 1 < index.model()->rowCount(index.parent());
}

QSize GamePickerDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    const int first = std::max(QFontMetrics(playerFont()).height(), QFontMetrics(versusFont()).height());
    const int second = std::max(QFontMetrics(Typography::regular11()).height(),
                                QFontMetrics(Typography::medium11()).height());
    const int width = option.rect.width() > 0 ? option.rect.width() : 0;
    return {width, verticalMargin * 2 + first + lineSpacing + second};
}

void GamePickerDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const {
    const QWidget* widget = option.widget;
    const QRect rect = option.rect;
    // Matched by restore() at the end; the return inside drawPart leaves only the lambda, so the
    // painter is still restored.
    painter->save();
    // The chosen row, which Return opens, stands out from a row under the pointer.
    if (option.state & QStyle::State_Selected) {
        QColor chosen = Palette::accent.resolve(widget);
        chosen.setAlphaF(0.22f);
        painter->fillRect(rect, chosen);
    } else if (option.state & QStyle::State_MouseOver) {
        painter->fillRect(rect, Palette::backgroundAlt.resolve(widget));
    }

    const QFontMetrics playerMetrics(playerFont());
    const QFontMetrics versusMetrics(versusFont());
    const int firstHeight = std::max(playerMetrics.height(), versusMetrics.height());
    const int secondHeight = std::max(QFontMetrics(Typography::regular11()).height(),
                                      QFontMetrics(Typography::medium11()).height());
    const int contentHeight = firstHeight + lineSpacing + secondHeight;
    // Centres the two lines; at the height from sizeHint() this leaves verticalMargin, 10 pixels,
    // above them.
    const int top = rect.top() + (rect.height() - contentHeight) / 2;
    int x = rect.left() + horizontalMargin;

    painter->setFont(Typography::monoRegular12());
    painter->setPen(Palette::strokeMuted.resolve(widget));
    // Right-aligned so that the units line up; the box spans the whole row to centre the number
    // across both text lines.
    painter->drawText(QRect(x, rect.top(), numberWidth, rect.height()), Qt::AlignRight | Qt::AlignVCenter,
                      index.data(GamePickerModel::numberRole).toString());
    // Now 16 + 28 + 12 = 56 from the row's left edge, the same as separatorIndent, so the
    // separator starts under the names.
    x += numberWidth + spacing;

    // The chevron's box first: the players' column stops short of it.
    const int chevronSize =
        QFontMetrics(scaled(Typography::regular11(), chevronPoints, QFont::Normal)).height();
    // QRect::right() is the last pixel inside the rectangle, hence the + 1. In a row from 0 to 439
    // with a size of 14, the box starts at 439 - 16 - 14 + 1 = 410 and ends at 423, which leaves
    // 16 pixels free.
    const QRect chevron(rect.right() - horizontalMargin - chevronSize + 1,
                        rect.top() + (rect.height() - chevronSize) / 2, chevronSize, chevronSize);
    const int columnRight = chevron.left() - spacing;

    // The cast is unchecked: the delegate works only on a GamePickerModel itself, not on a proxy
    // over one. playersRole gives the names already joined, but here each part has its own font
    // and colour.
    const GameTags& tags = static_cast<const GamePickerModel*>(index.model())->document(index.row())->tags();
    const int firstBaseline = top + (firstHeight + playerMetrics.ascent() - playerMetrics.descent()) / 2;
    // Draws one part and moves `at` past it and the gap. An empty part takes no room, so without a
    // date the result starts at the left. A text too long for the column is cut with an ellipsis,
    // and once `at` reaches columnRight the parts after it are left out.
    auto drawPart = [&](const QString& text, const QFont& font, const QColor& colour, int baseline, int& at) {
        if (text.isEmpty() || at >= columnRight)
            return;
        const QFontMetrics metrics(font);
        const QString shown = metrics.elidedText(text, Qt::ElideRight, columnRight - at);
        painter->setFont(font);
        painter->setPen(colour);
        painter->drawText(at, baseline, shown);
        at += metrics.horizontalAdvance(shown) + itemSpacing;
    };
    int lineX = x;
    drawPart(tags.white, playerFont(), Palette::textTitle.resolve(widget), firstBaseline, lineX);
    drawPart(QStringLiteral("vs"), versusFont(), Palette::strokeMuted.resolve(widget), firstBaseline, lineX);
    drawPart(tags.black, playerFont(), Palette::textTitle.resolve(widget), firstBaseline, lineX);

    const QFontMetrics smallMetrics(Typography::regular11());
    const int secondBaseline = top + firstHeight + lineSpacing + smallMetrics.ascent();
    lineX = x;
    drawPart(index.data(GamePickerModel::dateRole).toString(), Typography::regular11(),
             Palette::textQuaternary.resolve(widget), secondBaseline, lineX);
    drawPart(index.data(GamePickerModel::resultRole).toString(), Typography::medium11(),
             Palette::textTertiary.resolve(widget), secondBaseline, lineX);

    const qreal ratio = widget ? widget->devicePixelRatioF() : 1.0;
    painter->drawPixmap(chevron, SymbolIcons::pixmap(QStringLiteral("chevron.right"), chevronSize,
                                                     Palette::textDisabled.resolve(widget), ratio));

    if (hasSeparatorBelow(index))
        painter->fillRect(
            QRect(rect.left() + separatorIndent, rect.bottom(), rect.width() - separatorIndent, 1),
            Palette::borderSubtle.resolve(widget));
    painter->restore();
}

// ---- Sheet ---------------------------------------------------------------------------

GamePickerSheet::GamePickerSheet(std::vector<std::shared_ptr<GameDocument>> documents,
                                 std::function<void(const std::shared_ptr<GameDocument>&)> onSelect,
                                 QWidget* parent)
    : QDialog(parent), onSelect_(std::move(onSelect)) {
    setObjectName(QStringLiteral("corvane.gamePicker"));
    setWindowTitle(QStringLiteral("Choisir une partie"));
    setWindowModality(Qt::WindowModal);
    setFixedSize(sheetWidth, sheetHeight);
    setAutoFillBackground(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    titleBar_ = new QWidget(this);
    titleBar_->setAutoFillBackground(true);
    auto* bar = new QHBoxLayout(titleBar_);
    bar->setContentsMargins(16, 16, 16, 16);
    title_ = new QLabel(QStringLiteral("Choisir une partie"), titleBar_);
    title_->setFont(Typography::semibold16());
    bar->addWidget(title_);
    bar->addStretch(1);
    close_ = new QToolButton(titleBar_);
    close_->setObjectName(QStringLiteral("corvane.gamePicker.close"));
    close_->setAutoRaise(true);
    close_->setAccessibleName(QStringLiteral("Fermer"));
    close_->setToolTip(QStringLiteral("Fermer"));
    close_->setMinimumSize(24, 24);
    close_->setFocusPolicy(Qt::TabFocus);
    connect(close_, &QToolButton::clicked, this, &QDialog::reject);
    bar->addWidget(close_);
    layout->addWidget(titleBar_);

    divider_ = new QFrame(this);
    divider_->setFixedHeight(1);
    divider_->setAutoFillBackground(true);
    layout->addWidget(divider_);

    model_ = new GamePickerModel(std::move(documents), this);
    list_ = new PickerList(this);
    list_->setObjectName(QStringLiteral("corvane.gamePicker.list"));
    list_->setModel(model_);
    // setItemDelegate() takes no ownership, so the list is made the delegate's parent and deletes
    // it.
    list_->setItemDelegate(new GamePickerDelegate(list_));
    list_->setFrameShape(QFrame::NoFrame);
    // Lets the view measure one row for all of them, which holds because the height in sizeHint()
    // depends on the fonts alone.
    list_->setUniformItemSizes(true);
    list_->setMouseTracking(true);
    // The arrows choose a row and Return opens it; the first is chosen to begin with.
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Both mouse signals end here. A double click sends clicked and then doubleClicked, so
    // onSelect_ can be called twice for one game and has to bear it.
    auto select = [this](const QModelIndex& index) {
        if (index.isValid() && onSelect_)
            onSelect_(model_->document(index.row()));
    };
    connect(list_, &QListView::clicked, this, select);
    // The view swallows a double click's second release: the second click is this.
    connect(list_, &QListView::doubleClicked, this, select);
    layout->addWidget(list_, 1);
    // An empty list gets no current row, and Return then opens nothing.
    if (model_->rowCount() > 0)
        list_->setCurrentIndex(model_->index(0));
    list_->setFocus(Qt::OtherFocusReason);
    // A window of its own: it takes the scheme of the window it opens over.
    if (parent)
        takeColorScheme(this, colorSchemeOf(parent));
    // Comes after the children are made, as it uses them without a null test, and after the scheme
    // is taken, as it resolves its colours against the sheet.
    applyScheme();
}

void GamePickerSheet::keyPressEvent(QKeyEvent* event) {
    // Return, which the list passes on, opens the chosen game.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Accepted even when no row is chosen, so Return goes no further than this sheet. Escape
        // and the other keys are left to QDialog.
        event->accept();
        const QModelIndex chosen = list_->currentIndex();
        if (chosen.isValid() && onSelect_)
            onSelect_(model_->document(chosen.row()));
        return;
    }
    QDialog::keyPressEvent(event);
}

void GamePickerSheet::changeEvent(QEvent* event) {
    // The scheme the sheet is given as it shows, and any later change of it.
    paletteFollower_.follow(event, [this] { applyScheme(); });
    QDialog::changeEvent(event);
}

void GamePickerSheet::applyScheme() {
    const QColor background = Palette::background.resolve(this);
    // Window is the role plain widgets fill with and Base the one item views use, so one helper
    // serves both.
    auto fill = [](QWidget* widget, const QColor& colour) {
        QPalette palette = widget->palette();
        palette.setColor(QPalette::Window, colour);
        palette.setColor(QPalette::Base, colour);
        widget->setPalette(palette);
    };
    fill(this, background);
    fill(titleBar_, Palette::backgroundDeep.resolve(this));
    fill(divider_, Palette::border.resolve(this));
    fill(list_, background);
    fill(list_->viewport(), background);
    QPalette titlePalette = title_->palette();
    titlePalette.setColor(QPalette::WindowText, Palette::textTitle.resolve(this));
    title_->setPalette(titlePalette);
    const QFont closeFont = scaled(Typography::medium13(), 13, QFont::Medium);
    const int iconSize = QFontMetrics(closeFont).height();
    close_->setIconSize({iconSize, iconSize});
    // The colour is drawn into the pixmap, so the icon has to be made again for each scheme.
    close_->setIcon(QIcon(SymbolIcons::pixmap(QStringLiteral("xmark"), iconSize,
                                              Palette::textTertiary.resolve(this), devicePixelRatioF())));
}

} // namespace corvane
