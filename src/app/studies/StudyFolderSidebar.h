#pragma once

#include "app/studies/StudyFolderTree.h"

#include <QWidget>

#include <vector>

class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace corvane {

class AppState;

// One place of the folder column: a click selects it, the chevron folds a
// folder, and every place but "Toutes les études" takes dropped studies.
class StudyPlaceRow : public QWidget {
    Q_OBJECT
  public:
    static constexpr int indentStep = 14;
    static constexpr int chevronWidth = 10;

    StudyPlaceRow(studyfolders::PlaceRow place, AppState& appState, MyStudiesBrowserModel& model,
                  QWidget* parent = nullptr);

    const studyfolders::PlaceRow& place() const { return place_; }
    bool isSelected() const;
    bool isHighlighted() const;
    // Where a click folds or unfolds the folder.
    QRect chevronRect() const;
    // The title as drawn at the current width.
    QString shownTitle() const;
    // The width that shows the title whole beside the count, selected.
    int wholeWidth() const;
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    // Where the title and the count stand at the current width.
    int titleLeft() const;
    int countLeft() const;

    studyfolders::PlaceRow place_;
    AppState& appState_;
    MyStudiesBrowserModel& model_;
};

// "DOSSIERS" with its "+" menu above the places: the two fixed ones, then the
// folder tree as far as it is expanded. Rows are made again when the store
// or the folding changes, and repainted when the selection or the drop
// highlight moves.
class StudyFolderSidebar : public QWidget {
    Q_OBJECT
  public:
    StudyFolderSidebar(AppState& appState, MyStudiesBrowserModel& model, QWidget* parent = nullptr);

    QToolButton* newFolderButton() const { return plus_; }
    const std::vector<StudyPlaceRow*>& rows() const { return rows_; }
    // The row of that place; nullptr when it is not shown.
    StudyPlaceRow* rowFor(const studyfolders::Place& place) const;
    QWidget* separator() const { return separator_; }
    // The width that shows the two fixed places whole, the list scrolling or not.
    int fixedPlacesWidth() const;

  private:
    void rebuild();
    void repaintRows();

    AppState& appState_;
    MyStudiesBrowserModel& model_;
    QToolButton* plus_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QVBoxLayout* list_ = nullptr;
    QWidget* separator_ = nullptr;
    std::vector<StudyPlaceRow*> rows_;
};

} // namespace corvane
