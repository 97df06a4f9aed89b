/*
 * Reads the order of areas from a README and reports the includes that break it. The levels come
 * from readLayers, areaOf maps a path to its area, and findViolations walks the source tree,
 * replays the search for each include and compares the level of the target with that of the
 * including file. Text is matched line by line without preprocessing, so a directive inside an #if
 * branch counts whatever its condition.
 */
#include "LayerCheck.h"

#include <algorithm>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

namespace fs = std::filesystem;

namespace corvane::layering {

namespace {

const std::set<std::string> sourceExtensions = {".h",   ".hh",  ".hpp", ".hxx", ".inl", ".ipp",
                                                ".tpp", ".cpp", ".cc",  ".cxx", ".c"};

// Plain C++ areas never include Qt; core areas never include Qt's GUI modules.
bool isPlainCpp(const std::string& area) {
    return area == "chess" || area == "concurrency" || area == "stockfish";
}
bool isCore(const std::string& area) {
    // A prefix test: "core/model" is a core area, a bare "core" is not.
    return area.rfind("core/", 0) == 0;
}

// Compares spelling only and never touches the disk, so both paths must be absolute and normal.
// /p/README.md seen from /p/src is "../README.md", whose first part marks it as outside.
bool isInside(const fs::path& path, const fs::path& root) {
    const auto rel = path.lexically_relative(root);
    return !rel.empty() && *rel.begin() != "..";
}

// What an include directive names, once the compiler's search is replayed:
// a quoted name is looked for beside the including file first, then at the
// source root (the one include folder); an angle name at the root only.
struct Included {
    bool resolved = false;
    fs::path path; // absolute and normal when resolved
};

Included resolve(const std::string& name, bool quoted, const fs::path& includingDir, const fs::path& root) {
    if (quoted) {
        const fs::path beside = (includingDir / name).lexically_normal();
        if (fs::is_regular_file(beside))
            return {true, beside};
    }
    const fs::path fromRoot = (root / name).lexically_normal();
    if (fs::is_regular_file(fromRoot))
        return {true, fromRoot};
    // Not an error in itself: the caller goes on to judge an unresolved name by its spelling.
    return {};
}

} // namespace

std::map<std::string, int> readLayers(const fs::path& readme) {
    std::ifstream in(readme);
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
        // Without a '#' find returns npos, and substr then keeps the whole line.
        line = line.substr(0, line.find('#'));
        std::istringstream words(line);
        std::string area;
        bool any = false;
        while (words >> area) {
            // An area written twice takes the level of its later line.
            levels[area] = level;
            any = true;
        }
        // Only a line that names an area uses up a level, so blank and comment lines leave no gaps
        // in the numbering.
        level += any ? 1 : 0;
    }
    return levels;
}

std::string areaOf(const fs::path& relative, const std::map<std::string, int>& levels) {
    std::string best;
    fs::path prefix;
    // Walks from the outermost folder inwards, so the last match is the longest: with app and
    // app/look declared, app/look/icons/Icons.h belongs to app/look. The file name itself takes no
    // part.
    for (const auto& part : relative.parent_path()) {
        prefix /= part;
        if (levels.count(prefix.generic_string()))
            best = prefix.generic_string();
    }
    return best;
}

std::vector<std::string> findViolations(const fs::path& sourceRoot,
                                        const std::map<std::string, int>& levels) {
    // Group 2 is everything after the keyword, trailing comments included; the name is cut out of
    // it below.
    static const std::regex directive(R"(^\s*#\s*include(_next)?\b\s*(.*)$)");
    // The names are prefixes, so <QFont also catches <QFontMetrics>.
    static const std::regex qtGui(
        R"(^<(QtGui/|QtWidgets/|QtSvg/|QtCharts/|QtMultimedia/|QWidget|QApplication|QPainter|)"
        R"(QImage|QPixmap|QColor|QFont|QIcon|QGuiApplication|QAction|QMenu|QDialog|QMainWindow))");

    const fs::path root = fs::absolute(sourceRoot).lexically_normal();
    std::set<std::string> topFolders;
    for (const auto& entry : fs::directory_iterator(root)) {
        if (entry.is_directory())
            topFolders.insert(entry.path().filename().string());
    }

    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (entry.is_regular_file() && sourceExtensions.count(entry.path().extension().string()))
            files.push_back(entry.path().lexically_normal());
    }
    // Directory iteration has no fixed order; sorting keeps the reports the same from run to run.
    std::sort(files.begin(), files.end());

    std::vector<std::string> found;
    for (const auto& file : files) {
        const fs::path relative = file.lexically_relative(root);
        const std::string where = relative.generic_string();
        const std::string area = areaOf(relative, levels);
        // Without a level there is nothing to compare with, so the file gets this one report and
        // its includes are not read.
        if (area.empty()) {
            found.push_back(where + ": its folder " + relative.parent_path().generic_string() +
                            " is in no area of the README's order");
            continue;
        }
        const int own = levels.at(area);
        std::ifstream in(file);
        std::string line;
        int lineNumber = 0;
        while (std::getline(in, line)) {
            ++lineNumber;
            if (line.find('#') == std::string::npos)
                continue;
            std::smatch m;
            if (!std::regex_search(line, m, directive))
                continue;
            const std::string at = where + ":" + std::to_string(lineNumber) + ": ";
            const std::string operand = m[2].str();
            const char open = operand.empty() ? '\0' : operand[0];
            const char close = open == '"' ? '"' : '>';
            // An empty operand makes the search start past its end, which gives npos and so the
            // report below.
            const auto end = operand.find(close, 1);
            if ((open != '"' && open != '<') || end == std::string::npos) {
                found.push_back(at +
                                "an include names a macro or nothing, which no check can follow: " + line);
                continue;
            }
            const std::string name = operand.substr(1, end - 1);
            const std::string spelled = operand.substr(0, end + 1);
            // This check and the next do not end the line's handling, so one include can also be
            // reported for its order.
            if (isPlainCpp(area) && open == '<' && name.rfind('Q', 0) == 0)
                found.push_back(at + "plain C++ area " + area + " includes Qt: " + spelled);
            if (isCore(area) && std::regex_search(spelled, qtGui))
                found.push_back(at + "core includes a GUI class: " + spelled);

            const Included inc = resolve(name, open == '"', file.parent_path(), root);
            std::string target;
            if (inc.resolved) {
                if (!isInside(inc.path, root)) {
                    found.push_back(at + "includes " + spelled + ", which lies outside the source folder");
                    continue;
                }
                target = areaOf(inc.path.lexically_relative(root), levels);
            } else {
                // Not on disk: a system or generated header, unless it is spelled
                // inside one of the project's folders.
                const fs::path spelledPath = fs::path(name).lexically_normal();
                // <vector> starts with no folder of the source root and is passed over, while a
                // missing "high/Gone.h" starts with high and is judged as part of that area.
                if (spelledPath.empty() || !topFolders.count(spelledPath.begin()->string()))
                    continue;
                target = areaOf(spelledPath, levels);
            }
            // Has to come before the comparison of levels, where an area's own level would count
            // as a breach.
            if (target == area)
                continue;
            // Equal levels fail too: with low and side both at 1, neither may include the other.
            // An empty target is never found and gets the first report.
            const auto other = levels.find(target);
            if (other == levels.end())
                found.push_back(at + "includes " + spelled + ", which is in no declared area");
            else if (other->second >= own)
                found.push_back(at + area + " includes " + spelled + " of " + target +
                                ", which is not below it");
        }
    }
    return found;
}

} // namespace corvane::layering
