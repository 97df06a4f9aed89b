/*
 * Shows a games browser in a window of its own, backed by a temporary data folder and by services
 * the fixture owns. SetUp builds from the bottom up, folder, tags, application state and then
 * view, and TearDown takes it apart from the top so that nothing outlives what it uses.
 */
#pragma once

#include "app/browser/AllGamesBrowserView.h"
#include "app/look/AppTooltip.h"
#include "app/look/ToastCenter.h"
#include "app/state/AppState.h"
#include "app/state/OnlineAccountsStore.h"
#include "core/settings/Settings.h"
#include "core/storage/AppDataDirectory.h"
#include "core/studies/TagsStore.h"
#include "core/util/NetworkMonitor.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace corvane::test {

// A games browser shown in its own window, over a data folder of its own
// and the services its toolbar, sidebar and dialogs reach.
class GamesBrowserFixture : public ::testing::Test {
  protected:
    static inline const QString shots = QStringLiteral(CORVANE_BINARY_DIR "/screenshots");

    void SetUp() override {
        // Comes before the stores are built, so a lookup of the data folder made meanwhile already
        // finds the temporary one.
        appDataDirectoryProvider().install([path = dir.path()] { return path; });
        tags = std::make_unique<TagsStore>(dir.path());
        state = std::make_unique<AppState>();
        // Only addresses are handed over; the services remain members of the fixture and must
        // outlive the state.
        state->setServices({.settings = &Settings::shared(),
                            .batchQueue = &batchQueue,
                            .onlineAccounts = &accounts,
                            .network = &network,
                            .toasts = &toasts,
                            .tooltips = &tooltips,
                            .tags = tags.get()});
        view = std::make_unique<AllGamesBrowserView>(*state, [] {});
        view->resize(1280, 640);
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        QDir().mkpath(shots);
    }
    void TearDown() override {
        // The view refers to the state and goes first. The library is flushed while the data
        // folder is still redirected, which is why the provider is reset last.
        view.reset();
        QApplication::processEvents();
        state->gameLibrary().flush();
        state.reset();
        appDataDirectoryProvider().reset();
    }
    GameLibrary& library() { return state->gameLibrary(); }

    ScopedSettings settings;
    TempDir dir;
    OnlineAccountsStore accounts{Settings::shared(), OnlineAccountsStore::Services{}};
    AppTooltips tooltips{Settings::shared()};
    BatchAnalysisQueue batchQueue;
    NetworkMonitor network;
    ToastCenter toasts;
    // Members are destroyed in reverse order, so if a test ends without TearDown's resets, the
    // view still goes before the state and the state before the tags.
    std::unique_ptr<TagsStore> tags;
    std::unique_ptr<AppState> state;
    std::unique_ptr<AllGamesBrowserView> view;
};

} // namespace corvane::test
