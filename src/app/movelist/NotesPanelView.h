#pragma once

#include "app/look/PaletteFollower.h"
#include "app/widgets/PanelResizeHandle.h"
#include "app/widgets/TintedToolButton.h"
#include "core/model/MoveNode.h"

#include <QPlainTextEdit>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;

namespace corvane {

class AppTooltips;
class GameDocument;
class Settings;

// The note editor: a plain multi-line editor that draws its placeholder only
// while it is empty and unfocused. Return starts a new line, Tab moves on to
// the next control; Ctrl+Return asks to end editing, Escape to cancel it.
class NoteEditor : public QPlainTextEdit {
    Q_OBJECT
  public:
    static inline const QString placeholder =
        QStringLiteral("Aucune note sur cette position. Cliquez pour écrire…");
    // Shown under the editor while it has the keyboard: the keys of the
    // comment editor, which this one keeps.
    static inline const QString keysHint = QStringLiteral("Ctrl+Retour enregistre · Échap annule");

    explicit NoteEditor(QWidget* parent = nullptr);
    bool showsPlaceholder() const { return toPlainText().isEmpty() && !hasFocus(); }

  signals:
    void focusChanged(bool focused);
    void endRequested();
    void cancelRequested();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
};

// The note of the current move at the foot of the moves column: a header
// naming the position, a grip and the editor. The typed text stays a draft
// until a commit point (focus lost, a click elsewhere, Ctrl+Return, another
// move, collapsing, the panel going away) and is written only when it
// differs. Escape cancels, as in the comment editor: the draft goes back to
// the stored note.
class NotesPanelView : public QWidget {
    Q_OBJECT
  public:
    static constexpr const char* collapsedKey = "notesPanelCollapsed";
    static constexpr const char* heightKey = "notesPanelHeight";
    static constexpr double defaultHeight = 84;
    static constexpr double minimumHeight = 60;
    static constexpr double maximumHeight = 500;
    static inline const QString resizeTooltip = QStringLiteral("Glisser pour redimensionner les notes");

    using CommitAction = std::function<void(const MoveNode::Ptr&, const std::optional<QString>&)>;

    // Follows the document's current move.
    NotesPanelView(GameDocument& document, Settings& settings, AppTooltips* tooltips,
                   QWidget* parent = nullptr);
    ~NotesPanelView() override;

    void setOnCommit(CommitAction action) { onCommit_ = std::move(action); }
    void setOnEndEditing(std::function<void()> action) { onEndEditing_ = std::move(action); }

    static double panelHeight(double stored);
    bool isCollapsed() const;
    double storedHeight() const;
    void toggleCollapsed();
    // Only while the editor has focus: gives it up (which commits), then tells the host.
    void endEditing();
    // Only while the editor has focus: drops what was typed, then ends editing.
    void cancelEditing();
    // Expands the panel when collapsed and puts the keyboard in its editor.
    void focusEditor();
    bool clickAwayMonitorInstalled() const { return monitoring_; }

    const QString& draft() const { return draft_; }
    const MoveNode::Ptr& trackedNode() const { return tracked_; }
    NoteEditor& editor() const { return *editor_; }
    QWidget& editorArea() const { return *editorArea_; }
    PanelResizeHandle& grip() const { return *grip_; }
    QLabel& positionLabel() const { return *position_; }
    QLabel& noteMark() const { return *noteMark_; }
    QLabel& keysHint() const { return *keysHint_; }
    TintedToolButton& collapseButton() const { return *collapse_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void followCurrentNode();
    void reloadIfUnfocused();
    void load(const MoveNode::Ptr& node);
    void commitDraft();
    void setMonitoring(bool on);
    void refreshHeader();
    void refreshHeight();

    QPointer<GameDocument> document_;
    Settings& settings_;
    QPointer<AppTooltips> tooltips_;
    CommitAction onCommit_;
    std::function<void()> onEndEditing_;
    QString draft_;
    MoveNode::Ptr tracked_;
    bool loading_ = false;
    bool monitoring_ = false;
    QPointer<QWidget> watchedWindow_;
    PanelResizeDrag drag_{defaultHeight, minimumHeight, maximumHeight};
    QWidget* header_;
    QLabel* icon_;
    QLabel* title_;
    QLabel* position_;
    QLabel* noteMark_;
    TintedToolButton* collapse_;
    PanelResizeHandle* grip_;
    QWidget* editorArea_;
    NoteEditor* editor_;
    QLabel* keysHint_;
    PaletteFollower palette_;
};

} // namespace corvane
