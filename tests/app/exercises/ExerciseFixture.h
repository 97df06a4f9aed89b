/*
 * Gives exercise tests an application state whose store is filled with real PGN files, written one
 * at a time by exercise(). The store is reloaded after each file, so the entry returned has the id
 * the store gave it, and drill() uses that id to mark progress. The fixture can also show the
 * browser and save pictures of a window in light and dark. The session log lies in the fixture's
 * own directory and reaches the state through services().
 */
#pragma once

#include "app/exercises/ExercisesBrowserView.h"
#include "app/look/Appearance.h"
#include "app/state/StateFixture.h"
#include "core/studies/ExerciseSessionLog.h"
#include "core/studies/RepertoirePerformance.h"
#include "core/studies/StudiesStore.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTest>

#include <functional>

namespace corvane::test {

// An application state whose exercises store the test fills file by file,
// with a session log of its own.
class ExerciseFixture : public StateFixture {
  protected:
    // The black king on g8 is shut in by its own pawns, so Ra8 is mate in one. The default moves
    // of exercise() fit this position; the one with Black to move needs moves of its own, such as
    // Ra1.
    static inline const QString whiteToMove = QStringLiteral("6k1/5ppp/8/8/8/8/5PPP/R5K1 w - - 0 1");
    static inline const QString blackToMove = QStringLiteral("r5k1/5ppp/8/8/8/8/5PPP/6K1 b - - 0 1");

    AppServices services() override { return {.settings = &Settings::shared(), .exerciseLog = &log}; }
    StudiesStore& store() { return state.exercisesStore(); }
    // "*" leaves it without a solution.
    StudyEntry exercise(const QString& title, const std::optional<QUuid>& folder = std::nullopt,
                        const QString& moves = QStringLiteral("1. Ra8# *"), const QString& fen = whiteToMove,
                        const QString& extraTags = {}) {
        // The title is also the file name, so it must be valid as one, and a second exercise with
        // the same title overwrites the first.
        const QString path = QDir(store().folder()).filePath(title + ".pgn");
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        // PGN separates the tags from the moves by an empty line. The extra tags go in as they
        // are, so each must end with its own line break.
        file.write(("[Event \"" + title + "\"]\n[Type \"Study\"]\n" + extraTags + "[SetUp \"1\"]\n[FEN \"" +
                    fen + "\"]\n\n" + moves + "\n")
                       .toUtf8());
        file.close();
        // The store has to read the folder again before it can find the new file.
        store().reload();
        const StudyEntry entry = store().entryForFile(path);
        // The entry was copied before this move, so the value returned does not reflect the change
        // of folder.
        if (folder)
            state.moveExercises({entry.id}, folder);
        return entry;
    }
    // Drilled once: due, or waiting for a later day; as a session records it.
    void drill(const StudyEntry& entry, bool due) {
        // One minute before the store's own clock and not the system's, so the position counts as
        // already seen even when a test sets that clock.
        const QDateTime seen = store().drillState().now().addSecs(-60);
        store().drillState().update(entry.id, [&](StudyDrillState& drilled) {
            drilled.positions.insert(QStringLiteral("k"),
                                     PositionStats{.hits = 1, .box = due ? 1 : 5, .lastSeen = seen});
        });
    }
    std::unique_ptr<ExercisesBrowserView> showBrowser() {
        auto view = std::make_unique<ExercisesBrowserView>(state, [] {});
        view->resize(1100, 560);
        view->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        return view;
    }
    // Under each appearance, as the window takes it from the setting; `check`
    // runs once the window has followed each one ("light", "dark").
    void grabUnderEachAppearance(QWidget* window, const QString& name,
                                 const std::function<void(const char* scheme)>& check = {}) {
        const QString shots = QStringLiteral(CORVANE_BINARY_DIR "/screenshots");
        QDir().mkpath(shots);
        // A window that already follows an appearance keeps it; attaching happens only once.
        if (!WindowAppearance::of(window))
            WindowAppearance::attach(window, &Settings::shared());
        for (const char* scheme : {"light", "dark"}) {
            // The setting is shared and is not put back: after the loop it stays on dark.
            Settings::shared().setValue(QString(Appearance::settingKey), QString::fromUtf8(scheme));
            QApplication::processEvents();
            if (check)
                check(scheme);
            // The light picture takes the plain name and the dark one gets a suffix: "browser"
            // gives browser.png and browser-dark.png.
            const QString suffix = QLatin1String(scheme) == "dark" ? "-dark.png" : ".png";
            EXPECT_TRUE(window->grab().save(shots + "/" + name + suffix));
        }
    }
    QStringList messages() const {
        QStringList out;
        for (const RecordedToast& toast : toasts)
            out << toast.message;
        return out;
    }

    ExerciseSessionLog log{dir.filePath("Corvane/Exercices")};
};

} // namespace corvane::test
