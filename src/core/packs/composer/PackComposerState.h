#pragma once

#include "core/packs/composer/PackComposerCatalogue.h"

#include <QHash>
#include <QSet>

namespace corvane {

// What the composer is built from; the two tables only serve the building.
struct PackComposerInputs {
    std::vector<StudyEntry> studies;
    std::vector<StudyEntry> exercises;
    QList<LibraryGame> games;
    QHash<QUuid, QString> folderNames;
    QHash<QUuid, PackComposerStudyMeta> studyMetas;
};

// The chosen entries and games, each in its input's order.
struct PackComposerChoice {
    std::vector<StudyEntry> studies;
    std::vector<StudyEntry> exercises;
    QList<LibraryGame> games;
};

// The hovered place after the pointer enters or leaves one place's control.
// Leaving clears it only while it still names that place: moving straight onto
// a neighbour may bring the neighbour's enter first.
std::optional<PackComposerPlace> hoverAfter(const std::optional<PackComposerPlace>& hovered, bool hovering,
                                            const PackComposerPlace& place);

struct PackComposerCounts {
    int studies = 0;
    int exercises = 0;
    int games = 0;
    int total() const { return studies + exercises + games; }
};

// The composer's catalogues and its user's choices: selection and open place
// per nature, one search shared by all. New inputs rebuild the catalogues and
// keep every choice, so the stores may change under an open composer.
class PackComposerState {
  public:
    explicit PackComposerState(PackComposerInputs inputs = {});

    void setInputs(PackComposerInputs inputs);

    const PackComposerCatalogue& catalogue(PackComposerNature nature) const;
    const PackComposerCatalogue& currentCatalogue() const { return catalogue(nature_); }

    PackComposerNature nature() const { return nature_; }
    void setNature(PackComposerNature nature) { nature_ = nature; }

    PackComposerPlace currentPlace() const;
    void selectPlace(const PackComposerPlace& place) { places_[nature_] = place; }

    // Only stored: the list follows `query`, which applyQuery sets.
    const QString& searchText() const { return searchText_; }
    void setSearchText(const QString& text) { searchText_ = text; }
    const QString& query() const { return query_; }
    void applyQuery();

    // Indexes into the current catalogue's items.
    std::vector<int> visibleItems() const;
    bool allVisibleSelected() const;
    void toggleVisibleSelection();

    bool isSelected(const QUuid& id) const { return selection_.value(nature_).contains(id); }
    void setSelected(const QUuid& id, bool selected);
    const QSet<QUuid>& selection(PackComposerNature nature) const;

    int checkedCount(const PackComposerPlaceGroup& group) const;
    void togglePlace(const PackComposerPlaceGroup& group);

    // The places column's pointer: over a place's box, over its name.
    const std::optional<PackComposerPlace>& hoveredCheckPlace() const { return hoveredCheckPlace_; }
    const std::optional<PackComposerPlace>& hoveredNamePlace() const { return hoveredNamePlace_; }
    void checkHoverChanged(bool hovering, const PackComposerPlace& place) {
        hoveredCheckPlace_ = hoverAfter(hoveredCheckPlace_, hovering, place);
    }
    void nameHoverChanged(bool hovering, const PackComposerPlace& place) {
        hoveredNamePlace_ = hoverAfter(hoveredNamePlace_, hovering, place);
    }

    PackComposerCounts selectedCounts() const;
    // None while nothing is chosen; ids whose item has left the inputs are not handed on.
    std::optional<PackComposerChoice> compose() const;

  private:
    PackComposerInputs sources_;
    std::array<PackComposerCatalogue, 3> catalogues_;
    QHash<PackComposerNature, QSet<QUuid>> selection_;
    QHash<PackComposerNature, PackComposerPlace> places_;
    PackComposerNature nature_ = PackComposerNature::studies;
    QString searchText_;
    QString query_;
    std::optional<PackComposerPlace> hoveredCheckPlace_;
    std::optional<PackComposerPlace> hoveredNamePlace_;
};

} // namespace corvane
