/*
 * Shows the progress of a batch analysis queue in a window-modal sheet and lets the user cancel
 * what is left. The list reads its rows from a BatchProgressModel and a delegate paints them,
 * while the header and footer are updated by hand. Each connected queue signal leads to refresh,
 * which recomputes the status, the bar and the cancel button from the queue's current state. A
 * colour scheme change leads to applyScheme, which recolours the widgets and then calls refresh
 * for the colours that depend on that state. Cancelling passes through a confirmation alert before
 * the queue is touched.
 */
#include "app/windows/sheets/BatchProgressSheet.h"

#include "app/look/Alert.h"
#include "app/look/Appearance.h"
#include "app/look/Palette.h"
#include "app/look/SymbolIcons.h"
#include "app/look/Typography.h"
#include "core/session/BatchAnalysisQueue.h"
#include "core/session/BatchProgressModel.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMessageBox>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace corvane {

namespace {

using Kind = BatchProgressModel::RowKind;
using Tone = BatchProgressModel::Tone;

// Works on a copy, so the font passed in, often one shared by the whole application, keeps its
// size and weight.
QFont sized(const QFont& base, int points, QFont::Weight weight) {
    QFont font = base;
    font.setPointSize(points);
    font.setWeight(weight);
    return font;
}

// The switch has no default, which lets the compiler warn when a tone is added. Secondary, and a
// model integer that matches no tone, end on the tertiary text colour.
QColor toneColor(Tone tone, const QWidget* widget) {
    switch (tone) {
    case Tone::success:
        return Palette::success.resolve(widget);
    case Tone::failure:
        return Palette::danger.resolve(widget);
    case Tone::accent:
        return Palette::accent.resolve(widget);
    case Tone::secondary:
        break;
    }
    return Palette::textTertiary.resolve(widget);
}

// Draws the sheet's rows: section headers, finished and waiting rows with a
// symbol, and the current game on an accent-tinted background.
class RowDelegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Gives a height per kind that must match the insets used in paint. The width of 0 leaves it
    // to the list to stretch rows across its viewport.
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override {
        const auto kind = Kind(index.data(BatchProgressModel::KindRole).toInt());
        const QFont& font = kind == Kind::header ? headerFont() : nameFont();
        const int text = QFontMetrics(font).height();
        switch (kind) {
        case Kind::header:
            // 8 above and 2 below the text, plus the 4 that separate rows. A text height of 13
            // gives 27; paint takes off 4, then 10, and has 13 left for the text.
            return {0, text + 8 + 2 + 4};
        case Kind::current:
            // The 16 is the height of the symbol box, so a small font cannot make the row shorter
            // than its symbol. A text height of 17 gives 33 here and 29 for a finished or waiting
            // row.
            return {0, std::max(text, 16) + 12 + 4};
        default:
            return {0, std::max(text, 16) + 8 + 4};
        }
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const QWidget* view = option.widget;
        const auto kind = Kind(index.data(BatchProgressModel::KindRole).toInt());
        const QString text = index.data(Qt::DisplayRole).toString();
        // Rows sit 4 apart, as in a stack with that spacing.
        QRect row = option.rect.adjusted(0, 2, 0, -2);
        // Each way out of this method after this point must call restore, including the early
        // return for headers, or the pen and font would leak into the next row.
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        if (kind == Kind::header) {
            painter->setFont(headerFont());
            painter->setPen(Palette::textTertiary.resolve(view));
            painter->drawText(row.adjusted(0, 8, 0, -2), Qt::AlignLeft | Qt::AlignVCenter, text);
            painter->restore();
            return;
        }
        // The tint is painted first so that the symbol and texts land on top of it.
        if (kind == Kind::current) {
            QColor tint = Palette::accent.resolve(view);
            tint.setAlphaF(0.08);
            QPainterPath path;
            path.addRoundedRect(row, 3, 3);
            painter->fillPath(path, tint);
        }
        QRect content = row.adjusted(8, 0, -8, 0);
        const auto tone = Tone(index.data(BatchProgressModel::ToneRole).toInt());
        // The leading symbol in a 16-wide frame; the current game has a spinner's place.
        const QRect symbolBox(content.left(), content.center().y() - 8, 16, 16);
        if (kind == Kind::current) {
            QPen pen(Palette::accent.resolve(view), 2);
            painter->setPen(pen);
            // Qt counts arc angles in sixteenths of a degree, and a negative span runs clockwise.
            // The arc starts at 12 o'clock and covers 270 degrees, leaving the upper left quarter
            // open. The inset of 2 keeps the 2-wide pen inside the box.
            painter->drawArc(symbolBox.adjusted(2, 2, -2, -2), 90 * 16, -270 * 16);
        } else {
            const QString symbol = index.data(BatchProgressModel::SymbolRole).toString();
            // The pixmap is rendered for the view's pixel ratio to stay sharp on dense screens;
            // without a widget in the option, 1.0 is used.
            const QPixmap pixmap = SymbolIcons::pixmap(symbol, 14, toneColor(tone, view),
                                                       view ? view->devicePixelRatioF() : 1.0);
            painter->drawPixmap(symbolBox.adjusted(1, 1, -1, -1), pixmap);
        }
        // QRect::right() is the last column inside the box, hence the 1 before the gap of 10. A
        // box starting at 8 ends at 23, so the text starts at 34.
        content.setLeft(symbolBox.right() + 1 + 10);

        const QString trailing = index.data(BatchProgressModel::TrailingRole).toString();
        // Stays 0 when the row has no trailing text, which leaves the full width to the name.
        // Otherwise it becomes the text's width plus a gap of 10: 40 wide takes 50 from the name.
        int trailingWidth = 0;
        if (!trailing.isEmpty()) {
            painter->setFont(trailingFont());
            trailingWidth = QFontMetrics(trailingFont()).horizontalAdvance(trailing);
            painter->setPen(kind == Kind::current ? Palette::accent.resolve(view)
                                                  : Palette::textTertiary.resolve(view));
            painter->drawText(content, Qt::AlignRight | Qt::AlignVCenter, trailing);
            trailingWidth += 10;
        }
        painter->setFont(nameFont());
        painter->setPen(kind == Kind::current ? Palette::textTitle.resolve(view)
                                              : Palette::textPrimary.resolve(view));
        const QRect nameBox = content.adjusted(0, 0, -trailingWidth, 0);
        // Eliding in the middle keeps both the start and the end of a long name readable.
        const QString shown = QFontMetrics(nameFont()).elidedText(text, Qt::ElideMiddle, nameBox.width());
        painter->drawText(nameBox, Qt::AlignLeft | Qt::AlignVCenter, shown);
        painter->restore();
    }

    static const QFont& headerFont() {
        // Built on the first call and kept, so sizeHint and paint measure and draw with the same
        // font and can hold it by reference.
        static const QFont font = sized(Typography::semibold11(), 10, QFont::DemiBold);
        return font;
    }
    static const QFont& nameFont() { return Typography::monoRegular13(); }
    static const QFont& trailingFont() { return Typography::medium11(); }
};

// The rows keep clear of the sheet's edges, as padded content of a scroll area.
class PaddedList : public QListView {
  public:
    // setViewportMargins is protected in Qt, which is why a subclass is needed to call it.
    explicit PaddedList(QWidget* parent) : QListView(parent) { setViewportMargins(12, 8, 12, 8); }
};

// The line has no colour of its own: it fills itself with its palette's Window colour, which
// applyScheme sets for the widgets listed in dividers_.
QWidget* divider(QWidget* parent) {
    auto* line = new QWidget(parent);
    line->setFixedHeight(1);
    line->setAutoFillBackground(true);
    return line;
}

} // namespace

// Builds the widgets, then connects the signals, then paints the first state. The model is a child
// of the sheet and goes with it; the queue is merely referred to.
BatchProgressSheet::BatchProgressSheet(BatchAnalysisQueue& queue, Settings* settings, QWidget* parent)
    : QDialog(parent), queue_(&queue), model_(new BatchProgressModel(queue, this)) {
    setObjectName(QStringLiteral("corvane.batchProgressSheet"));
    setWindowTitle(QStringLiteral("Analyse en lot"));
    setWindowModality(Qt::WindowModal);
    setMinimumSize(520, 420);
    resize(580, 520);
    setAutoFillBackground(true);

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    auto* header = new QWidget(this);
    auto* headerLayout = new QVBoxLayout(header);
    headerLayout->setContentsMargins(12, 8, 12, 8);
    headerLayout->setSpacing(6);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(6);
    icon_ = new QLabel(header);
    icon_->setFixedSize(16, 16);
    title_ = new QLabel(QStringLiteral("Analyse en lot"), header);
    title_->setFont(Typography::semibold12());
    status_ = new QLabel(header);
    status_->setObjectName(QStringLiteral("corvane.batchStatus"));
    // Plain text stops the label from interpreting a status that happens to look like markup.
    status_->setTextFormat(Qt::PlainText);
    titleRow->addWidget(icon_, 0, Qt::AlignVCenter);
    titleRow->addWidget(title_, 0, Qt::AlignVCenter);
    titleRow->addStretch(1);
    titleRow->addWidget(status_, 0, Qt::AlignVCenter);
    headerLayout->addLayout(titleRow);
    progress_ = new QProgressBar(header);
    progress_->setObjectName(QStringLiteral("corvane.batchProgress"));
    // The bar takes integers, so progress is counted in thousandths: refresh turns 0.4567 into
    // 457.
    progress_->setRange(0, 1000);
    progress_->setTextVisible(false);
    progress_->setFixedHeight(6);
    headerLayout->addWidget(progress_);
    root->addWidget(header);

    dividers_ << divider(this);
    root->addWidget(dividers_.back());

    list_ = new PaddedList(this);
    list_->setObjectName(QStringLiteral("corvane.batchList"));
    list_->setModel(model_);
    // The view does not take ownership of its delegate; making the list its parent is what gets it
    // deleted.
    list_->setItemDelegate(new RowDelegate(list_));
    list_->setFrameShape(QFrame::NoFrame);
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    list_->setFocusPolicy(Qt::NoFocus);
    list_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Row heights differ by kind, so the list must ask for each one instead of reusing a single
    // size.
    list_->setUniformItemSizes(false);
    list_->setMouseTracking(true);
    root->addWidget(list_, 1);

    dividers_ << divider(this);
    root->addWidget(dividers_.back());

    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(12, 8, 12, 8);
    cancel_ = new QPushButton(QStringLiteral("Annuler la file"), this);
    cancel_->setObjectName(QStringLiteral("corvane.batchCancel"));
    // Dialog buttons are auto-default unless told otherwise; without this, Enter would trigger the
    // cancel button when it has the focus.
    cancel_->setAutoDefault(false);
    close_ = new QPushButton(QStringLiteral("Fermer"), this);
    close_->setObjectName(QStringLiteral("corvane.batchClose"));
    close_->setDefault(true);
    footer->addWidget(cancel_);
    footer->addStretch(1);
    footer->addWidget(close_);
    root->addLayout(footer);

    connect(close_, &QPushButton::clicked, this, &QDialog::accept);
    // Qt tells the main Return key from the keypad's Enter, so Ctrl with either needs its own
    // shortcut. Plain Enter is handled by the default button.
    for (const auto key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto* shortcut = new QShortcut(QKeySequence(QKeyCombination(Qt::ControlModifier, key)), this);
        connect(shortcut, &QShortcut::activated, this, &QDialog::accept);
    }
    connect(cancel_, &QPushButton::clicked, this, &BatchProgressSheet::askToCancel);

    // The braced list compiles because these signals share one signature; a signal with other
    // parameters needs its own connect.
    for (auto signal : {&BatchAnalysisQueue::pendingChanged, &BatchAnalysisQueue::completedChanged,
                        &BatchAnalysisQueue::totalChanged, &BatchAnalysisQueue::currentProgressChanged})
        connect(&queue, signal, this, &BatchProgressSheet::refresh);
    if (WindowAppearance* appearance = WindowAppearance::attach(this, settings))
        connect(appearance, &WindowAppearance::colorSchemeChanged, this, &BatchProgressSheet::applyScheme);
    // Must come after the widgets are created, since it and the refresh it calls use nearly all of
    // them. It also sets the initial colours when attach returns null.
    applyScheme();
}

// Recomputes everything from the queue rather than from a signal's arguments, so it can be called
// at any time and in any order. With a null queue_ the last state stays on screen.
void BatchProgressSheet::refresh() {
    if (!queue_)
        return;
    const bool running = !queue_->pending().empty();
    status_->setText(BatchProgressModel::statusText(*queue_));
    status_->setFont(running ? Typography::semibold16() : Typography::regular13());
    // The colour follows both the running state and the scheme, so it is resolved anew on each
    // call.
    QPalette palette = status_->palette();
    palette.setColor(QPalette::WindowText,
                     running ? Palette::textTitle.resolve(this) : Palette::textTertiary.resolve(this));
    status_->setPalette(palette);
    // With an empty total there is nothing to measure, so the bar is hidden instead of standing at
    // zero.
    progress_->setVisible(queue_->total() >= 1);
    progress_->setValue(int(std::lround(BatchProgressModel::overallProgress(*queue_) * 1000)));
    cancel_->setVisible(running);
}

// Resolves each colour again for the current scheme, as palettes and pixmaps keep the values they
// were given.
void BatchProgressSheet::applyScheme() {
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Palette::backgroundAlt.resolve(this));
    palette.setColor(QPalette::Base, Palette::backgroundAlt.resolve(this));
    palette.setColor(QPalette::Highlight, Palette::accent.resolve(this));
    setPalette(palette);
    // The dividers need their own Window colour; otherwise they would inherit the sheet's
    // background and vanish into it.
    for (QWidget* line : dividers_) {
        QPalette p = line->palette();
        p.setColor(QPalette::Window, Palette::border.resolve(this));
        line->setPalette(p);
    }
    QPalette bar = progress_->palette();
    bar.setColor(QPalette::Highlight, Palette::accent.resolve(this));
    progress_->setPalette(bar);
    // The accent is baked into the pixmap, so a new scheme needs a new rendering.
    icon_->setPixmap(SymbolIcons::pixmap(QStringLiteral("tray.full.fill"), 16, Palette::accent.resolve(this),
                                         devicePixelRatioF()));
    // The delegate resolves its colours while painting, so a repaint is enough for the rows.
    list_->viewport()->update();
    refresh();
}

void BatchProgressSheet::askToCancel() {
    // While an alert is held here, another request opens no second one.
    if (confirmation_)
        return;
    auto* alert = makeAlert(
        this, QStringLiteral("corvane.batchCancelAlert"), QStringLiteral("Annuler toute la file ?"),
        QStringLiteral(
            "La partie en cours d'analyse sera abandonnée. Les coups déjà classifiés restent en cache."));
    QPushButton* confirm = alert->addButton(QStringLiteral("Annuler la file"), QMessageBox::DestructiveRole);
    confirm->setObjectName(QStringLiteral("corvane.batchCancelConfirm"));
    QPushButton* keep = alert->addButton(QStringLiteral("Continuer"), QMessageBox::RejectRole);
    keep->setObjectName(QStringLiteral("corvane.batchCancelKeep"));
    // Enter and Escape both choose to continue, so dropping the queue takes a deliberate choice of
    // the other button.
    alert->setDefaultButton(keep);
    alert->setEscapeButton(keep);
    connect(alert, &QMessageBox::buttonClicked, this, [this, confirm](QAbstractButton* button) {
        // The alert is opened without blocking, so the queue may have gone by the time the answer
        // arrives and is tested again. The confirm pointer is compared, not dereferenced.
        if (button != confirm || !queue_)
            return;
        queue_->cancelAll();
        // A confirmed cancellation also closes the sheet; keeping the queue leaves it open.
        accept();
    });
    confirmation_ = alert;
    alert->open();
}

} // namespace corvane
