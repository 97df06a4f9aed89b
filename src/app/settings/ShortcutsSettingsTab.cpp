/*
 * Lists the shortcuts, one row of widgets for each row of the model, and lets the user record,
 * restore or reset them. The model holds the state: a row keeps its number and reads the caps, the
 * custom mark and the recording flag through roles. A click on the caps asks the model to record,
 * and `dataChanged` then refreshes the rows in its range, which swap the caps for a prompt and
 * focus the recorder. The recorder's callbacks go back to the model, and a conflict it announces
 * becomes an alert whose buttons give the answer.
 */
#include "app/settings/ShortcutsSettingsTab.h"

#include "app/look/Alert.h"
#include "app/look/AppTooltip.h"
#include "app/look/Palette.h"
#include "app/look/SymbolIcons.h"
#include "app/look/Typography.h"
#include "app/settings/SettingsForm.h"
#include "app/settings/ShortcutRecorder.h"
#include "app/widgets/BrowserDivider.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace corvane {

namespace {

QColor withAlpha(QColor color, double alpha) {
    color.setAlphaF(float(alpha));
    return color;
}

QFont capFont(bool modifier) {
    return Typography::sized(11, QFont::Medium, !modifier);
}

// Measured in the font `paintEvent` draws with; the two must agree or the text would not fit its
// box. A key text 7 points wide needs 7 + 2 × 6 = 19 and is raised to 22, while one of 14 points
// takes 26.
QSizeF capSize(const QString& cap) {
    const bool modifier = ShortcutsListModel::isModifierCap(cap);
    const QFontMetricsF metrics(capFont(modifier));
    const double padding = modifier ? 5 : 6;
    const double width = std::max(metrics.horizontalAdvance(cap) + 2 * padding, modifier ? 18.0 : 22.0);
    return {width, metrics.height() + 4};
}

// The custom marker: a 5-point accent dot, or nothing.
class Marker : public QWidget {
  public:
    // The size stays the same when unlit, so the labels of default and custom rows line up.
    // Setting `lit` does not repaint: the caller has to call `update()`.
    explicit Marker(QWidget* parent) : QWidget(parent) { setFixedSize(5, 5); }
    bool lit = false;

  protected:
    void paintEvent(QPaintEvent*) override {
        if (!lit)
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Palette::accent.resolve(this));
        painter.drawEllipse(QRectF(0, 0, 5, 5));
    }
};

// The frame around the prompt while a row records.
class RecordingFrame : public QWidget {
  public:
    using QWidget::QWidget;

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor accent = Palette::accent.resolve(this);
        painter.setPen(QPen(withAlpha(accent, 0.4), 1));
        painter.setBrush(withAlpha(accent, 0.06));
        // Inset by half the pen's width, so the outline is not cut at the widget's edges.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    }
};

} // namespace

// ---- KeyCapsView --------------------------------------------------------------------

KeyCapsView::KeyCapsView(QWidget* parent) : QWidget(parent) {
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void KeyCapsView::setCaps(const QStringList& caps) {
    // A refresh that leaves the keys alone stops here, without a new layout or repaint.
    if (caps_ == caps)
        return;
    caps_ = caps;
    // The size policy is fixed, so the layout has to be told that the size hint has changed.
    updateGeometry();
    update();
}

QSize KeyCapsView::sizeHint() const {
    double width = 0;
    double height = 0;
    for (const QString& cap : caps_) {
        const QSizeF size = capSize(cap);
        // The gap of 3 goes before every cap but the first: widths of 18, 18 and 22 add up to 18 +
        // 3 + 18 + 3 + 22 = 64.
        width += size.width() + (width > 0 ? 3 : 0);
        height = std::max(height, size.height());
    }
    // Rounded up so that no fraction of a cap is cut off. A single cap of 22 still asks for 60,
    // which leaves a wider target for the click.
    return {int(std::ceil(std::max(width, 60.0))), int(std::ceil(height))};
}

// Adds up the widths as `sizeHint` does but without its minimum, so the spare room falls on the
// left: one cap of 22 in a view 60 wide starts at x = 38. The rectangles are in the order of
// `caps_`, one for each, and `paintEvent` pairs them by index.
std::vector<QRectF> KeyCapsView::capRects() const {
    std::vector<QRectF> rects;
    double total = 0;
    for (const QString& cap : caps_)
        total += capSize(cap).width() + (total > 0 ? 3 : 0);
    // Aligned to the trailing edge.
    double x = width() - total;
    for (const QString& cap : caps_) {
        const QSizeF size = capSize(cap);
        rects.emplace_back(x, (height() - size.height()) / 2, size.width(), size.height());
        x += size.width() + 3;
    }
    return rects;
}

void KeyCapsView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const auto rects = capRects();
    for (int i = 0; i < caps_.size(); ++i) {
        const QRectF box = rects[std::size_t(i)];
        painter.setPen(QPen(QColor(128, 128, 128, 64), 0.5));
        painter.setBrush(QColor(128, 128, 128, 31));
        // A quarter of a point is half the pen's width, which keeps the hairline inside the cap's
        // rectangle.
        painter.drawRoundedRect(box.adjusted(0.25, 0.25, -0.25, -0.25), 4, 4);
        painter.setFont(capFont(ShortcutsListModel::isModifierCap(caps_[i])));
        painter.setPen(Palette::textPrimary.resolve(this));
        painter.drawText(box, Qt::AlignCenter, caps_[i]);
    }
}

void KeyCapsView::mouseReleaseEvent(QMouseEvent* event) {
    // Decided on release: sliding off the caps before letting go abandons the click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
}

// ---- ShortcutRow --------------------------------------------------------------------

ShortcutRow::ShortcutRow(ShortcutsListModel& model, int row, AppTooltips* tooltips, QWidget* parent)
    : QWidget(parent), model_(model), row_(row), tooltips_(tooltips) {
    const QModelIndex index = model.index(row);
    setObjectName(QStringLiteral("corvane.shortcuts.") +
                  index.data(ShortcutsListModel::actionRole).toString());
    setMinimumHeight(36);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 14, 0);
    layout->setSpacing(0);
    layout->addSpacing(10);
    marker_ = new Marker(this);
    layout->addWidget(marker_, 0, Qt::AlignVCenter);
    layout->addSpacing(8);
    auto* label = new QLabel(index.data().toString(), this);
    label->setTextFormat(Qt::PlainText);
    label->setFont(Typography::regular13());
    // The label gives way to the keys, never the other way round: it wraps
    // rather than run under them.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    label->setWordWrap(true);
    layout->addWidget(label, 1);
    layout->addSpacing(8);

    // The holder and the recording frame take turns at the end of the row: `refresh` shows one and
    // hides the other.
    auto* capsHolder = new QWidget(this);
    auto* capsLayout = new QHBoxLayout(capsHolder);
    capsLayout->setContentsMargins(0, 0, 0, 0);
    capsLayout->addStretch();
    caps_ = new KeyCapsView(capsHolder);
    // Drawn from the trailing edge: squeezed, the caps would spill over the label.
    caps_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    capsLayout->addWidget(caps_);
    layout->addWidget(capsHolder);
    capsHolder_ = capsHolder;
    // The row stores no action, so the model is asked for it at the time of the click.
    connect(caps_, &KeyCapsView::clicked, this, [this] { model_.startRecording(model_.actionAt(row_)); });

    auto* recording = new RecordingFrame(this);
    auto* recordingLayout = new QHBoxLayout(recording);
    recordingLayout->setContentsMargins(10, 4, 10, 4);
    recordingLayout->setSpacing(6);
    auto* prompt = new SettingsCaption(QStringLiteral("Appuyez sur une touche…"), recording);
    // Captions wrap by default; the prompt has to stay on one line beside the cancel button.
    prompt->setWordWrap(false);
    QFont italic = Typography::medium11();
    italic.setItalic(true);
    prompt->setFont(italic);
    recordingLayout->addWidget(prompt);
    recorder_ = new ShortcutRecorder(recording);
    // None of these three calls names an action: the model applies them to the one it is
    // recording.
    recorder_->onRecord = [this](const ShortcutBinding& binding) { model_.applyRecorded(binding); };
    recorder_->onClear = [this] { model_.restoreDefault(); };
    recorder_->onCancel = [this] { model_.cancelRecording(); };
    recordingLayout->addWidget(recorder_);
    cancel_ = new QToolButton(recording);
    cancel_->setAutoRaise(true);
    cancel_->setMinimumSize(24, 24);
    cancel_->setIcon(QIcon(SymbolIcons::pixmap(QStringLiteral("xmark.circle.fill"), 12,
                                               Palette::textSecondary.resolve(this), devicePixelRatioF())));
    cancel_->setAccessibleName(QStringLiteral("Annuler l'enregistrement du raccourci"));
    // Clicking the cross must not take the focus from the recorder, which receives keys only while
    // it has it.
    cancel_->setFocusPolicy(Qt::NoFocus);
    connect(cancel_, &QToolButton::clicked, this, [this] { model_.cancelRecording(); });
    recordingLayout->addWidget(cancel_);
    layout->addWidget(recording);
    recording_ = recording;
    // Sets the marker, the caps and the visible half of the row from the model; until then both
    // halves are in the layout.
    refresh();
}

// Read from the model at each call rather than kept in the row, so `refresh` and `paintEvent`
// cannot disagree with it.
bool ShortcutRow::isRecording() const {
    return model_.index(row_).data(ShortcutsListModel::recordingRole).toBool();
}

void ShortcutRow::refresh() {
    const QModelIndex index = model_.index(row_);
    const bool custom = index.data(ShortcutsListModel::customRole).toBool();
    // The cast holds because the constructor always puts a `Marker` in this member.
    auto* marker = static_cast<Marker*>(marker_);
    marker->lit = custom;
    marker->update();
    giveTooltip(tooltips_, marker_, custom ? QStringLiteral("Raccourci personnalisé") : QString());
    caps_->setCaps(index.data(ShortcutsListModel::capsRole).toStringList());
    const bool recording = isRecording();
    capsHolder_->setVisible(!recording);
    recording_->setVisible(recording);
    // The focus request is queued and so runs once the frame is visible. Repeating it at a later
    // refresh is harmless, as a recorder that already has the focus ignores it.
    if (recording)
        recorder_->requestFocus();
    // The row's own background depends on the recording flag too, so it is repainted along with
    // its children.
    update();
}

void ShortcutRow::paintEvent(QPaintEvent*) {
    if (!isRecording())
        return;
    QPainter painter(this);
    const QColor accent = Palette::accent.resolve(this);
    painter.fillRect(rect(), withAlpha(accent, 0.08));
    // Drawn after the wash so that the bar at the left edge keeps the full accent colour.
    painter.fillRect(QRect(0, 0, 2, height()), accent);
}

// ---- ShortcutsSettingsTab -----------------------------------------------------------

ShortcutsSettingsTab::ShortcutsSettingsTab(ShortcutsStore& store, AppTooltips* tooltips, QWidget* parent)
    : QWidget(parent), model_(store) {
    setObjectName(QStringLiteral("corvane.settings.shortcuts"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 12, 0, 0);
    auto* pane = new QWidget(this);
    pane->setFixedSize(520, 460);
    outer->addWidget(pane, 0, Qt::AlignHCenter | Qt::AlignTop);
    outer->addStretch();

    auto* column = new QVBoxLayout(pane);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* scroll = new QScrollArea(pane);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* list = new QWidget(scroll);
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 4, 0, 4);
    rows->setSpacing(0);
    // Rows are created here and nowhere else, in model order: `rows_[i]` shows model row i, and
    // the `dataChanged` handler below indexes on that.
    for (int i = 0; i < model_.rowCount(); ++i) {
        auto* row = new ShortcutRow(model_, i, tooltips, list);
        rows_.push_back(row);
        rows->addWidget(row);
        // Dividers go between rows and not after the last one, so 5 rows get 4.
        if (i + 1 < model_.rowCount()) {
            auto* divider = new QWidget(list);
            auto* indent = new QHBoxLayout(divider);
            indent->setContentsMargins(16, 0, 0, 0);
            indent->addWidget(new BrowserDivider(Qt::Horizontal, Palette::border, divider));
            dividers_.push_back(divider);
            rows->addWidget(divider);
        }
    }
    // Takes up the height left under a short list, which would otherwise be shared out among the
    // rows.
    rows->addStretch();
    scroll->setWidget(list);
    column->addWidget(scroll, 1);
    column->addWidget(new BrowserDivider(Qt::Horizontal, Palette::border, pane));

    auto* footer = new QWidget(pane);
    auto* footerLayout = new QHBoxLayout(footer);
    footerLayout->setContentsMargins(14, 8, 14, 8);
    auto* help =
        new SettingsCaption(QStringLiteral("Cliquez sur un raccourci pour le modifier. Backspace pour "
                                           "restaurer le défaut, Échap pour annuler."),
                            footer);
    footerLayout->addWidget(help, 1);
    reset_ = new QPushButton(QStringLiteral("Tout réinitialiser"), footer);
    reset_->setFlat(true);
    reset_->setFont(Typography::regular11());
    reset_->setAutoDefault(false);
    connect(reset_, &QPushButton::clicked, this, &ShortcutsSettingsTab::confirmReset);
    footerLayout->addWidget(reset_);
    column->addWidget(footer);

    connect(&model_, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& from, const QModelIndex& to) {
                // Both ends are included: a change from row 2 to row 4 refreshes three rows. A row
                // outside the range keeps what it shows, so the one that stops recording has to be
                // covered as well as the one that starts.
                for (int i = from.row(); i <= to.row(); ++i)
                    rows_[std::size_t(i)]->refresh();
            });
    connect(&model_, &ShortcutsListModel::userEntriesChanged, this, &ShortcutsSettingsTab::refreshFooter);
    connect(&model_, &ShortcutsListModel::conflictChanged, this, &ShortcutsSettingsTab::showConflict);
    // The signal reports later changes only, so the button's first state is set by hand.
    refreshFooter();
}

void ShortcutsSettingsTab::setBeep(std::function<void()> beep) {
    // Every recorder gets its own copy. An empty function brings back the application's beep.
    for (ShortcutRow* row : rows_)
        row->recorder()->beep = beep;
}

void ShortcutsSettingsTab::refreshFooter() {
    reset_->setVisible(model_.hasUserEntries());
}

// Makes the alert match the model: no conflict removes the one on show, and a new conflict
// replaces it.
void ShortcutsSettingsTab::showConflict() {
    const auto& conflict = model_.conflict();
    if (!conflict) {
        // An answer given in the alert can lead back here while its `finished` signal is still
        // being delivered. Deleting it at once would destroy the sender in the middle of its own
        // signal, hence the deferred deletion.
        if (conflictAlert_)
            conflictAlert_->deleteLater();
        conflictAlert_ = nullptr;
        return;
    }
    if (conflictAlert_)
        conflictAlert_->deleteLater();
    auto* alert =
        new QMessageBox(QMessageBox::Warning, QStringLiteral("Conflit de raccourci"),
                        ShortcutsListModel::conflictMessage(*conflict), QMessageBox::NoButton, this);
    alert->setObjectName(QStringLiteral("corvane.shortcuts.conflict"));
    fitAlertTitle(alert);
    alert->setWindowModality(Qt::WindowModal);
    alert->setTextFormat(Qt::PlainText);
    QPushButton* replace = alert->addButton(QStringLiteral("Remplacer"), QMessageBox::DestructiveRole);
    QPushButton* cancel = alert->addButton(QStringLiteral("Annuler"), QMessageBox::RejectRole);
    // Return replaces the other shortcut; Escape, like closing the alert, counts as cancelling.
    alert->setDefaultButton(replace);
    alert->setEscapeButton(cancel);
    connect(alert, &QMessageBox::finished, this, [this, alert, replace] {
        // An alert that was replaced or withdrawn may still exist until its deferred deletion; its
        // answer must not be applied to the conflict that followed.
        if (alert != conflictAlert_)
            return;
        if (alert->clickedButton() == replace)
            model_.replaceConflicting();
        else
            model_.cancelRecording();
    });
    // Stored before the alert opens, since the handler above compares against it.
    conflictAlert_ = alert;
    // Returns at once; the answer comes later through `finished`.
    alert->open();
}

void ShortcutsSettingsTab::confirmReset() {
    // One confirmation at a time: another request is dropped while this pointer is set.
    if (resetConfirmation_)
        return;
    QMessageBox* alert = makeAlert(
        this, QStringLiteral("corvane.shortcuts.resetConfirmation"),
        QStringLiteral("Réinitialiser tous les raccourcis ?"),
        QStringLiteral("Tous les raccourcis personnalisés seront remplacés par leurs valeurs par défaut."));
    alert->setWindowModality(Qt::WindowModal);
    QPushButton* cancel = alert->addButton(QStringLiteral("Annuler"), QMessageBox::RejectRole);
    QPushButton* reset = alert->addButton(QStringLiteral("Réinitialiser"), QMessageBox::DestructiveRole);
    // Unlike in the conflict alert, Return cancels here, because a reset discards every custom
    // shortcut at once.
    alert->setDefaultButton(cancel);
    alert->setEscapeButton(cancel);
    connect(alert, &QMessageBox::finished, this, [this, alert, reset] {
        // Any other way of closing the alert leaves the shortcuts as they are.
        if (alert->clickedButton() == reset)
            model_.resetAll();
    });
    resetConfirmation_ = alert;
    alert->open();
}

} // namespace corvane
