#pragma once

#include <QObject>
#include <QString>
#include <QVariant>

namespace corvane {

// The user's settings: QSettings (organisation and application "Corvane")
// behind the one object that core and application read and write them through.
// QSettings says nothing when a value changes; this layer emits `changed` for
// each key written with a different value, so views sharing a setting stay in
// step. Reads work from any thread; writes and the signal belong to the thread
// that owns the object (the UI thread in the application).
class Settings : public QObject {
    Q_OBJECT
  public:
    Settings() = default;
    static Settings& shared();
    // The application object installs its own; nullptr goes back to the one made on first use.
    static void installShared(Settings* instance);

    QVariant value(const QString& key, const QVariant& fallback = {}) const;
    bool contains(const QString& key) const;
    QString string(const QString& key, const QString& fallback = {}) const;
    bool boolean(const QString& key, bool fallback) const;
    int integer(const QString& key, int fallback) const;
    double number(const QString& key, double fallback) const;

    // Writes and announces the key; an equal value is neither written nor announced.
    void setValue(const QString& key, const QVariant& value);
    void remove(const QString& key);

    // Writes pending values to disk (QSettings does so lazily otherwise).
    void sync();

  signals:
    void changed(const QString& key);
};

} // namespace corvane
