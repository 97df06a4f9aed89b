#pragma once

#include "core/library/SmartFolderCriteria.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <array>
#include <optional>

namespace corvane {

// The working state of the saved-view editor and every rule it follows; the
// sheet only shows it and forwards the user's edits. A criterion's values
// outlive its row, so removing a row and adding it back brings them back:
// only `saveCriteria` looks at which rows are present.
class SmartFolderEditor {
  public:
    // Declaration order is the add menu's and the start rows' order.
    enum class Kind {
        openings,
        player,
        opponent,
        dateFrom,
        dateTo,
        timeClasses,
        results,
        tags,
        analyzedOnly,
        freeText
    };
    static constexpr std::array<Kind, 10> allKinds{
        Kind::openings,    Kind::player,  Kind::opponent, Kind::dateFrom,     Kind::dateTo,
        Kind::timeClasses, Kind::results, Kind::tags,     Kind::analyzedOnly, Kind::freeText};

    static QString rawValue(Kind kind);
    static std::optional<Kind> kindFromRawValue(const QString& raw);
    static QString label(Kind kind);
    static QString symbol(Kind kind);
    // The line under the control; empty for a kind without one.
    static QString hint(Kind kind);

    struct TagOption {
        QUuid id;
        QString name;
    };
    struct OpeningOption {
        QString eco;
        QString name;
        int count = 0;
        bool operator==(const OpeningOption&) const = default;
    };
    // A chip of the "Cadences" or "Résultats" row.
    struct Chip {
        QString label;
        QString value;
        QString tooltip;
    };
    static const QList<Chip>& timeClassChips();
    static const QList<Chip>& resultChips();
    // The labels of the chips whose value `values` holds, in the chips' order.
    static QStringList chipLabels(const QList<Chip>& chips, const QSet<QString>& values);

    // `now` stands in for a date the criteria leave out.
    SmartFolderEditor(QString title, QList<TagOption> availableTags, QList<OpeningOption> availableOpenings,
                      QString name, const SmartFolderCriteria& criteria,
                      const QDateTime& now = QDateTime::currentDateTime());

    QString title;
    QList<TagOption> availableTags;
    QList<OpeningOption> availableOpenings;
    QString name;
    // The chips and the opening picker edit its sets in place.
    SmartFolderCriteria criteria;
    QList<Kind> active;
    QString opponentText;
    QString searchText;
    QString playerName;
    // Empty for either colour, else "white" or "black".
    QString playerColor;
    QDateTime dateFrom;
    QDateTime dateTo;
    bool showOpeningsPopover = false;
    QString openingSearch;

    bool isActive(Kind kind) const { return active.contains(kind); }
    QList<Kind> availableKinds() const;
    void addCriterion(Kind kind);
    void removeCriterion(Kind kind);

    void toggleTimeClass(const QString& value);
    void toggleResult(const QString& value);
    void toggleTag(const QUuid& id);

    // A picked day joined to the held time of day, for "Depuis le" or "Jusqu'au".
    void pickDate(Kind kind, const QDate& day);

    // The colour picker needs a name other than spaces.
    bool isPlayerColorEnabled() const;
    // "Enregistrer" needs a name other than blanks.
    bool canSave() const { return !savedName().isEmpty(); }
    QString savedName() const;
    // The criteria of the rows present; every other field stays empty.
    SmartFolderCriteria saveCriteria() const;

    // Chosen codes: the listed ones in list order, then the others sorted.
    QStringList selectedOpeningCodes() const;
    QList<OpeningOption> filteredOpenings() const;
    // A row's action: `selected` is the row's state before the click.
    void toggleOpening(const QString& eco, bool selected);
    void removeOpening(const QString& code);
};

} // namespace corvane
