#pragma once

#include "core/library/SmartFolderEditor.h"

#include <QAbstractButton>
#include <QDialog>
#include <QMap>
#include <QPointer>

#include <functional>

class QButtonGroup;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace corvane {

class AppTooltips;
class SmartFolderOpeningPicker;

// A value of the "Cadences", "Résultats" or "Tags" rows: filled with the
// accent while its set holds it.
class CriterionChip : public QAbstractButton {
    Q_OBJECT
  public:
    CriterionChip(const QString& text, bool selected, QWidget* parent = nullptr);
    bool isSelected() const { return selected_; }
    void setSelected(bool selected);
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    bool selected_;
};

// The sheet in which a saved view is named and its criteria composed. It
// writes to no store and never closes itself: whoever presents it closes it
// from `onCancel` or `onSave`.
class SmartFolderEditorDialog : public QDialog {
    Q_OBJECT
  public:
    using SaveCallback = std::function<void(const QString& name, const SmartFolderCriteria& criteria)>;

    SmartFolderEditorDialog(SmartFolderEditor editor, AppTooltips* tooltips, QWidget* parent = nullptr);
    ~SmartFolderEditorDialog() override;

    void setOnCancel(std::function<void()> onCancel) { onCancel_ = std::move(onCancel); }
    void setOnSave(SaveCallback onSave) { onSave_ = std::move(onSave); }

    const SmartFolderEditor& editor() const { return editor_; }

    QLineEdit* nameField() const { return name_; }
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* saveButton() const { return save_; }
    QToolButton* addMenuButton() const { return add_; }
    // The empty state's text while no criterion is shown.
    QLabel* emptyLabel() const { return empty_; }
    // The widgets of a shown criterion row, else nullptr.
    QWidget* row(SmartFolderEditor::Kind kind) const { return rows_.value(kind); }
    QAbstractButton* removeButton(SmartFolderEditor::Kind kind) const { return removers_.value(kind); }
    QList<CriterionChip*> chips(SmartFolderEditor::Kind kind) const;
    QLineEdit* textField(SmartFolderEditor::Kind kind) const { return fields_.value(kind); }
    QButtonGroup* colourPicker() const { return colours_; }
    SmartFolderOpeningPicker* openingPicker() const { return openingPicker_; }

    void addCriterion(SmartFolderEditor::Kind kind);
    void removeCriterion(SmartFolderEditor::Kind kind);

  public slots:
    // Escape and the window's close button end up here: the presenter decides.
    void reject() override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void buildContent();
    QWidget* buildRow(SmartFolderEditor::Kind kind, bool last);
    QWidget* buildControl(SmartFolderEditor::Kind kind);
    QWidget* chipRow(SmartFolderEditor::Kind kind);
    void refreshChips(SmartFolderEditor::Kind kind);
    void refreshAddMenu();
    void refreshSave();
    void refreshColours();
    void save();

    SmartFolderEditor editor_;
    QPointer<AppTooltips> tooltips_;
    std::function<void()> onCancel_;
    SaveCallback onSave_;

    QLineEdit* name_ = nullptr;
    QVBoxLayout* contentHolder_ = nullptr;
    QWidget* content_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QLabel* empty_ = nullptr;
    QToolButton* add_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* save_ = nullptr;
    QButtonGroup* colours_ = nullptr;
    SmartFolderOpeningPicker* openingPicker_ = nullptr;
    QMap<SmartFolderEditor::Kind, QWidget*> rows_;
    QMap<SmartFolderEditor::Kind, QAbstractButton*> removers_;
    QMap<SmartFolderEditor::Kind, QList<CriterionChip*>> chips_;
    QMap<SmartFolderEditor::Kind, QLineEdit*> fields_;
};

} // namespace corvane
