#pragma once

#include "core/shortcuts/ShortcutEntry.h"
#include "core/shortcuts/ShortcutsStore.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QStringList>

#include <optional>

namespace corvane {

// The nineteen customisable actions with their effective keys, and the
// editing of one of them at a time: recording, conflicts, restoring, resetting.
// Every change goes to the store, which saves it at once.
class ShortcutsListModel : public QAbstractListModel {
    Q_OBJECT
  public:
    enum Role {
        // QStringList: the caps of the effective binding.
        capsRole = Qt::UserRole + 1,
        // The store holds an entry of the user's for the action, even one equal to its default.
        customRole,
        recordingRole,
        // The action's raw value.
        actionRole,
    };

    // A recorded binding that another action already holds: nothing is stored
    // until the user replaces or cancels.
    struct Conflict {
        ShortcutAction action;
        ShortcutBinding proposed;
        ShortcutAction conflictsWith;
    };

    explicit ShortcutsListModel(ShortcutsStore& store, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    ShortcutAction actionAt(int row) const;
    int rowOf(ShortcutAction action) const;

    const std::optional<ShortcutAction>& recordingAction() const { return recording_; }
    const std::optional<Conflict>& conflict() const { return conflict_; }
    bool hasUserEntries() const { return !store_->bindings().empty(); }

    // Recording moves to this row; nothing is stored for another one.
    void startRecording(ShortcutAction action);
    // A key recorded for the recording action: stored, or raised as a conflict.
    void applyRecorded(const ShortcutBinding& binding);
    // The recording action goes back to its default, through the same
    // conflict check as a recorded key.
    void restoreDefault();
    // "Remplacer": the proposed keys go to the action, the other action
    // takes its default, or no keys when that default would clash again.
    void replaceConflicting();
    // Escape, the row's cancel button, "Annuler" of the conflict: nothing stored.
    void cancelRecording();
    // Every action gets an entry equal to its default.
    void resetAll();

    // `« Ctrl+→ » est déjà assigné à « Faute suivante ». Remplacer ?`
    static QString conflictMessage(const Conflict& conflict);
    // "Ctrl+Maj+K" → "Ctrl", "Maj", "K"; "" → one empty cap.
    static QStringList keyCaps(const QString& displayString);
    static bool isModifierCap(const QString& cap);

  signals:
    void recordingActionChanged();
    void conflictChanged();
    void userEntriesChanged();

  private:
    void setRecording(std::optional<ShortcutAction> action);
    void setConflict(std::optional<Conflict> conflict);
    // Stores the binding, or raises the conflict with whoever holds it.
    void propose(ShortcutAction action, const ShortcutBinding& binding);
    void emitAllChanged();

    QPointer<ShortcutsStore> store_;
    std::optional<ShortcutAction> recording_;
    std::optional<Conflict> conflict_;
    bool hadUserEntries_ = false;
};

} // namespace corvane
