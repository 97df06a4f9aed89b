#pragma once

#include "app/studies/RepertoireStatsView.h"
#include "app/studies/StudyImportSheet.h"
#include "app/windows/sheets/KeyboardShortcutsSheet.h"
#include "app/windows/sheets/NewStudyPrompt.h"
#include "app/windows/sheets/OpenGameURLSheet.h"

#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <functional>

class QStackedLayout;

namespace corvane {

class AppNavigator;
class AppState;

// The content of the main window: the browser of the navigator's mode, the
// application-wide sheets and the toasts.
class MainWindowRoot : public QWidget {
    Q_OBJECT
  public:
    MainWindowRoot(AppState& appState, AppNavigator& navigator, QWidget* parent = nullptr);

    // The browser shown now.
    QWidget* content() const { return content_; }
    // The new-study prompt while it is shown.
    NewStudyPrompt* newStudyPrompt() const { return newStudyPrompt_; }
    // The link sheet while the interface flag asks for it.
    OpenGameURLSheet* openGameURLSheet() const { return openGameURLSheet_; }
    // The shortcuts reference while the interface flag asks for it.
    KeyboardShortcutsSheet* keyboardShortcutsSheet() const { return keyboardShortcutsSheet_; }
    // The statistics sheet of the interface flag's study, while it is shown.
    RepertoireStatsView* repertoireStatsView() const { return repertoireStatsView_; }
    // The study import sheets of the interface flags: Lichess, and a PGN file's preview.
    StudyImportSheet* lichessImportSheet() const { return lichessImportSheet_; }
    StudyImportSheet* fileImportSheet() const { return fileImportSheet_; }

    // The title a blank new-study title becomes.
    static QString untitledStudyTitle() { return QStringLiteral("Étude sans titre"); }

  private:
    void showMode();
    void presentNewStudyPrompt();
    void createStudy();
    void presentOpenGameURL();
    void presentKeyboardShortcuts();
    void presentRepertoireStats();
    void presentStudyImports();

    AppState& appState_;
    AppNavigator& navigator_;
    QWidget* content_ = nullptr;
    QStackedLayout* stack_ = nullptr;
    // Emptied by both buttons: the prompt always opens on an empty field.
    QString newStudyTitle_;
    QPointer<NewStudyPrompt> newStudyPrompt_;
    QPointer<OpenGameURLSheet> openGameURLSheet_;
    QPointer<KeyboardShortcutsSheet> keyboardShortcutsSheet_;
    QPointer<RepertoireStatsView> repertoireStatsView_;
    QPointer<StudyImportSheet> lichessImportSheet_;
    QPointer<StudyImportSheet> fileImportSheet_;
};

class MainView;

// The content of a game window: the board screen of one session.
class SessionWindowRoot : public QWidget {
    Q_OBJECT
  public:
    SessionWindowRoot(AppState& appState, const QUuid& sessionID, std::function<void()> showHub,
                      QWidget* parent = nullptr);
    MainView& mainView() const { return *mainView_; }

  private:
    MainView* mainView_;
};

} // namespace corvane
