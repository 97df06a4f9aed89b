#pragma once

#include "concurrency/Hook.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace corvane::stockfish {

// Finds the engine's executable. Nothing is cached: the environment and the
// files are looked at on every call.
class EngineExecutableLocator {
  public:
    EngineExecutableLocator() = delete;

    // The fixed places besides the override. current() describes this program;
    // tests install their own in layoutOverride().
    struct Layout {
        std::filesystem::path executableDirectory; // empty when unknown
        std::filesystem::path sourceRoot;          // empty but for a program of the build tree
        std::vector<std::filesystem::path> systemExecutables;
        bool searchPath = true; // also try "stockfish" in each folder of PATH
        static Layout current();
    };
    static Hook<Layout()>& layoutOverride();

    // In order: CORVANE_STOCKFISH_PATH, helpers/stockfish beside the program (when
    // present), ../libexec/corvane/stockfish, the development copies, the system's
    // engine, then PATH. Never empty.
    static std::vector<std::filesystem::path> candidates();
    // Vendor-stockfish/stockfish-universal and Vendor-stockfish/stockfish under the
    // source tree, or nothing when the build has no usable root.
    static std::vector<std::filesystem::path> developmentCandidates();
    // The first candidate that is an existing, non-directory file we may execute.
    static std::optional<std::filesystem::path> locate();

    // What to tell the user when locate() found nothing, listing a fresh candidate list.
    static std::string notFoundMessage();
};

} // namespace corvane::stockfish
