// corvane_layer_check README SOURCE_DIR STAMP: the build's step that fails on
// an include breaking the README's order; the stamp is touched when none does.

#include "../LayerCheck.h"

#include <fstream>
#include <iostream>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: corvane_layer_check README SOURCE_DIR STAMP\n";
        return 2;
    }
    const auto levels = corvane::layering::readLayers(argv[1]);
    if (levels.empty()) {
        std::cerr << argv[1] << ": no ```layers block\n";
        return 1;
    }
    const auto found = corvane::layering::findViolations(argv[2], levels);
    for (const auto& v : found)
        std::cerr << "layer check: " << v << "\n";
    if (!found.empty()) {
        std::cerr << "layer check: " << found.size() << " include(s) break the order of " << argv[1] << "\n";
        return 1;
    }
    std::ofstream(argv[3]) << "ok\n";
    return 0;
}
