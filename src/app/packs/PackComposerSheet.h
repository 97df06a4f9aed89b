#pragma once

#include "app/packs/PackComposerModels.h"
#include "core/studies/StudyFolderFiles.h"

#include <QAbstractButton>
#include <QHash>
#include <QPointer>
#include <QWidget>

#include <array>
#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QStackedWidget;
class QTimer;
class QToolButton;

namespace corvane {

class AppTooltips;
class TagsStore;

// One nature's tab: symbol, name and "chosen/total" count.
class PackComposerNatureTab : public QAbstractButton {
    Q_OBJECT
  public:
    PackComposerNatureTab(PackComposerNature nature, QWidget* parent = nullptr);

    void show(bool current, int selected, int total);
    QString countText() const { return PackComposerTexts::tabCount(selected_, total_); }
    bool isCurrent() const { return current_; }
    // The count's colour: accent once something is chosen, else icon grey.
    QColor countColor() const;
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    PackComposerNature nature_;
    bool current_ = false;
    int selected_ = 0;
    int total_ = 0;
};

// The content of the pack composer window: one tab per nature, the places on
// the left, the searchable item list on the right, and the footer that counts
// the choice and hands it on. One sheet lives as long as its window: new
// inputs rebuild the catalogues and keep every choice.
class PackComposerSheet : public QWidget {
    Q_OBJECT
  public:
    using ComposeAction =
        std::function<void(const std::vector<StudyEntry>& studies, const std::vector<StudyEntry>& exercises,
                           const QList<LibraryGame>& games)>;
    static constexpr int debounceMs = 120;

    // Tags are looked up in `tagTable` when there is one, else in `tags`.
    // `debounce` replaces the search's timer (tests fire it themselves).
    PackComposerSheet(PackComposerInputs inputs, std::optional<QHash<QUuid, Tag>> tagTable,
                      ComposeAction onCompose, std::function<void()> onCancel,
                      AppTooltips* tooltips = nullptr, TagsStore* tags = nullptr, QWidget* parent = nullptr,
                      QTimer* debounce = nullptr);

    void setInputs(PackComposerInputs inputs);
    const PackComposerState& state() const { return state_; }

    void setNature(PackComposerNature nature);
    void selectPlace(const PackComposerPlace& place);
    void setSelected(const QUuid& id, bool selected);
    void togglePlace(int row);
    void toggleVisibleSelection();
    void compose();

    PackComposerNatureTab* natureTab(PackComposerNature nature) const { return tabs_[size_t(nature)]; }
    QLineEdit* searchField() const { return search_; }
    QToolButton* clearButton() const { return clear_; }
    QPushButton* bulkButton() const { return bulk_; }
    QListView* itemList() const { return items_; }
    QListView* placesList() const { return places_; }
    QLabel* placesHeader() const { return placesHeader_; }
    QLabel* placesHint(bool check) const { return check ? checkHint_ : openHint_; }
    QWidget* placesColumn() const { return placesColumn_; }
    QLabel* emptyLabel() const { return empty_; }
    QLabel* summaryLabel() const { return summary_; }
    QPushButton* cancelButton() const { return cancel_; }
    QPushButton* composeButton() const { return compose_; }
    PackComposerItemsModel* itemsModel() const { return itemsModel_; }
    PackComposerPlacesModel* placesModel() const { return placesModel_; }
    QTimer* debounceTimer() const { return debounce_; }
    const std::optional<QHash<QUuid, Tag>>& tagTable() const { return tagTable_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    QWidget* makeHeader();
    QWidget* makeTabs();
    QWidget* makeColumns();
    QWidget* makeFooter();
    void applyQuery();
    // After any change: the list, the places, the tabs and the footer again.
    void refreshAll();
    void refreshChoice();
    void colour();
    // The pointer over the places: which row's box or name it is on.
    void trackPlaceHover(const std::optional<QPoint>& at);
    void fitPlacesColumn();
    bool tooltipsShown() const;

    PackComposerState state_;
    std::optional<QHash<QUuid, Tag>> tagTable_;
    ComposeAction onCompose_;
    std::function<void()> onCancel_;
    QPointer<AppTooltips> tooltips_;
    QPointer<TagsStore> tags_;
    QTimer* debounce_;
    bool focusedOnce_ = false;

    std::array<PackComposerNatureTab*, 3> tabs_{};
    QLineEdit* search_ = nullptr;
    QLabel* searchIcon_ = nullptr;
    QToolButton* clear_ = nullptr;
    QPushButton* bulk_ = nullptr;
    QListView* items_ = nullptr;
    QListView* places_ = nullptr;
    QLabel* placesHeader_ = nullptr;
    QLabel* checkHint_ = nullptr;
    QLabel* openHint_ = nullptr;
    QLabel* checkHintIcon_ = nullptr;
    QLabel* openHintIcon_ = nullptr;
    QWidget* placesColumn_ = nullptr;
    QLabel* empty_ = nullptr;
    QStackedWidget* listStack_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* subtitle_ = nullptr;
    QLabel* footerIcon_ = nullptr;
    QLabel* summary_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* compose_ = nullptr;
    PackComposerItemsModel* itemsModel_ = nullptr;
    PackComposerPlacesModel* placesModel_ = nullptr;
};

} // namespace corvane
