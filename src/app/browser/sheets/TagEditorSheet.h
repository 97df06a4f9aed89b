#pragma once

#include "core/library/TagColor.h"

#include <QDialog>
#include <QPointer>

#include <functional>

class QAbstractButton;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QToolButton;

namespace corvane {

class AppTooltips;
class TagColorSwatch;

// The sheet in which a tag is named and coloured, to create it or to rename
// it. It reports through its callbacks and never closes itself.
class TagEditorSheet : public QDialog {
    Q_OBJECT
  public:
    struct Mode {
        bool rename = false;
        QString currentName;
        TagColor color = TagColor::gray;

        static Mode create() { return {}; }
        static Mode renaming(QString name, TagColor color) { return {true, std::move(name), color}; }
    };
    using SaveCallback = std::function<void(const QString& name, TagColor color)>;

    static constexpr int sheetWidth = 480;
    static constexpr int sheetHeight = 540;
    static const QStringList& suggestions();

    TagEditorSheet(Mode mode, AppTooltips* tooltips, QWidget* parent = nullptr);

    void setOnCancel(std::function<void()> onCancel) { onCancel_ = std::move(onCancel); }
    void setOnSave(SaveCallback onSave) { onSave_ = std::move(onSave); }

    TagColor selectedColor() const { return selected_; }
    QLineEdit* nameField() const { return name_; }
    QToolButton* clearButton() const { return clear_; }
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* primaryButton() const { return primary_; }
    QScrollArea* form() const { return scroll_; }
    QList<TagColorSwatch*> swatches() const { return swatches_; }
    QList<QAbstractButton*> suggestionChips() const { return chips_; }
    // The form's section, by its title: "intro", "name", "color", "suggestions", "howto".
    QWidget* section(const QString& name) const;

    // The primary action: nothing while the trimmed name is empty.
    void submit();

  public slots:
    // Escape and the window's close button: the presenter decides.
    void reject() override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void refreshName();
    void pickColor(TagColor color);

    std::function<void()> onCancel_;
    SaveCallback onSave_;
    TagColor selected_;
    QLineEdit* name_ = nullptr;
    QToolButton* clear_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* primary_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QList<TagColorSwatch*> swatches_;
    QList<QAbstractButton*> chips_;
};

} // namespace corvane
