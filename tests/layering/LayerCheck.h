#pragma once

// The layer check: every file under a source root includes only headers of its
// own area and of areas on lower lines of the README's ```layers block. The
// test suite runs it on src/, and the build runs it (corvane_layer_check), so
// an include that goes up fails both.

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace corvane::layering {

// Area name to its line in the block, lowest first from 0. Empty when the
// file has no block. A '#' starts a comment that runs to the end of the line.
std::map<std::string, int> readLayers(const std::filesystem::path& readme);

// The area holding `relative` (a path under the source root): the longest
// declared area that is a folder prefix of it, or "" when none is.
std::string areaOf(const std::filesystem::path& relative, const std::map<std::string, int>& levels);

// One line per breach, "file: reason", for every C and C++ file under
// `sourceRoot` (.h, .hpp, .inl, .cpp and their kin).
std::vector<std::string> findViolations(const std::filesystem::path& sourceRoot,
                                        const std::map<std::string, int>& levels);

} // namespace corvane::layering
