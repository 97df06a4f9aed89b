#pragma once

#include "app/look/ToneLabel.h"
#include "app/state/LichessStudyDownload.h"
#include "app/state/LichessStudyImporter.h"

#include <QDialog>
#include <QUuid>

#include <functional>
#include <optional>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace corvane {

class AppState;
class AppTooltips;
class SegmentedPicker;
class StudyImportModel;

// The study import sheet, in the scheme of the window it opens over: it only
// shows its model's step and forwards the user's input. Closing it in any way
// calls `onClose`; its presenter drops it.
class StudyImportSheet : public QDialog {
    Q_OBJECT
  public:
    StudyImportSheet(StudyImportModel& model, AppTooltips* tooltips, std::function<void()> onClose,
                     QWidget* parent = nullptr);

    // A sheet over `parent` on the given download and the state's import, in
    // file mode with a preview. Its close hides and drops it, then calls `closed`.
    static StudyImportSheet* make(AppState& appState, LichessStudyImporter::Fetcher fetch,
                                  std::optional<LichessStudyImporter::Preview> preview, QWidget* parent,
                                  std::function<void()> closed);

    StudyImportModel& model() const { return model_; }
    QLineEdit* field() const { return field_; }
    QPushButton* pasteButton() const { return paste_; }
    QToolButton* closeButton() const { return close_; }
    QLabel* statusLabel() const { return statusText_; }
    QPushButton* selectAllButton() const { return selectAll_; }
    // The footer's buttons, left to right.
    std::vector<QPushButton*> footerButtons() const;
    struct ChapterRow {
        QUuid id;
        QWidget* row = nullptr;
        QCheckBox* check = nullptr;
        ToneLabel* title = nullptr;
        QLabel* detected = nullptr;
        SegmentedPicker* picker = nullptr;
    };
    const std::vector<ChapterRow>& chapterRows() const { return rows_; }
    // The picker's segment of a row: 0 "Blancs", 1 "Noirs", 2 "Auto".
    static int segmentOf(const ChapterRow& row);

    void pasteFromClipboard();

  public slots:
    void reject() override;

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

  private:
    QWidget* buildInput();
    QWidget* buildBusy(const QString& text);
    QWidget* buildPreview();
    QWidget* buildDone();
    void rebuildChapters();
    void refresh();
    void refreshFooter();
    void showPage(QWidget* page);
    // The height its shown content asks for at its fixed width.
    void fitHeight();
    void placeOverAsker();

    StudyImportModel& model_;
    std::function<void()> onClose_;
    bool adopted_ = false;
    QToolButton* close_;
    QWidget* pages_;
    QWidget* inputPage_;
    QWidget* loadingPage_;
    QWidget* previewPage_;
    QWidget* importingPage_;
    QWidget* donePage_;
    QLineEdit* field_ = nullptr;
    QPushButton* paste_ = nullptr;
    QLabel* statusIcon_ = nullptr;
    QLabel* statusDot_ = nullptr;
    ToneLabel* statusText_ = nullptr;
    QLabel* studyName_ = nullptr;
    QLabel* chapterCount_ = nullptr;
    QWidget* noticeRow_ = nullptr;
    QLabel* notice_ = nullptr;
    QPushButton* selectAll_ = nullptr;
    QVBoxLayout* chapterList_ = nullptr;
    QWidget* chapterHost_ = nullptr;
    QLabel* doneIcon_ = nullptr;
    QLabel* doneCount_ = nullptr;
    QLabel* doneHint_ = nullptr;
    QWidget* footer_ = nullptr;
    std::vector<ChapterRow> rows_;
    std::vector<QPushButton*> footerButtons_;
    // The preview whose rows are built.
    QUuid shownPreview_;
};

} // namespace corvane
