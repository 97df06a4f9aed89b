/*
 * Shows the customisable actions as rows of a Qt list model and carries the edit of one row at a
 * time. A recorded key and a restored default both go through propose, which either writes to the
 * store or keeps the request as a conflict until it is replaced or cancelled. The model holds no
 * bindings of its own: it reads them from the store, whose bindingsChanged signal refreshes the
 * rows. Which row is recording is known only here and is announced separately.
 */
#include "core/shortcuts/ShortcutsListModel.h"

namespace corvane {

namespace {

std::optional<ShortcutBinding> defaultOf(ShortcutAction action) {
    const auto& defaults = ShortcutsStore::defaultBindings();
    if (auto it = defaults.find(action); it != defaults.end())
        return it->second;
    return std::nullopt;
}

} // namespace

ShortcutsListModel::ShortcutsListModel(ShortcutsStore& store, QObject* parent)
    : QAbstractListModel(parent), store_(&store), hadUserEntries_(hasUserEntries()) {
    // The flag holds the last announced state, so userEntriesChanged fires only when the overrides
    // go from none to some or back: storing a first one fires it, a second does not.
    connect(&store, &ShortcutsStore::bindingsChanged, this, [this] {
        emitAllChanged();
        if (hasUserEntries() != hadUserEntries_) {
            hadUserEntries_ = hasUserEntries();
            emit userEntriesChanged();
        }
    });
}

int ShortcutsListModel::rowCount(const QModelIndex& parent) const {
    // A valid parent is a row, and the rows of a flat list have no children.
    return parent.isValid() ? 0 : int(ShortcutActionInfo::allCases.size());
}

ShortcutAction ShortcutsListModel::actionAt(int row) const {
    // There is no range check: the row must lie between 0 and rowCount() - 1, so the -1 from rowOf
    // must not get here.
    return ShortcutActionInfo::allCases[std::size_t(row)];
}

int ShortcutsListModel::rowOf(ShortcutAction action) const {
    for (int row = 0; row < rowCount(); ++row)
        if (actionAt(row) == action)
            return row;
    return -1;
}

QVariant ShortcutsListModel::data(const QModelIndex& index, int role) const {
    // The store is held by a QPointer, which turns null once the store is destroyed; the rows then
    // give empty values.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid) || !store_)
        return {};
    const ShortcutAction action = actionAt(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return ShortcutActionInfo::label(action);
    case capsRole:
        return keyCaps(store_->effectiveBinding(action).displayString());
    case customRole:
        return store_->bindings().count(action) > 0;
    case recordingRole:
        return recording_ == action;
    case actionRole:
        return ShortcutActionInfo::rawValue(action);
    default:
        return {};
    }
}

QHash<int, QByteArray> ShortcutsListModel::roleNames() const {
    auto names = QAbstractListModel::roleNames();
    names[capsRole] = "caps";
    names[customRole] = "custom";
    names[recordingRole] = "recording";
    names[actionRole] = "action";
    return names;
}

void ShortcutsListModel::startRecording(ShortcutAction action) {
    setConflict(std::nullopt);
    setRecording(action);
}

void ShortcutsListModel::applyRecorded(const ShortcutBinding& binding) {
    if (recording_)
        propose(*recording_, binding);
}

void ShortcutsListModel::restoreDefault() {
    if (!recording_)
        return;
    if (const auto fallback = defaultOf(*recording_)) {
        propose(*recording_, *fallback);
        return;
    }
    setRecording(std::nullopt);
}

void ShortcutsListModel::propose(ShortcutAction action, const ShortcutBinding& binding) {
    if (const auto other = store_->conflictingAction(binding, action)) {
        // Recording stays on while the conflict is open, so the row keeps its state until
        // replaceConflicting or cancelRecording ends both.
        setConflict(Conflict{action, binding, *other});
        return;
    }
    store_->setBinding(binding, action);
    setRecording(std::nullopt);
}

void ShortcutsListModel::replaceConflicting() {
    if (!conflict_)
        return;
    // A copy, because the store's signals below run other code that may change the conflict.
    const Conflict c = *conflict_;
    // Its default, unless that is the very key being taken or another action
    // holds it: then no keys at all, never two actions on one key.
    ShortcutBinding given;
    if (const auto fallback = defaultOf(c.conflictsWith); fallback && *fallback != c.proposed) {
        bool taken = false;
        // The action being edited is left out, since the keys it holds now are about to be
        // replaced by the proposed ones.
        for (ShortcutAction other : ShortcutActionInfo::allCases)
            if (other != c.conflictsWith && other != c.action && store_->effectiveBinding(other) == *fallback)
                taken = true;
        if (!taken)
            given = *fallback;
    }
    // The other action gives up the key first: each call saves and may signal, and in the reverse
    // order listeners would briefly see two actions on one key.
    store_->setBinding(given, c.conflictsWith);
    store_->setBinding(c.proposed, c.action);
    setConflict(std::nullopt);
    setRecording(std::nullopt);
}

void ShortcutsListModel::cancelRecording() {
    setConflict(std::nullopt);
    setRecording(std::nullopt);
}

void ShortcutsListModel::resetAll() {
    // setBindings does not write to the settings, hence the explicit save.
    store_->setBindings(ShortcutsStore::defaultBindings());
    store_->save();
}

void ShortcutsListModel::setRecording(std::optional<ShortcutAction> action) {
    if (recording_ == action)
        return;
    const auto before = recording_;
    recording_ = action;
    // Both ends of the move are announced: going from row 2 to row 5 refreshes 2, which stops
    // recording, and 5, which starts. The new state is already set, so views that read back get
    // it.
    for (const auto& changed : {before, action})
        if (changed) {
            const QModelIndex at = index(rowOf(*changed));
            emit dataChanged(at, at, {recordingRole});
        }
    emit recordingActionChanged();
}

void ShortcutsListModel::setConflict(std::optional<Conflict> conflict) {
    // Only clearing what is already clear stays silent; a conflict that replaces another is
    // announced without comparing them.
    if (!conflict && !conflict_)
        return;
    conflict_ = std::move(conflict);
    emit conflictChanged();
}

void ShortcutsListModel::emitAllChanged() {
    emit dataChanged(index(0), index(rowCount() - 1), {capsRole, customRole});
}

QString ShortcutsListModel::conflictMessage(const Conflict& conflict) {
    // French quotes hold their text with no-break spaces, so a line never starts on a bare « or ».
    return QStringLiteral("«\u00A0%1\u00A0» est déjà assigné à «\u00A0%2\u00A0». Remplacer ?")
        .arg(conflict.proposed.displayString(), ShortcutActionInfo::label(conflict.conflictsWith));
}

QStringList ShortcutsListModel::keyCaps(const QString& displayString) {
    QStringList caps;
    QString rest = displayString;
    // Strips known modifiers from the front instead of splitting on the plus sign, so the plus key
    // survives: "Ctrl++" loses "Ctrl+" and leaves "+" as the last cap.
    for (bool found = true; found && !rest.isEmpty();) {
        found = false;
        for (const QString& modifier : ShortcutBinding::modifierDisplayNames())
            if (rest.startsWith(modifier + u'+')) {
                caps << modifier;
                rest = rest.mid(modifier.size() + 1);
                found = true;
                break;
            }
    }
    if (!rest.isEmpty() || caps.isEmpty())
        caps << rest;
    return caps;
}

bool ShortcutsListModel::isModifierCap(const QString& cap) {
    return ShortcutBinding::modifierDisplayNames().contains(cap);
}

} // namespace corvane
