#pragma once

#include <QSet>
#include <QString>
#include <QWidget>

#include <memory>

namespace corvane {

class AppState;
class BrowserDivider;
class GamePreviewPane;
class LibraryGamesTable;
class Settings;

// The games browser's content: the games table and, while exactly one game
// is selected and "parties.apercuVisible" holds, its preview pane beside it.
class GamesTableSection : public QWidget {
    Q_OBJECT
  public:
    explicit GamesTableSection(AppState& appState, QWidget* parent = nullptr);
    ~GamesTableSection() override;

    LibraryGamesTable& table() const { return *table_; }
    GamePreviewPane& preview() const { return *preview_; }
    BrowserDivider& divider() const { return *divider_; }
    // Shows the preview of the selected game, when there is one to show.
    void refreshPreview();

  private:
    AppState& appState_;
    std::unique_ptr<Settings> fallbackSettings_;
    Settings* settings_ = nullptr;
    LibraryGamesTable* table_ = nullptr;
    BrowserDivider* divider_ = nullptr;
    GamePreviewPane* preview_ = nullptr;
};

} // namespace corvane
