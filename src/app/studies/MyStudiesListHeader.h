#pragma once

#include "app/look/PaletteFollower.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QShortcut;
class QToolButton;

namespace corvane {

class AppState;
class MyStudiesBrowserActions;
class MyStudiesBrowserModel;

// The row above the study list: the place's title and count, the search,
// sorting, creation and import, and while studies are selected "Ouvrir" and
// the bar of actions on the whole selection.
class MyStudiesListHeader : public QWidget {
    Q_OBJECT
  public:
    // Return and Escape work anywhere inside `shortcutScope`, the whole screen.
    MyStudiesListHeader(MyStudiesBrowserModel& model, MyStudiesBrowserActions& actions,
                        QWidget* shortcutScope, QWidget* parent = nullptr);

    QLabel* titleLabel() const { return title_; }
    QLabel* countLabel() const { return count_; }
    QLineEdit* searchField() const { return search_; }
    QToolButton* clearSearchButton() const { return clearSearch_; }
    QToolButton* sortButton() const { return sort_; }
    QPushButton* newStudyButton() const { return newStudy_; }
    QToolButton* importButton() const { return import_; }
    QPushButton* openButton() const { return open_; }
    QWidget* selectionBar() const { return selectionBar_; }
    QLabel* selectionCountLabel() const { return selectionCount_; }
    QToolButton* moveButton() const { return move_; }
    QPushButton* exportButton() const { return export_; }
    QPushButton* deleteButton() const { return delete_; }
    QPushButton* deselectButton() const { return deselect_; }

    // The menus as they open, built from the state of that moment.
    void fillSortMenu(QMenu& menu);
    void fillImportMenu(QMenu& menu);
    void fillMoveMenu(QMenu& menu);

  protected:
    void changeEvent(QEvent* event) override;

  private:
    QWidget* makeSearchField();
    void refreshPlace();
    void refreshSelection();
    void applyColors();

    MyStudiesBrowserModel& model_;
    MyStudiesBrowserActions& actions_;
    PaletteFollower follower_;
    QLabel* title_ = nullptr;
    QLabel* count_ = nullptr;
    QLabel* glass_ = nullptr;
    QLineEdit* search_ = nullptr;
    QToolButton* clearSearch_ = nullptr;
    QToolButton* sort_ = nullptr;
    QPushButton* newStudy_ = nullptr;
    QToolButton* import_ = nullptr;
    QWidget* selectionRow_ = nullptr;
    QPushButton* open_ = nullptr;
    QWidget* barDivider_ = nullptr;
    QWidget* selectionBar_ = nullptr;
    QLabel* selectionCount_ = nullptr;
    QToolButton* move_ = nullptr;
    QPushButton* export_ = nullptr;
    QPushButton* delete_ = nullptr;
    QPushButton* deselect_ = nullptr;
    QShortcut* openShortcut_ = nullptr;
    QShortcut* deselectShortcut_ = nullptr;
};

} // namespace corvane
