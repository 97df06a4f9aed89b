#pragma once

#include "app/browser/frame/BrowserShellView.h"
#include "app/exercises/ExercisesBrowserModel.h"

#include <QSet>
#include <QUuid>

#include <functional>

class QListView;
class QMenu;
class QToolButton;
class QStackedWidget;

namespace corvane {

class AppState;
class ExerciseFolderListModel;
class ExerciseListModel;
class ExerciseListView;
class ExercisePreviewPane;
class ExercisesToolbar;
class LastSessionCard;

// "Exercices": the exercises store by folder in the browser frame, with the
// toolbar that imports, creates, reviews and trains, the folder column, the
// last-session card, the list and its preview. It shows the screen model and
// forwards input to it.
class ExercisesBrowserView : public BrowserShellView {
    Q_OBJECT
  public:
    static constexpr int sidebarWidth = 220;
    static constexpr int previewWidth = 300;

    ExercisesBrowserView(AppState& appState, std::function<void()> onReturnToHub, QWidget* parent = nullptr);
    ~ExercisesBrowserView() override;

    ExercisesBrowserModel& model() { return model_; }
    QSet<QUuid> selection() const { return model_.selection(); }
    void setSelection(const QSet<QUuid>& ids) { model_.setSelection(ids); }

    ExercisesToolbar* toolbar() const { return toolbar_; }
    QListView* folderList() const { return folderList_; }
    QListView* exerciseList() const;
    LastSessionCard* lastSessionCard() const { return card_; }
    QWidget* emptyNotice() const { return emptyNotice_; }
    QWidget* listArea() const { return listArea_; }
    // Shown while the preview is on and one listed exercise is selected.
    QWidget* previewPane() const { return previewPane_; }

    QToolButton* newFolderButton() const { return newFolder_; }
    ExercisePreviewPane* preview() const { return preview_; }

    // The title question of a new exercise: "Créer" gives the typed text.
    std::optional<QString> askExerciseTitle();
    // "Renommer…", "Exporter le lot…", "Créer un paquet du lot…", "Supprimer le lot".
    void showFolderMenu(const QUuid& folderID, const QPoint& globalPos);
    // The rows' menu for these ids; none for no id.
    QMenu* showRowMenu(const QSet<QUuid>& ids, const QPoint& globalPos);

  protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QWidget* buildSidebar();
    QWidget* buildContent();
    void refreshContent();
    void refreshFolderSelection();
    void refreshListSelection();
    void listSelectionChanged();
    QWidget* selectionActions();
    void beginRename(const QUuid& id);

    AppState& appState_;
    ExercisesBrowserModel model_;
    ExerciseListModel* listModel_ = nullptr;
    ExerciseFolderListModel* folderModel_ = nullptr;
    ExercisesToolbar* toolbar_ = nullptr;
    QListView* folderList_ = nullptr;
    ExerciseListView* exerciseList_ = nullptr;
    LastSessionCard* card_ = nullptr;
    QWidget* cardDivider_ = nullptr;
    QStackedWidget* stack_ = nullptr;
    QWidget* emptyNotice_ = nullptr;
    QWidget* listArea_ = nullptr;
    QWidget* previewDivider_ = nullptr;
    QWidget* previewPane_ = nullptr;
    ExercisePreviewPane* preview_ = nullptr;
    QToolButton* newFolder_ = nullptr;
    bool syncingSelection_ = false;
};

} // namespace corvane
