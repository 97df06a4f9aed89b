// The areas of src/ stand in the order the README writes down; an area may
// include its own headers and those of lower areas only.

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const fs::path sourceRoot = fs::path(CORVANE_SOURCE_DIR);

// Area name to its level, read from the README's "layers" block.
std::map<std::string, int> declaredLevels() {
    std::ifstream in(sourceRoot / "README.md");
    std::map<std::string, int> levels;
    std::string line;
    bool inside = false;
    int level = 0;
    while (std::getline(in, line)) {
        if (!inside) {
            inside = line == "```layers";
            continue;
        }
        if (line == "```")
            break;
        std::istringstream words(line);
        std::string area;
        bool any = false;
        while (words >> area) {
            levels[area] = level;
            any = true;
        }
        level += any ? 1 : 0;
    }
    return levels;
}

// "core/model/X.h" and "src/core/model/X.cpp" name the area core/model;
// "chess/X.h" names chess; files at the root of app/ or core/ name app or core.
std::string areaOf(const fs::path& relative) {
    std::vector<std::string> parts;
    for (const auto& p : relative)
        parts.push_back(p.string());
    if (parts.empty())
        return {};
    if ((parts[0] == "core" || parts[0] == "app") && parts.size() >= 3)
        return parts[0] + "/" + parts[1];
    return parts[0];
}

struct Edge {
    std::string file;
    std::string included;
};

bool isProjectInclude(const std::string& path) {
    for (const char* top : {"chess/", "concurrency/", "stockfish/", "core/", "app/"}) {
        if (path.rfind(top, 0) == 0)
            return true;
    }
    return false;
}

std::vector<std::string> violations(const std::map<std::string, int>& levels) {
    static const std::regex includeLine(R"(^\s*#\s*include\s*[<"]([^>"]+)[>"])");
    static const std::regex qtGui(
        R"(^\s*#\s*include\s*<(QtGui/|QtWidgets/|QtSvg/|QtCharts/|QtMultimedia/|QWidget|QApplication|QPainter|)"
        R"(QImage|QPixmap|QColor|QFont|QIcon|QGuiApplication|QAction|QMenu|QDialog|QMainWindow))");
    static const std::regex anyQt(R"(^\s*#\s*include\s*<Q)");
    std::vector<std::string> found;
    const fs::path src = sourceRoot / "src";
    for (const auto& entry : fs::recursive_directory_iterator(src)) {
        const auto ext = entry.path().extension();
        if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp"))
            continue;
        const fs::path relative = fs::relative(entry.path(), src);
        const std::string area = areaOf(relative);
        const auto own = levels.find(area);
        if (own == levels.end()) {
            found.push_back(relative.string() + ": its area " + area + " is not in the README's order");
            continue;
        }
        const bool plainCpp = area == "chess" || area == "concurrency" || area == "stockfish";
        const bool core = area.rfind("core", 0) == 0;
        std::ifstream in(entry.path());
        std::string line;
        while (std::getline(in, line)) {
            std::smatch m;
            if (plainCpp && std::regex_search(line, anyQt))
                found.push_back(relative.string() + ": plain C++ area includes Qt: " + line);
            if (core && std::regex_search(line, qtGui))
                found.push_back(relative.string() + ": core includes a GUI class: " + line);
            if (!std::regex_search(line, m, includeLine) || !isProjectInclude(m[1].str()))
                continue;
            const std::string target = areaOf(fs::path(m[1].str()));
            if (target == area)
                continue;
            const auto other = levels.find(target);
            if (other == levels.end())
                found.push_back(relative.string() + ": includes " + m[1].str() + " of an undeclared area");
            else if (other->second >= own->second)
                found.push_back(relative.string() + " (" + area + ") includes " + m[1].str() + " (" + target +
                                "), which is not below it");
        }
    }
    return found;
}

TEST(Layering, TheReadmeDeclaresTheOrder) {
    const auto levels = declaredLevels();
    ASSERT_FALSE(levels.empty()) << "README.md has no ```layers block";
    EXPECT_LT(levels.at("chess"), levels.at("concurrency"));
    EXPECT_LT(levels.at("core/model"), levels.at("core/pgn"));
}

TEST(Layering, EveryIncludeFollowsTheOrder) {
    const auto levels = declaredLevels();
    ASSERT_FALSE(levels.empty());
    std::ostringstream all;
    const auto found = violations(levels);
    for (const auto& v : found)
        all << v << "\n";
    EXPECT_TRUE(found.empty()) << all.str();
}

} // namespace
