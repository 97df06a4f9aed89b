#pragma once

#include <QString>

namespace corvane {

// The library browsers of the main window, in this order.
enum class BrowserZone { allGames, myStudies, insights, exercises };

// What the main window shows: a browser zone, or the board (which nothing asks for).
struct MainWindowMode {
    enum class Kind { browser, board };
    Kind kind = Kind::browser;
    BrowserZone zone = BrowserZone::allGames;

    static MainWindowMode browser(BrowserZone zone) { return {Kind::browser, zone}; }
    static MainWindowMode board() { return {Kind::board, BrowserZone::allGames}; }

    friend bool operator==(const MainWindowMode& a, const MainWindowMode& b) {
        return a.kind == b.kind && (a.kind == Kind::board || a.zone == b.zone);
    }
};

} // namespace corvane
