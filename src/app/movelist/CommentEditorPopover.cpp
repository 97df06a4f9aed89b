/*
 * Builds the frame in which one comment is edited and hands the outcome to two callbacks. Saving
 * and deleting share onSave_: a string is the new text, and std::nullopt means there should be no
 * comment. The keyboard shortcuts click the matching buttons, so key and mouse follow one path,
 * and save() reads the editor only when it runs. Nothing here hides or destroys the frame, so that
 * is left to the callbacks.
 */
#include "app/movelist/CommentEditorPopover.h"

#include "app/look/Palette.h"
#include "app/look/Typography.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTextCursor>
#include <QVBoxLayout>

namespace corvane {

CommentEditorPopover::CommentEditorPopover(const QString& initialText,
                                           std::function<void(std::optional<QString>)> onSave,
                                           std::function<void()> onCancel, QWidget* parent)
    : QFrame(parent), onSave_(std::move(onSave)), onCancel_(std::move(onCancel)) {
    setObjectName(QStringLiteral("corvane.commentEditor"));
    setMinimumWidth(320);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(8);

    editor_ = new QPlainTextEdit(initialText, this);
    editor_->setObjectName(QStringLiteral("corvane.commentEditor.text"));
    // What the user types goes after the existing comment, not before it.
    editor_->moveCursor(QTextCursor::End);
    editor_->setFont(Typography::regular13());
    editor_->setMinimumSize(300, 100);
    editor_->setMaximumHeight(200);
    editor_->setFrameShape(QFrame::NoFrame);
    // The rounded outline is painted by the popover around the editor.
    editor_->setContentsMargins(2, 2, 2, 2);
    // Tab reaches the buttons rather than typing a character no one sees.
    editor_->setTabChangesFocus(true);
    layout->addWidget(editor_);

    auto* row = new QHBoxLayout;
    if (!initialText.isEmpty()) {
        delete_ = new QPushButton(QStringLiteral("Supprimer"), this);
        delete_->setObjectName(QStringLiteral("corvane.commentEditor.delete"));
        delete_->setAutoDefault(false);
        // Passes nullopt whatever the editor holds at that moment, so unsaved typing is dropped.
        connect(delete_, &QPushButton::clicked, this, [this] { onSave_(std::nullopt); });
        auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backspace), this);
        connect(shortcut, &QShortcut::activated, delete_, &QPushButton::click);
        row->addWidget(delete_);
    }
    row->addStretch();
    auto* cancel = new QPushButton(QStringLiteral("Annuler"), this);
    cancel->setObjectName(QStringLiteral("corvane.commentEditor.cancel"));
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, [this] { onCancel_(); });
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, cancel, &QPushButton::click);
    row->addWidget(cancel);
    auto* saveButton = new QPushButton(QStringLiteral("Enregistrer"), this);
    saveButton->setObjectName(QStringLiteral("corvane.commentEditor.save"));
    saveButton->setDefault(true);
    connect(saveButton, &QPushButton::clicked, this, &CommentEditorPopover::save);
    // Qt gives the main Return key and the keypad Enter key different codes, so each needs its own
    // shortcut.
    for (auto key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | key), this);
        connect(shortcut, &QShortcut::activated, saveButton, &QPushButton::click);
    }
    row->addWidget(saveButton);
    layout->addLayout(row);
    // Focus given to the popover as a whole lands in the text, so a caller need not reach for the
    // editor.
    setFocusProxy(editor_);
}

void CommentEditorPopover::save() {
    // Stored as a later read of the file gives it back: the reader trims a comment.
    const QString text = editor_->toPlainText().trimmed();
    // Tested after trimming, so a text of spaces and line breaks ends up here as well.
    if (text.isEmpty())
        onSave_(std::nullopt);
    else
        onSave_(text);
}

void CommentEditorPopover::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), Palette::surfaceRaised.resolve(this));
    p.setPen(QPen(Palette::borderSubtle.resolve(this), 1));
    // A one-pixel pen is centred on its path, so half a pixel outwards fills the pixels just
    // outside the editor. An editor at (12, 12) sized 300 x 100 gives a path from (11.5, 11.5)
    // sized 301 x 101. Drawn further in, the line would lie under the child widget, which paints
    // over its parent.
    p.drawRoundedRect(QRectF(editor_->geometry()).adjusted(-0.5, -0.5, 0.5, 0.5), 6, 6);
}

} // namespace corvane
