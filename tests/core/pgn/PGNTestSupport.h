#pragma once

#include "core/pgn/PGNDocumentImporter.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QUrl>

#include <gtest/gtest.h>

#include <mutex>

namespace corvane::test {

// Installs a temporary diagnostics base folder and a warning handler that
// records what it is given; removes both at the end of the test.
class ImporterHooks {
  public:
    ImporterHooks() {
        PGNDocumentImporter::diagnosticsBaseDirectory().install([path = base.path()] { return path; });
        PGNDocumentImporter::warningHandler().install([this](const QString& message, const QString&) {
            std::lock_guard lock(mutex);
            warnings.append(message);
        });
    }
    ~ImporterHooks() {
        PGNDocumentImporter::diagnosticsBaseDirectory().reset();
        PGNDocumentImporter::warningHandler().reset();
    }
    ImporterHooks(const ImporterHooks&) = delete;
    ImporterHooks& operator=(const ImporterHooks&) = delete;

    QStringList diagnosticCopies() const {
        return QDir(QDir(base.path()).filePath(QStringLiteral("diag-pgn")))
            .entryList({QStringLiteral("*.pgn")}, QDir::Files);
    }

    TempDir base;
    std::mutex mutex;
    QStringList warnings;
};

// Writes the bytes to a new file of the folder; gives its URL.
inline QUrl writeFile(const TempDir& dir, const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return QUrl::fromLocalFile(path);
}

// A game of `plies` knight moves out and back, numbered as PGN writes them.
inline QString longGame(int plies) {
    static const char* cycle[] = {"Nf3", "Nf6", "Ng1", "Ng8"};
    QString text = "[Event \"Long\"]\n\n";
    for (int i = 0; i < plies; ++i) {
        if (i % 2 == 0)
            text += QString::number(i / 2 + 1) + ". ";
        text += QLatin1String(cycle[i % 4]) + QLatin1Char(' ');
    }
    return text + "*\n";
}

} // namespace corvane::test
