/*
 * Test fixture base that gives each test its own temporary directory, with helpers to put raw
 * files in it and find a study in a store by file name.
 */
#pragma once

#include "core/studies/StudiesStore.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace corvane::test {

// A "Studies" folder of its own, with the file helpers the studies tests share.
class StudyFolderTest : public testing::Test {
  protected:
    QString path(const QString& name) const { return QDir(folder).filePath(name); }
    void writeFile(const QString& name, const QByteArray& bytes) const {
        // Nothing else in this fixture creates the folder, and open() does not make missing
        // directories.
        QDir().mkpath(folder);
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    static const StudyEntry* entry(const StudiesStore& store, const QString& fileName) {
        for (const StudyEntry& e : store.entries()) {
            if (e.id == StudiesStore::studyID(fileName))
                return &e;
        }
        return nullptr;
    }

    TempDir dir;
    // Initialised from dir, so dir must stay declared above it.
    QString folder = dir.filePath("Studies");
};

} // namespace corvane::test
