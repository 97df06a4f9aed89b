#pragma once

#include "app/look/PaletteFollower.h"
#include "app/packs/PackComposerSheet.h"
#include "app/packs/PackInstallSheet.h"
#include "app/state/PackFlow.h"
#include "core/library/LibraryGame.h"
#include "core/packs/PackExportDraft.h"
#include "core/studies/StudyEntry.h"

#include <QDialog>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QUuid>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace corvane {

class AppState;
class AppTooltips;
class Settings;

// The description editor: a rounded field whose placeholder shows beneath
// the text while it is empty and unfocused.
class PackDescriptionBox : public QWidget {
    Q_OBJECT
  public:
    static constexpr int fixedHeight = 74;

    PackDescriptionBox(const QString& placeholder, QWidget* parent = nullptr);

    QPlainTextEdit* editor() const { return editor_; }
    bool placeholderShown() const;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void colour();

    QString placeholder_;
    QPlainTextEdit* editor_;
    PaletteFollower follower_;
};

// The pack export form: names, signs and describes the pack, shows what it
// holds and whether folders and tags travel with it. Escape cancels;
// Ctrl+Return creates while creating is possible; any other close is a
// dismissal, which neither cancels nor creates.
class PackExportSheet : public QDialog {
    Q_OBJECT
  public:
    static constexpr QSize fixedSize{500, 600};

    PackExportSheet(const PackExportSummary& summary, const PackExportDraft& initial,
                    std::function<void()> onCancel, std::function<void(const PackExportDraft&)> onCreate,
                    AppTooltips* tooltips, Settings* settings, QWidget* parent = nullptr);

    const PackExportDraft& draft() const { return draft_; }
    // The button's condition: a name, an author and at least one item.
    bool canCreate() const;
    // The create and cancel actions, as their buttons and keys run them.
    void create();
    void cancel();

    QLineEdit* coverField() const { return cover_; }
    QLineEdit* nameField() const { return name_; }
    QLineEdit* authorField() const { return author_; }
    QLineEdit* linkField() const { return link_; }
    PackDescriptionBox* descriptionBox() const { return description_; }
    QCheckBox* foldersBox() const { return folders_; }
    QCheckBox* tagsBox() const { return tags_; }
    QLabel* summaryLabel() const { return summary_; }
    QPushButton* cancelButton() const { return cancelButton_; }
    QPushButton* createButton() const { return createButton_; }

  signals:
    // Closed other than by its two actions.
    void dismissed();

  public slots:
    void reject() override;

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    QWidget* makeHeader();
    QWidget* makeBody();
    QWidget* makeFooter();
    QWidget* labelled(const QString& label, QWidget* control, QWidget* parent);
    void refreshCreate();
    void colour();

    PackExportSummary counts_;
    PackExportDraft draft_;
    std::function<void()> onCancel_;
    std::function<void(const PackExportDraft&)> onCreate_;
    QPointer<AppTooltips> tooltips_;
    PaletteFollower follower_;
    bool focusedOnce_ = false;

    QLineEdit* cover_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* subtitle_ = nullptr;
    QLineEdit* name_ = nullptr;
    QLineEdit* author_ = nullptr;
    QLineEdit* link_ = nullptr;
    QLabel* linkHint_ = nullptr;
    PackDescriptionBox* description_ = nullptr;
    QWidget* card_ = nullptr;
    QLabel* cardSymbol_ = nullptr;
    QLabel* summary_ = nullptr;
    QCheckBox* folders_ = nullptr;
    QCheckBox* tags_ = nullptr;
    QLabel* noteSymbol_ = nullptr;
    QLabel* note_ = nullptr;
    QList<QLabel*> sectionLabels_;
    QPushButton* cancelButton_ = nullptr;
    QPushButton* createButton_ = nullptr;
};

// Presents the export form over its host's window while a pack export is
// pending. Of the modifiers alive, the one in the active window presents it
// (else the one made last whose host shows); a new request replaces the form.
class PackExportSheetModifier : public QObject {
    Q_OBJECT
  public:
    PackExportSheetModifier(AppState& appState, QWidget* host);
    ~PackExportSheetModifier() override;

    // The form shown by this modifier, if any.
    PackExportSheet* sheet() const { return sheet_; }

  private:
    void follow();
    void present(const PackExportRequest& request);
    void dropSheet();
    // Whether the host's window, or a window above it, has the focus.
    bool hostIsActive() const;
    bool hostShows() const;
    static PackExportSheetModifier* presenter(const AppState& appState);

    AppState& appState_;
    QPointer<QWidget> host_;
    QPointer<PackExportSheet> sheet_;
    QUuid shownFor_;
};

} // namespace corvane
