#pragma once

#include "app/state/AppState.h"
#include "concurrency/MainThread.h"
#include "concurrency/SerialExecutor.h"
#include "core/gamelibrary/GameLibrary.h"
#include "core/settings/Settings.h"
#include "core/util/ToastSink.h"
#include "support/ScopedDataFolder.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QCoreApplication>
#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace corvane::test {

struct RecordedToast {
    QString message;
    ToastLevel level;
    QString icon;
    double seconds;
    bool operator==(const RecordedToast&) const = default;
};

inline void PrintTo(const RecordedToast& t, std::ostream* os) {
    *os << t.message.toStdString() << " (" << int(t.level) << ", " << t.icon.toStdString() << ", "
        << t.seconds << ")";
}

// An error toast as every failure shows it.
inline RecordedToast failure(const QString& message) {
    return {message, ToastLevel::error, "xmark.octagon.fill", 5};
}

// An application state on a data folder of its own, with the toasts it shows
// recorded; its sessions are closed and its library saved at the end.
class StateFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        state.setServices(services());
        toastSink().install(
            [this](const QString& message, ToastLevel level, const QString& icon, double seconds) {
                toasts.push_back({message, level, icon, seconds});
            });
    }
    void TearDown() override {
        toastSink().reset();
        state.closeAllSessions();
        state.gameLibrary().flush();
        GameLibrary::waitForDeferredSaves();
        QApplication::processEvents();
    }
    virtual AppServices services() { return {.settings = &Settings::shared()}; }

    ScopedSettings settings;
    TempDir dir;
    ScopedDataFolder dataFolder{dir.filePath("Corvane")};
    AppState state;
    std::vector<RecordedToast> toasts;
};

// The fixture's state with a background executor, its work coming back
// through Qt's event loop as in the application.
template <class Fixture> class WithBackground : public Fixture {
  protected:
    void SetUp() override {
        Fixture::SetUp();
        mainThreadPoster().install([](std::function<void()> fn) {
            QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(fn), Qt::QueuedConnection);
        });
    }
    void TearDown() override {
        background.shutdown();
        QCoreApplication::processEvents();
        mainThreadPoster().reset();
        Fixture::TearDown();
    }
    AppServices services() override {
        AppServices services = Fixture::services();
        services.background = &background;
        return services;
    }
    SerialExecutor background{"state-test"};
};

} // namespace corvane::test
