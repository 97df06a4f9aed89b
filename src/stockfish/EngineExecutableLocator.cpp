/*
 * Builds an ordered list of places where the engine may be and picks the first one that can be
 * run. The fixed places come from a layout, either the installed override or the one that
 * describes the running program, and two environment variables add to them while the list is
 * built. Position in the list is priority, so moving a step in candidatesIn() changes which engine
 * is started.
 */
#include "stockfish/EngineExecutableLocator.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string_view>
#include <system_error>

namespace corvane::stockfish {

namespace fs = std::filesystem;

namespace {

// An installed override replaces the whole layout; its fields are not merged with those of
// current().
EngineExecutableLocator::Layout activeLayout() {
    if (auto layout = EngineExecutableLocator::layoutOverride().get())
        return layout();
    return EngineExecutableLocator::Layout::current();
}

// fs::status() follows links, so a link to a program counts and a dangling one does not.
// Directories must be ruled out first, because X_OK on a directory means it may be searched and
// would succeed.
bool isUsable(const fs::path& candidate) {
    std::error_code error;
    const auto status = fs::status(candidate, error);
    if (error || !fs::exists(status) || fs::is_directory(status))
        return false;
    return ::access(candidate.c_str(), X_OK) == 0;
}

// Compares resolved paths component by component, not as text: /a/build contains /a/build/bin/x
// but not /a/build2/x. A root of "/" is refused because it would contain every file.
bool isWithin(const fs::path& file, const fs::path& folder) {
    std::error_code error;
    const fs::path root = fs::weakly_canonical(folder, error);
    if (error || root.empty() || root == "/")
        return false;
    const fs::path resolved = fs::weakly_canonical(file, error);
    if (error)
        return false;
    const auto [rootEnd, fileAt] = std::mismatch(root.begin(), root.end(), resolved.begin(), resolved.end());
    // The whole root must have matched and something must remain, so a folder is not within
    // itself.
    return rootEnd == root.end() && fileAt != resolved.end();
}

// An empty root would give relative paths that depend on the current folder, so it yields nothing.
std::vector<fs::path> developmentCandidatesIn(const fs::path& root) {
    if (root.empty() || root == "/")
        return {};
    return {root / "Vendor-stockfish" / "stockfish-universal", root / "Vendor-stockfish" / "stockfish"};
}

std::vector<fs::path> candidatesIn(const EngineExecutableLocator::Layout& layout) {
    std::vector<fs::path> list;
    // Keeps the first position of a repeated path. Paths are compared as written, so two spellings
    // of one file both stay.
    auto add = [&list](fs::path path) {
        if (std::find(list.begin(), list.end(), path) == list.end())
            list.push_back(std::move(path));
    };

    // A variable that is set but empty counts as unset. The override only comes first: when it is
    // not usable, locate() goes on to the later places.
    if (const char* override = std::getenv("CORVANE_STOCKFISH_PATH"); override && *override) {
        std::error_code error;
        const fs::path absolute = fs::absolute(override, error);
        add(error ? fs::path(override) : absolute);
    }
    if (!layout.executableDirectory.empty()) {
        // Like a bundle's auxiliary-executable lookup, the helper counts only when present.
        const fs::path helper = layout.executableDirectory / "helpers" / "stockfish";
        std::error_code error;
        if (fs::exists(helper, error))
            add(helper);
        // Added without looking for the file, so it also appears in notFoundMessage(). With the
        // program in /opt/x/bin this gives /opt/x/libexec/corvane/stockfish.
        add((layout.executableDirectory / ".." / "libexec" / "corvane" / "stockfish").lexically_normal());
    }
    for (auto& path : developmentCandidatesIn(layout.sourceRoot))
        add(std::move(path));
    for (const auto& path : layout.systemExecutables)
        add(path);
    if (layout.searchPath) {
        // Relative and empty entries would make the engine depend on the current folder.
        const char* searchPath = std::getenv("PATH");
        std::string_view rest = searchPath ? searchPath : "";
        while (!rest.empty()) {
            const auto colon = rest.find(':');
            const fs::path folder(rest.substr(0, colon));
            // The last entry has no colon after it; the rest then becomes empty, which ends the
            // loop.
            rest = colon == std::string_view::npos ? std::string_view{} : rest.substr(colon + 1);
            if (folder.is_absolute())
                add(folder / "stockfish");
        }
    }
    return list;
}

} // namespace

// When the link cannot be read, both the program's folder and the source root stay empty, leaving
// the system's engine and PATH as the places this layout offers.
EngineExecutableLocator::Layout EngineExecutableLocator::Layout::current() {
    Layout layout;
    std::error_code error;
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    if (!error)
        layout.executableDirectory = self.parent_path();
    // From the build, not __FILE__: a compiler cache may make that relative.
    // Only a program of the build tree reaches into the checkout; an
    // installed one goes on to the system's engine.
    if (!error && isWithin(self, fs::path(CORVANE_BUILD_ROOT)))
        layout.sourceRoot = fs::path(CORVANE_SOURCE_ROOT);
    layout.systemExecutables = {"/usr/games/stockfish"};
    return layout;
}

// One hook for the whole process, built at the first call, so it does not depend on the order in
// which static objects are initialised.
Hook<EngineExecutableLocator::Layout()>& EngineExecutableLocator::layoutOverride() {
    static Hook<Layout()> hook;
    return hook;
}

std::vector<fs::path> EngineExecutableLocator::candidates() {
    return candidatesIn(activeLayout());
}

std::vector<fs::path> EngineExecutableLocator::developmentCandidates() {
    return developmentCandidatesIn(activeLayout().sourceRoot);
}

std::optional<fs::path> EngineExecutableLocator::locate() {
    for (const auto& candidate : candidates()) {
        if (isUsable(candidate))
            return candidate;
    }
    return std::nullopt;
}

std::string EngineExecutableLocator::notFoundMessage() {
    std::string message =
        "binaire Stockfish introuvable — le moteur ne démarrera pas.\nChemins essayés :\n  - ";
    const auto list = candidates();
    // The opening text already ends with the first bullet, so separators start at the second path.
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (i > 0)
            message += "\n  - ";
        message += list[i].string();
    }
    message += "\nPoser CORVANE_STOCKFISH_PATH pour surcharger.";
    return message;
}

} // namespace corvane::stockfish
