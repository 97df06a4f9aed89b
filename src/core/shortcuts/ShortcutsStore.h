#pragma once

#include "core/shortcuts/ShortcutBinding.h"

#include <QObject>

#include <map>
#include <optional>

namespace corvane {

// The user's own keys for the in-game actions, kept as JSON under
// "tessalt.shortcuts". Actions without an override use their default.
// Main thread only.
class ShortcutsStore : public QObject {
    Q_OBJECT
  public:
    using Bindings = std::map<ShortcutAction, ShortcutBinding>;

    static constexpr const char* storageKey = "tessalt.shortcuts";

    // Loads the stored overrides.
    explicit ShortcutsStore(QObject* parent = nullptr);
    static ShortcutsStore& shared();
    // The application object installs its own; nullptr goes back to the one made on first use.
    static void installShared(ShortcutsStore* instance);

    const Bindings& bindings() const { return bindings_; }
    // Replaces all overrides without saving; announced only when they differ.
    void setBindings(const Bindings& bindings);
    // One override, saved at once.
    void setBinding(const ShortcutBinding& binding, ShortcutAction action);

    void load();
    // The overrides a stored value holds: none at all when any part of it is bad.
    static Bindings decode(const QByteArray& stored);
    void save() const;

    static const Bindings& defaultBindings();
    ShortcutBinding effectiveBinding(ShortcutAction action) const;
    // Without a store, the default binding.
    static ShortcutBinding effectiveBinding(const ShortcutsStore* store, ShortcutAction action);
    // Another action whose effective binding is this one.
    std::optional<ShortcutAction> conflictingAction(const ShortcutBinding& binding,
                                                    ShortcutAction excluded) const;
    // The action a press stands for; nothing while text is being typed.
    std::optional<ShortcutAction> action(int pressedKey, Qt::KeyboardModifiers pressed,
                                         bool textEditing) const;
    static std::optional<ShortcutAction> action(int pressedKey, Qt::KeyboardModifiers pressed,
                                                bool textEditing, const ShortcutsStore* store);

  signals:
    void bindingsChanged();

  private:
    Bindings bindings_;
};

} // namespace corvane
