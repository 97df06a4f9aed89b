/*
 * Edits the note of the current move as a draft and hands it to the host only at commit points.
 * load() copies a node's comment into draft_ and the editor, typing updates draft_ alone, and
 * commitDraft() compares it with the stored comment before calling onCommit_. Losing focus,
 * changing move, collapsing, hiding, closing the window and destruction all lead to commitDraft().
 * Collapsing and resizing only write settings; the Settings::changed handler then updates the
 * widgets. While the editor has focus, an application-wide event filter ends editing on a left
 * click elsewhere.
 */
#include "app/movelist/NotesPanelView.h"

#include "app/look/AppTooltip.h"
#include "app/look/Palette.h"
#include "app/look/PaletteFill.h"
#include "app/look/SymbolIcons.h"
#include "app/look/TextColor.h"
#include "app/look/Typography.h"
#include "app/widgets/PaintedItem.h"
#include "app/widgets/WrappingLabel.h"
#include "core/model/GameDocument.h"
#include "core/session/MovesColumn.h"
#include "core/settings/Settings.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QTextEdit>
#include <QVBoxLayout>

#include <cmath>

namespace corvane {

namespace {

// A press on a text field keeps editing: the focus moving there commits.
bool isTextInput(QWidget* widget) {
    // A click in a text editor lands on its viewport, a child widget, so the parents have to be
    // searched as well.
    for (QWidget* w = widget; w; w = w->parentWidget())
        if (qobject_cast<QTextEdit*>(w) || qobject_cast<QPlainTextEdit*>(w) || qobject_cast<QLineEdit*>(w))
            return true;
    return false;
}

} // namespace

// NoteEditor

NoteEditor::NoteEditor(QWidget* parent) : QPlainTextEdit(parent) {
    setObjectName(QStringLiteral("corvane.notes.editor"));
    setFrameShape(QFrame::NoFrame);
    setFont(systemFont(12, QFont::Normal));
    // Neither the editor nor its viewport fills its background, so the half-transparent colour of
    // the area around them shows through.
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    document()->setDocumentMargin(0);
    setAccessibleName(QStringLiteral("Note"));
    // A tab typed here would be saved unseen; Tab leaves like in any form.
    setTabChangesFocus(true);
    // The editor repaints only the lines a change touches; the placeholder
    // wraps over lines of its own, which would stay painted under new text.
    connect(this, &QPlainTextEdit::textChanged, viewport(), qOverload<>(&QWidget::update));
}

void NoteEditor::paintEvent(QPaintEvent* event) {
    QPlainTextEdit::paintEvent(event);
    if (!showsPlaceholder())
        return;
    // A scroll area receives paint events on behalf of its viewport, so the painter has to open on
    // the viewport and not on the editor.
    QPainter painter(viewport());
    painter.setFont(systemFont(12, QFont::Normal, false, true));
    painter.setPen(withAlpha(Palette::textSecondary.resolve(this), 0.7));
    // The area pads the placeholder 16 × 8, the editor 12 × 6.
    painter.drawText(QRect(4, 2, viewport()->width() - 8, viewport()->height() - 4),
                     Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, placeholder);
}

void NoteEditor::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (event->key() == Qt::Key_Escape) {
        emit cancelRequested();
        return;
    }
    // Both Return and the keypad's Enter count. The test only asks that Ctrl be among the
    // modifiers, so Ctrl+Shift+Return ends editing too, while a plain Return falls through and
    // inserts a line.
    if (enter && (event->modifiers() & Qt::ControlModifier)) {
        emit endRequested();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void NoteEditor::focusInEvent(QFocusEvent* event) {
    QPlainTextEdit::focusInEvent(event);
    // The placeholder depends on focus as well as on the text, so gaining or losing focus has to
    // repaint the whole viewport.
    viewport()->update();
    emit focusChanged(true);
}

void NoteEditor::focusOutEvent(QFocusEvent* event) {
    QPlainTextEdit::focusOutEvent(event);
    viewport()->update();
    emit focusChanged(false);
}

// NotesPanelView

NotesPanelView::NotesPanelView(GameDocument& document, Settings& settings, AppTooltips* tooltips,
                               QWidget* parent)
    : QWidget(parent), document_(&document), settings_(settings), tooltips_(tooltips) {
    setObjectName(QStringLiteral("corvane.notesPanel"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    header_ = new PaletteFill(Palette::backgroundDeep, this);
    auto* header = new QHBoxLayout(header_);
    header->setContentsMargins(12, 8, 12, 8);
    header->setSpacing(6);
    icon_ = new QLabel(header_);
    title_ = new QLabel(QStringLiteral("NOTES"), header_);
    title_->setFont(Typography::panelTitle());
    position_ = new WrappingLabel(header_);
    position_->setObjectName(QStringLiteral("corvane.notes.position"));
    position_->setTextFormat(Qt::PlainText);
    position_->setFont(systemFont(10, QFont::Normal));
    noteMark_ = new QLabel(header_);
    noteMark_->setObjectName(QStringLiteral("corvane.notes.hasNote"));
    collapse_ = new TintedToolButton("corvane.notes.collapse", header_);
    collapse_->setAutoRaise(true);
    collapse_->setMinimumSize(24, 24);
    collapse_->setIconSize(QSize(9, 9));
    collapse_->setFocusPolicy(Qt::TabFocus);
    connect(collapse_, &QToolButton::clicked, this, &NotesPanelView::toggleCollapsed);
    for (QWidget* w : {static_cast<QWidget*>(icon_), static_cast<QWidget*>(title_),
                       static_cast<QWidget*>(position_), static_cast<QWidget*>(noteMark_)})
        header->addWidget(w, 0, Qt::AlignVCenter);
    header->addStretch(1);
    header->addWidget(collapse_, 0, Qt::AlignVCenter);
    layout->addWidget(header_);

    grip_ = new PanelResizeHandle(this);
    grip_->setObjectName(QStringLiteral("corvane.notes.grip"));
    giveTooltip(tooltips_, grip_, resizeTooltip);
    // The drag only stores a new height. The Settings::changed handler below applies it, so a
    // height written from elsewhere takes the same path.
    connect(grip_, &PanelResizeHandle::dragChanged, this, [this](double translation) {
        settings_.setValue(QLatin1String(heightKey), drag_.change(storedHeight(), translation));
    });
    connect(grip_, &PanelResizeHandle::dragEnded, this, [this] { drag_.end(); });
    layout->addWidget(grip_);

    editorArea_ = new QWidget(this);
    editorArea_->setObjectName(QStringLiteral("corvane.notes.area"));
    editorArea_->setAutoFillBackground(true);
    auto* area = new QVBoxLayout(editorArea_);
    area->setContentsMargins(12, 6, 12, 6);
    area->setSpacing(2);
    editor_ = new NoteEditor(editorArea_);
    area->addWidget(editor_);
    keysHint_ = new QLabel(NoteEditor::keysHint, editorArea_);
    keysHint_->setObjectName(QStringLiteral("corvane.notes.keysHint"));
    keysHint_->setTextFormat(Qt::PlainText);
    keysHint_->setFont(systemFont(10, QFont::Normal));
    keysHint_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    keysHint_->hide();
    area->addWidget(keysHint_);
    layout->addWidget(editorArea_);

    // Tab reaches the note, then its button.
    QWidget::setTabOrder(editor_, collapse_);

    // setPlainText() emits textChanged too. Without the loading_ test, loading would replace
    // draft_ by the editor's version of the text, in which Qt turns line endings and no-break
    // spaces into plain ones, and an untouched note could look edited.
    connect(editor_, &QPlainTextEdit::textChanged, this, [this] {
        if (!loading_)
            draft_ = editor_->toPlainText();
    });
    connect(editor_, &NoteEditor::endRequested, this, &NotesPanelView::endEditing);
    connect(editor_, &NoteEditor::cancelRequested, this, &NotesPanelView::cancelEditing);
    // Focus drives the whole editing state: losing it commits, and the click monitor and the key
    // hint last exactly as long as it does.
    connect(editor_, &NoteEditor::focusChanged, this, [this](bool focused) {
        if (!focused)
            commitDraft();
        setMonitoring(focused);
        keysHint_->setVisible(focused);
    });
    connect(&document, &GameDocument::currentNodeChanged, this, &NotesPanelView::followCurrentNode);
    connect(&document, &GameDocument::treeVersionChanged, this, &NotesPanelView::reloadIfUnfocused);
    // The notation style matters here because the position label in the header is written in it.
    connect(&settings_, &Settings::changed, this, [this](const QString& key) {
        if (key == QLatin1String(collapsedKey)) {
            refreshHeader();
            refreshHeight();
        } else if (key == QLatin1String(heightKey)) {
            refreshHeight();
        } else if (key == QLatin1String(NotationStyle::settingsKey)) {
            refreshHeader();
        }
    });
    // Loading comes last because it fills the editor and refreshes the header, which need every
    // widget above to exist.
    load(document.currentNode());
    refreshHeight();
}

NotesPanelView::~NotesPanelView() {
    // commitDraft() may call onCommit_ from here, so whatever that callback captures has to
    // outlive the panel.
    setMonitoring(false);
    // A window closed while typing may give the editor no focus-out.
    commitDraft();
}

double NotesPanelView::panelHeight(double stored) {
    // Takes the same three bounds as drag_, so the height shown and the height dragged obey the
    // same limits.
    return PanelResizeDrag(defaultHeight, minimumHeight, maximumHeight).shownHeight(stored);
}

bool NotesPanelView::isCollapsed() const {
    return settings_.boolean(QLatin1String(collapsedKey), false);
}

double NotesPanelView::storedHeight() const {
    // 0 stands for a height that was never stored; panelHeight() receives it unchanged.
    return settings_.number(QLatin1String(heightKey), 0);
}

// Overwrites draft_ without committing it, so a caller that wants to keep the typed text must
// commit first. A null node or one without a comment gives an empty draft.
void NotesPanelView::load(const MoveNode::Ptr& node) {
    tracked_ = node;
    draft_ = node && node->comment() ? *node->comment() : QString();
    loading_ = true;
    editor_->setPlainText(draft_);
    loading_ = false;
    refreshHeader();
}

void NotesPanelView::followCurrentNode() {
    if (!document_)
        return;
    const MoveNode::Ptr current = document_->currentNode();
    if (current == tracked_)
        return;
    // The commit must precede load(), which replaces both tracked_ and draft_: the text typed so
    // far belongs to the move being left.
    commitDraft();
    load(current);
}

void NotesPanelView::reloadIfUnfocused() {
    // A change made elsewhere wins over a draft nobody is typing.
    if (tracked_ && !editor_->hasFocus() && NoteDraft::commit(draft_, tracked_->comment()))
        load(tracked_);
    // The header is refreshed even while the user is typing, since a tree change can alter the
    // position label or the note mark without touching the draft.
    refreshHeader();
}

void NotesPanelView::commitDraft() {
    // A node that has been removed from the tree is not written to; its draft is dropped.
    if (!tracked_ || !document_ || !document_->contains(*tracked_))
        return;
    const auto change = NoteDraft::commit(draft_, tracked_->comment());
    if (change && onCommit_)
        onCommit_(tracked_, *change);
}

void NotesPanelView::endEditing() {
    if (!editor_->hasFocus())
        return;
    // clearFocus() delivers the focus-out before it returns, so the draft is committed and the
    // click monitor removed by the next line. If something gave the focus back meanwhile, editing
    // goes on and the host is not told.
    editor_->clearFocus();
    if (editor_->hasFocus())
        return;
    if (onEndEditing_)
        onEndEditing_();
}

void NotesPanelView::cancelEditing() {
    if (!editor_->hasFocus())
        return;
    // Back to the note as stored, so that giving up the focus writes nothing.
    load(tracked_);
    endEditing();
}

void NotesPanelView::focusEditor() {
    // Expanding comes first, because the editor's area is hidden while collapsed and a hidden
    // widget cannot hold the keyboard focus.
    if (isCollapsed())
        toggleCollapsed();
    editor_->setFocus(Qt::ShortcutFocusReason);
}

void NotesPanelView::toggleCollapsed() {
    // Only collapsing needs this. commitDraft() covers a draft left in an unfocused editor, for
    // which endEditing() returns at once; with focus, endEditing() also notifies the host before
    // the area is hidden.
    if (!isCollapsed() && tracked_) {
        commitDraft();
        endEditing();
    }
    settings_.setValue(QLatin1String(collapsedKey), !isCollapsed());
}

// A filter on qApp sees the events of every object in the GUI thread, so it is installed only
// while the editor has focus.
void NotesPanelView::setMonitoring(bool on) {
    if (on == monitoring_)
        return;
    monitoring_ = on;
    if (on)
        qApp->installEventFilter(this);
    else
        qApp->removeEventFilter(this);
}

bool NotesPanelView::eventFilter(QObject* watched, QEvent* event) {
    // Before the window asks whether its game has unsaved changes.
    if (watched == watchedWindow_ && event->type() == QEvent::Close)
        commitDraft();
    // The same press also reaches the native window object, which is no widget, so isWidgetType()
    // must pass before the cast in isTextInput(). The press is not consumed: the clicked control
    // still reacts to it.
    if (monitoring_ && event->type() == QEvent::MouseButtonPress && watched->isWidgetType() &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton &&
        !isTextInput(static_cast<QWidget*>(watched)))
        endEditing();
    return QWidget::eventFilter(watched, event);
}

void NotesPanelView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The panel may be built before it is placed in its final window, or be moved to another
    // later. Each show therefore checks the window and moves the close filter from the old one to
    // the new.
    if (window() != watchedWindow_) {
        if (watchedWindow_)
            watchedWindow_->removeEventFilter(this);
        watchedWindow_ = window();
        watchedWindow_->installEventFilter(this);
    }
}

void NotesPanelView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    commitDraft();
}

void NotesPanelView::refreshHeader() {
    const QColor secondary = Palette::textTertiary.resolve(this);
    const bool collapsed = isCollapsed();
    icon_->setPixmap(SymbolIcons::pixmap(QStringLiteral("note.text"), 10, secondary, devicePixelRatioF()));
    setTextColor(title_, secondary);
    // A missing or unknown stored style falls back to French notation.
    const auto style = NotationStyle::fromRawValue(settings_.string(NotationStyle::settingsKey))
                           .value_or(NotationStyle::Style::french);
    const std::optional<QString> label = tracked_ ? NoteDraft::positionLabel(*tracked_, style) : std::nullopt;
    position_->setVisible(label.has_value());
    position_->setText(label.value_or(QString()));
    setTextColor(position_, Palette::textSecondary.resolve(this));
    setTextColor(keysHint_, secondary);
    // The mark reflects the stored comment, not the draft, and appears only when collapsed, when
    // the text itself is out of sight.
    const bool hasNote = tracked_ && tracked_->comment() && !tracked_->comment()->isEmpty();
    noteMark_->setVisible(collapsed && hasNote);
    noteMark_->setPixmap(SymbolIcons::pixmap(QStringLiteral("text.bubble.fill"), 9,
                                             Palette::accent.resolve(this), devicePixelRatioF()));
    collapse_->setSymbol(collapsed ? QStringLiteral("chevron.down") : QStringLiteral("chevron.up"),
                         secondary);
    giveTooltip(tooltips_, collapse_,
                collapsed ? QStringLiteral("Afficher les notes") : QStringLiteral("Masquer les notes"));
    QPalette area = editorArea_->palette();
    area.setColor(QPalette::Window, withAlpha(Palette::surface.resolve(this), 0.5));
    editorArea_->setPalette(area);
    QPalette text = editor_->palette();
    text.setColor(QPalette::Text, Palette::textTitle.resolve(this));
    text.setColor(QPalette::Base, Qt::transparent);
    editor_->setPalette(text);
}

void NotesPanelView::refreshHeight() {
    const bool collapsed = isCollapsed();
    grip_->setVisible(!collapsed);
    editorArea_->setVisible(!collapsed);
    // The fixed height covers the whole area, margins included: at 84, the 6 above and below leave
    // 72 for the editor, less the hint and a gap of 2 while the hint is visible.
    editorArea_->setFixedHeight(int(std::lround(panelHeight(storedHeight()))));
}

void NotesPanelView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    palette_.follow(event, [this] { refreshHeader(); });
}

} // namespace corvane
