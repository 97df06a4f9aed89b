/*
 * Reads and writes the user's settings through short-lived QSettings objects, so no copy of a
 * value is held here. The typed readers all go through value() and return their fallback when the
 * key is absent. The writers first look at what is stored and emit changed only after a real write
 * or removal.
 */
#include "core/settings/Settings.h"
#include "concurrency/Hook.h"

#include <QSettings>

namespace corvane {

namespace {
SharedInstance<Settings>& sharedSlot() {
    static SharedInstance<Settings> slot;
    return slot;
}
} // namespace

Settings& Settings::shared() {
    return sharedSlot().getOr([] { return new Settings; });
}

void Settings::installShared(Settings* instance) {
    sharedSlot().install(instance);
}

QVariant Settings::value(const QString& key, const QVariant& fallback) const {
    return QSettings().value(key, fallback);
}

bool Settings::contains(const QString& key) const {
    return QSettings().contains(key);
}

QString Settings::string(const QString& key, const QString& fallback) const {
    // Asked without a fallback, value() gives an invalid variant for an absent key, so a stored
    // empty text is returned as it is.
    const QVariant v = value(key);
    return v.isValid() ? v.toString() : fallback;
}

bool Settings::boolean(const QString& key, bool fallback) const {
    const QVariant v = value(key);
    if (!v.isValid())
        return fallback;
    // QSettings returns what it read from the file as text.
    if (v.typeId() == QMetaType::QString) {
        const QString s = v.toString().trimmed().toLower();
        if (s == QLatin1String("true") || s == QLatin1String("1"))
            return true;
        if (s == QLatin1String("false") || s == QLatin1String("0"))
            return false;
        // Text such as "yes" gives the fallback; QVariant::toBool would have called it true.
        return fallback;
    }
    return v.toBool();
}

int Settings::integer(const QString& key, int fallback) const {
    bool ok = false;
    // An absent key and a text that is no int both leave ok false.
    const int n = value(key).toInt(&ok);
    return ok ? n : fallback;
}

double Settings::number(const QString& key, double fallback) const {
    bool ok = false;
    const double n = value(key).toDouble(&ok);
    return ok ? n : fallback;
}

void Settings::setValue(const QString& key, const QVariant& value) {
    {
        QSettings settings;
        const QVariant old = settings.value(key);
        // The validity test lets a first write through whatever the value.
        if (old.isValid() && old == value)
            return;
        settings.setValue(key, value);
    }
    emit changed(key);
}

void Settings::remove(const QString& key) {
    {
        QSettings settings;
        if (!settings.contains(key))
            return;
        settings.remove(key);
    }
    emit changed(key);
}

void Settings::sync() {
    QSettings().sync();
}

} // namespace corvane
