#pragma once

#include "core/openings/ECOEntry.h"

#include <QPointer>
#include <QWidget>

#include <optional>

namespace corvane {

class ECODatabase;
class ElidedText;
class GameDocument;
class GameSession;

// The opening of the line on the board: its ECO code, then its name cut at
// the tail when the row is short. Nothing to name leaves an invisible dash
// that keeps the row's height.
class OpeningIndicator : public QWidget {
    Q_OBJECT
  public:
    // Without a table only the analysis's opening is shown.
    OpeningIndicator(GameSession& session, const ECODatabase* openings, QWidget* parent = nullptr);

    // The table's longest line the moves to the current node follow, else the
    // opening the last analysis named.
    static std::optional<ECOEntry> openingFor(const GameDocument& document, const ECODatabase* openings,
                                              const std::optional<ECOEntry>& analysed);

    const std::optional<ECOEntry>& shown() const { return shown_; }
    ElidedText& codeText() const { return *code_; }
    ElidedText& nameText() const { return *name_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  private:
    void refresh();

    QPointer<GameSession> session_;
    const ECODatabase* openings_;
    ElidedText* code_;
    ElidedText* name_;
    std::optional<ECOEntry> shown_;
};

} // namespace corvane
