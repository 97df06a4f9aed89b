// The stored shortcut bindings, any bytes: every binding read back survives
// its own coded form, or the whole value is refused.
#include "core/shortcuts/ShortcutsStore.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
    using corvane::ShortcutBinding;
    const auto bindings =
        corvane::ShortcutsStore::decode(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    for (const auto& [action, binding] : bindings) {
        if (binding.modifierMask < 0 || binding.modifierMask > 15)
            std::abort();
        const auto again = ShortcutBinding::fromJson(binding.toJson());
        if (!again || *again != binding)
            std::abort();
        (void)binding.displayString();
    }
    return 0;
}
