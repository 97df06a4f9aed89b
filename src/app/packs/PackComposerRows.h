#pragma once

#include "app/packs/PackComposerModels.h"
#include "core/studies/StudyFolderFiles.h"

#include <QColor>
#include <QHash>
#include <QPointer>
#include <QStyledItemDelegate>

#include <functional>
#include <optional>

namespace corvane {

class TagsStore;

// The item card: its tick, then the lines of a study or a game. Any click on
// the card flips the tick. Three pieces carry help: a study's side dot, its
// counts and the tag dots.
class PackComposerItemDelegate : public QStyledItemDelegate {
    Q_OBJECT
  public:
    using TagLookup = std::function<std::optional<Tag>(const QUuid&)>;
    // Whether help shows on hover (the setting); the texts stay the pieces' own either way.
    using TooltipsShown = std::function<bool()>;

    PackComposerItemDelegate(TagLookup tags, TooltipsShown tooltipsShown, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

    // The help text of the piece under `at`, whatever the setting; empty over the rest.
    QString helpAt(const QRect& row, const QModelIndex& index, const QPoint& at) const;
    // Where a row's pieces lie; empty for pieces the row does not show.
    struct Regions {
        QRect sideDot;
        QRect title;
        QRect summary;
        QRect tags;
        QRect winnerDot;
    };
    Regions regions(const QRect& row, const QModelIndex& index) const;
    std::vector<Tag> resolvedTags(const PackComposerItem& item) const;

  private:
    TagLookup tags_;
    TooltipsShown tooltipsShown_;
};

// A place row: its three-state box, which takes or leaves the whole place,
// and its name, which opens it.
class PackComposerPlaceDelegate : public QStyledItemDelegate {
    Q_OBJECT
  public:
    enum class Part { none, check, name };
    using TooltipsShown = std::function<bool()>;

    explicit PackComposerPlaceDelegate(TooltipsShown tooltipsShown = {}, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

    // The row without the divider that may follow it.
    static QRect rowRect(const QRect& item, const QModelIndex& index);
    // Where the box lies in a row.
    static QRect checkRect(const QRect& row);
    static QRect nameRect(const QRect& row);
    static Part partAt(const QRect& row, const QPoint& at);
    // The width a place needs to show its name whole beside this count.
    static int widthFor(const QString& name, const QString& count);

  signals:
    void placeOpened(int row);

  private:
    TooltipsShown tooltipsShown_;
};

} // namespace corvane
