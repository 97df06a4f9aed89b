#pragma once

#include "core/session/GhostSource.h"

#include <QPointer>
#include <QSet>
#include <QString>

namespace corvane {

class Settings;

// The last primary ghost source and the extra ones, kept across launches as
// compact JSON data in the settings. Review and tree are never stored: they
// belong to one position. Loading never fails: what cannot be read, or names
// a study file that is gone or an id that does not parse, falls back to the
// engine (last source) or is left out (extras). Main thread only.
class GhostPreferences {
  public:
    static constexpr const char* lastSourceKey = "ghostLastSource.v1";
    static constexpr const char* extraSourcesKey = "ghostExtraSources.v1";

    // Without settings nothing is stored and the defaults load.
    explicit GhostPreferences(Settings* settings, QString storageKey = QString::fromLatin1(lastSourceKey),
                              QString extraStorageKey = QString::fromLatin1(extraSourcesKey));

    void saveLastSource(const GhostSource& source) const;
    void saveExtraSources(const QSet<GhostSource>& sources) const;
    GhostSource loadLastSource() const;
    QSet<GhostSource> loadExtraSources() const;

  private:
    QString storageKey_;
    QString extraStorageKey_;
    QPointer<Settings> defaults_;
};

} // namespace corvane
