#pragma once

#include "app/state/LichessStudyDownload.h"
#include "app/state/LichessStudyImporter.h"
#include "chess/Piece.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>
#include <vector>

namespace corvane {

// The steps of the study import sheet: an address typed or pasted, the study
// downloaded, its chapters chosen with their colours, then imported. In file
// mode the chapters of a PGN file are given and the address step is skipped.
class StudyImportModel : public QObject {
    Q_OBJECT
  public:
    enum class Phase { input, loading, preview, importing, done };
    enum class Action { close, load, back, import };
    struct Button {
        QString title;
        Action action = Action::close;
        bool enabled = true;
        // The prominent one answers Return.
        bool prominent = false;
        // Answers Escape.
        bool cancel = false;
        friend bool operator==(const Button&, const Button&) = default;
    };
    using ColorOverrides = QHash<QUuid, std::optional<chess::Color>>;
    // Writes one study per chapter; gives the number written.
    using Import = std::function<int(const LichessStudyImporter::Preview&, const ColorOverrides&)>;

    StudyImportModel(std::optional<LichessStudyImporter::Preview> initialPreview,
                     LichessStudyImporter::Fetcher fetch, Import import, QObject* parent = nullptr);

    bool fileMode() const { return initialPreview_.has_value(); }
    QString title() const;
    Phase phase() const { return phase_; }
    // The count of `done`.
    int importedCount() const { return importedCount_; }

    // ---- Address ------------------------------------------------------------
    const QString& input() const { return input_; }
    // Any change clears the error.
    void setInput(const QString& text);
    // The pasteboard's text, trimmed; none changes nothing. True when taken.
    bool paste(const std::optional<QString>& text);
    const std::optional<QString>& errorMessage() const { return errorMessage_; }
    std::optional<QString> detectedID() const;
    // The error, else "Étude Lichess détectée (ID …)", else nothing.
    QString statusText() const;
    static QString invalidInputMessage();
    // When the sheet comes on screen: file mode goes to its chapters.
    void adoptInitialPreview();
    void loadStudy();

    // ---- Chapters -----------------------------------------------------------
    const std::optional<LichessStudyImporter::Preview>& preview() const { return preview_; }
    // Once per shown study: every chapter starts selected.
    void initializeSelection();
    bool isSelected(const QUuid& chapterID) const { return selected_.contains(chapterID); }
    void setSelected(const QUuid& chapterID, bool selected);
    qsizetype selectedCount() const { return selected_.size(); }
    void toggleSelectAll();
    QString selectAllTitle() const;
    // Both shown only for a study of two chapters or more.
    bool showsFolderNotice() const;
    QString folderNotice() const;
    QString chapterCountText() const;
    static QString detectedColorText(const std::optional<chess::Color>& color);
    // The user's choice when made ("Auto" is a choice of no side), else the detected colour.
    std::optional<chess::Color> effectiveColor(const LichessStudyImporter::Chapter& chapter) const;
    void setColor(const QUuid& chapterID, std::optional<chess::Color> color);
    const ColorOverrides& colorOverrides() const { return colorOverrides_; }
    QString importTitle() const;
    // A new preview of the selected chapters, in order; none without any.
    std::optional<LichessStudyImporter::Preview> previewForImport() const;
    void goBackToInput();
    void startImport();

    // ---- Done and footer -------------------------------------------------------
    static QString doneText(int count);
    // Empty when nothing was imported: there is nothing to find.
    static QString doneHint(int count);
    std::vector<Button> footerButtons() const;

  signals:
    void changed();
    // The address field should take the focus.
    void focusRequested();

  private:
    void setPhase(Phase phase);

    std::optional<LichessStudyImporter::Preview> initialPreview_;
    LichessStudyImporter::Fetcher fetch_;
    Import import_;
    Phase phase_ = Phase::input;
    QString input_;
    std::optional<LichessStudyImporter::Preview> preview_;
    std::optional<QString> errorMessage_;
    ColorOverrides colorOverrides_;
    QSet<QUuid> selected_;
    bool hasInitializedSelection_ = false;
    int importedCount_ = 0;
    // Tells an answer that arrives after the model is gone to do nothing.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

} // namespace corvane
