#pragma once

#include "core/library/SmartFolderEditor.h"

#include <QAbstractButton>
#include <QDialog>
#include <QPointer>
#include <QWidget>

class QLayout;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace corvane {

class AppTooltips;

// A one-pixel line in the border's colour, at `opacity`.
class SheetDivider : public QWidget {
  public:
    explicit SheetDivider(qreal opacity, QWidget* parent = nullptr);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    qreal opacity_;
};

// Takes every item out of the layout; their widgets go once events are handled.
void discardItems(QLayout* layout);

// A chosen ECO code on the accent colour; a click takes it out of the choice.
class OpeningCodeChip : public QAbstractButton {
    Q_OBJECT
  public:
    OpeningCodeChip(const QString& code, AppTooltips* tooltips, QWidget* parent = nullptr);
    const QString& code() const { return code_; }
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QString code_;
};

// One opening of the popover: its box, its code, its name and its game count.
class OpeningPickerRow : public QAbstractButton {
    Q_OBJECT
  public:
    OpeningPickerRow(SmartFolderEditor::OpeningOption opening, bool selected, QWidget* parent = nullptr);
    const SmartFolderEditor::OpeningOption& opening() const { return opening_; }
    bool isSelected() const { return selected_; }
    // The name as the row reads it.
    QString shownName() const;
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    SmartFolderEditor::OpeningOption opening_;
    bool selected_;
};

// The popover of the library's openings, with its search field. It edits the
// editor's state in place; outside clicks close it as any popup.
class OpeningPickerPopover : public QDialog {
    Q_OBJECT
  public:
    OpeningPickerPopover(SmartFolderEditor& editor, QWidget* parent = nullptr);

    QLineEdit* searchField() const { return search_; }
    QPushButton* doneButton() const { return done_; }
    QList<OpeningPickerRow*> rows() const;
    // Shown under `anchor`, or above it when the screen has no room below.
    void openAt(QWidget* anchor);

  signals:
    void selectionChanged();

  protected:
    void hideEvent(QHideEvent* event) override;

  private:
    void rebuildRows();

    SmartFolderEditor& editor_;
    QLineEdit* search_ = nullptr;
    QWidget* list_ = nullptr;
    QVBoxLayout* listLayout_ = nullptr;
    QPushButton* done_ = nullptr;
    QList<OpeningPickerRow*> rows_;
};

// The control of the "Ouvertures" row: the chosen codes as chips and the
// button that opens the picker.
class SmartFolderOpeningPicker : public QWidget {
    Q_OBJECT
  public:
    SmartFolderOpeningPicker(SmartFolderEditor& editor, AppTooltips* tooltips, QWidget* parent = nullptr);
    ~SmartFolderOpeningPicker() override;

    QList<OpeningCodeChip*> chips() const;
    QPushButton* pickerButton() const { return button_; }
    OpeningPickerPopover* popover() const { return popover_; }
    // Opens or closes the popover as the editor's state says.
    void syncPopover();

  private:
    void rebuildChips();

    SmartFolderEditor& editor_;
    QPointer<AppTooltips> tooltips_;
    QWidget* chipsHolder_ = nullptr;
    QList<OpeningCodeChip*> chips_;
    QPushButton* button_ = nullptr;
    QPointer<OpeningPickerPopover> popover_;
};

} // namespace corvane
