#pragma once

#include "core/model/NotationStyle.h"
#include "core/packs/composer/PackComposerState.h"
#include "core/studies/StudyFolderFiles.h"

#include <QAbstractListModel>

#include <functional>

namespace corvane {

// How much of a place the pack already takes.
enum class PlaceCheckState { none, partial, all };

// The composer's texts and rules, apart from any widget.
namespace PackComposerTexts {

QString natureName(PackComposerNature nature);
QString natureSymbol(PackComposerNature nature);
// "Études 2/14"'s count: chosen, then the catalogue's size.
QString tabCount(int selected, int total);
QString searchPlaceholder(PackComposerNature nature);
// A catalogue with items that the list does not show reads differently from an empty one.
QString emptyText(PackComposerNature nature, bool catalogueHasItems);
// "DOSSIERS", or "LOTS" for exercises.
QString placesHeader(PackComposerNature nature);
PlaceCheckState placeCheckState(int checked, int total);
QString placeCheckSymbol(PlaceCheckState state);
// "3/10" once something is taken, else the total alone.
QString placeCountText(int taken, int total);
// What a place's box does: take the place, or give it back when all is taken.
QString placeCheckHelp(int taken, int total, const QString& placeName, PackComposerNature nature);
QString placeOpenHelp(const QString& placeName, PackComposerNature nature);
QString placeHint(PackComposerNature nature, bool check);
QString bulkTitle(bool allVisibleSelected);
QString bulkHelp(bool allVisibleSelected);
// The side a study is written for; empty without a side.
QString studySideHelp(std::optional<chess::Color> side);
QString studySummaryHelp(int mainLineCount, int variationCount);
// The study's first moves from where it starts ("12... Cf6 13. Dd2", "12... Nf6
// 13. Qd2" in English letters); empty without them.
QString firstMovesText(const PackComposerItem::Study& study, NotationStyle::Style style);
// Whether a study's row shows its counts.
bool showsStudySummary(const PackComposerItem::Study& study);

// A row's tags: the first three by name in file-browser order, how many more,
// and every name for the tooltip.
struct TagDots {
    std::vector<Tag> shown;
    int overflow = 0;
    QString help;
};
TagDots tagDots(std::vector<Tag> resolved);

} // namespace PackComposerTexts

// The open place's visible items, one row each, in catalogue order. Checking
// a row goes through `check`; the owner then calls selectionChanged().
class PackComposerItemsModel : public QAbstractListModel {
    Q_OBJECT
  public:
    enum Role { itemIndexRole = Qt::UserRole + 1, idRole };
    using Check = std::function<void(const QUuid& id, bool checked)>;

    PackComposerItemsModel(const PackComposerState& state, Check check, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    const PackComposerItem* itemAt(int row) const;
    // The rows again, after a change of nature, place, query or catalogue.
    void refresh();
    // Only the ticks changed.
    void selectionChanged();

  private:
    const PackComposerState& state_;
    Check check_;
    std::vector<int> rows_;
};

// The current nature's places, in catalogue order; the check state is how
// much of the place is taken. Checking goes through `toggle`.
class PackComposerPlacesModel : public QAbstractListModel {
    Q_OBJECT
  public:
    enum Role {
        iconRole = Qt::UserRole + 1,
        countTextRole,
        openRole,
        separatorAfterRole,
        placeStateRole,
        checkHelpRole,
        openHelpRole,
        checkHoveredRole,
        nameHoveredRole,
    };
    using Toggle = std::function<void(int row)>;

    PackComposerPlacesModel(const PackComposerState& state, Toggle toggle, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    const PackComposerPlaceGroup* groupAt(int row) const;
    void refresh();
    // Ticks or the open place changed, not the groups.
    void statesChanged();

  private:
    const PackComposerState& state_;
    Toggle toggle_;
};

} // namespace corvane
