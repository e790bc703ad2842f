// The viewer's folders form layers: the program's files over main_window/ over
// the feature folders over widgets/ and core/. Read from the source tree: every
// `#include "viewer/..."` of src/viewer/ is an arrow between two folders, and
// no arrow may point up a layer or close a circle.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

// The program's own files at the top of src/viewer/.
const char* const kTop = "(program)";

int Layer(const std::string& folder) {
    if (folder == kTop) return 3;
    if (folder == "main_window") return 2;
    if (folder == "widgets" || folder == "core") return 0;
    return 1;
}

const char* LayerName(int layer) {
    static const char* const names[] = {"widgets/core", "a feature folder", "main_window", "the program"};
    return names[layer];
}

struct Arrow {
    std::string from, to;
    std::string where;  // file:line
};

// Every include of a viewer header, by the folder of the including file.
std::vector<Arrow> ReadArrows(const fs::path& viewer) {
    static const std::regex include(R"re(^\s*#\s*include\s*"viewer/([^"]+)")re");
    std::vector<Arrow> arrows;
    std::vector<fs::path> files;
    for (const fs::directory_entry& e : fs::recursive_directory_iterator(viewer)) {
        const std::string ext = e.path().extension().string();
        if (e.is_regular_file() && (ext == ".h" || ext == ".cpp")) files.push_back(e.path());
    }
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) {
        const fs::path relative = fs::relative(file, viewer);
        const std::string from = std::distance(relative.begin(), relative.end()) > 1 ? relative.begin()->string() : kTop;
        std::ifstream in(file);
        std::string line;
        for (int number = 1; std::getline(in, line); ++number) {
            std::smatch m;
            if (!std::regex_search(line, m, include)) continue;
            const std::string target = m[1].str();
            const std::size_t slash = target.find('/');
            const std::string to = slash == std::string::npos ? kTop : target.substr(0, slash);
            if (to != from)
                arrows.push_back({from, to, "src/viewer/" + relative.generic_string() + ":" + std::to_string(number)});
        }
    }
    return arrows;
}

// One line per offending include: up a layer, or part of a circle between
// folders (every arrow of a circle is named, so each can be seen).
std::vector<std::string> LayerProblems(const fs::path& viewer) {
    const std::vector<Arrow> arrows = ReadArrows(viewer);
    std::vector<std::string> problems;
    std::map<std::string, std::set<std::string>> next;
    for (const Arrow& a : arrows) {
        next[a.from].insert(a.to);
        if (Layer(a.to) > Layer(a.from))
            problems.push_back(a.where + ": " + a.from + " (" + LayerName(Layer(a.from)) + ") includes " + a.to +
                               " (" + LayerName(Layer(a.to)) + ")");
    }
    // Whether `to` reaches `from` again: the arrow from -> to then closes a circle.
    const auto reaches = [&](const std::string& start, const std::string& goal) {
        std::set<std::string> seen;
        std::vector<std::string> stack{start};
        while (!stack.empty()) {
            const std::string f = stack.back();
            stack.pop_back();
            if (f == goal) return true;
            if (!seen.insert(f).second) continue;
            for (const std::string& g : next[f]) stack.push_back(g);
        }
        return false;
    };
    for (const Arrow& a : arrows)
        if (reaches(a.to, a.from))
            problems.push_back(a.where + ": " + a.from + " includes " + a.to + ", which includes " + a.from +
                               " again (a circle)");
    return problems;
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& l : lines) text += l + "\n";
    return text;
}

}  // namespace

TEST(ViewerLayers, NoIncludePointsUpOrClosesACircle) {
    const fs::path viewer = fs::path(VUMA_SOURCE_DIR) / "src" / "viewer";
    ASSERT_TRUE(fs::is_directory(viewer / "main_window"));
    ASSERT_FALSE(ReadArrows(viewer).empty());
    const std::vector<std::string> problems = LayerProblems(viewer);
    EXPECT_TRUE(problems.empty()) << Joined(problems);
}

// The check itself, over small trees that each hold one fault.
TEST(ViewerLayers, NamesTheFileAndLineOfEachFault) {
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, const char*>> files;  // path, text
        std::vector<std::string> expected;                       // a part of each problem, in order
    };
    const std::vector<Case> cases = {
        {"layers pointing down only",
         {{"program.cpp", "#include \"viewer/program.h\"\n#include \"viewer/main_window/a.h\"\n"},
          {"main_window/a.h", "#include \"viewer/crop/b.h\"\n"},
          {"crop/b.h", "#include <vector>\n#include \"viewer/widgets/c.h\"\n#include \"viewer/roi_list/d.h\"\n"},
          {"roi_list/d.h", "#include \"viewer/core/e.h\"\n"},
          {"widgets/c.h", "#include \"viewer/core/e.h\"\n#include \"foundation/x.h\"\n"},
          {"core/e.h", ""}},
         {}},
        {"a feature folder reaching the main window",
         {{"main_window/a.h", ""}, {"crop/b.cpp", "\n\n  #  include \"viewer/main_window/a.h\"\n"}},
         {"src/viewer/crop/b.cpp:3: crop (a feature folder) includes main_window (main_window)"}},
        {"the base reaching a feature folder",
         {{"widgets/w.h", "#include \"viewer/profiler/p.h\"\n"}, {"profiler/p.h", ""}},
         {"src/viewer/widgets/w.h:1: widgets (widgets/core) includes profiler (a feature folder)"}},
        {"a folder reaching the program",
         {{"program.h", ""}, {"core/c.cpp", "#include \"viewer/program.h\"\n"}},
         {"src/viewer/core/c.cpp:1: core (widgets/core) includes (program) (the program)"}},
        {"a circle of three feature folders",
         {{"crop/a.cpp", "#include \"viewer/profiler/b.h\"\n"},
          {"profiler/b.h", "#include \"viewer/statistics/c.h\"\n"},
          {"statistics/c.h", "// x\n#include \"viewer/crop/a.h\"\n"},
          {"crop/a.h", ""}},
         {"src/viewer/crop/a.cpp:1: crop includes profiler",
          "src/viewer/profiler/b.h:1: profiler includes statistics",
          "src/viewer/statistics/c.h:2: statistics includes crop"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testing_support::TempDir dir;
        const fs::path viewer = dir.path() / "src" / "viewer";
        for (const auto& [path, text] : c.files) {
            fs::create_directories((viewer / path).parent_path());
            std::ofstream(viewer / path) << text;
        }
        const std::vector<std::string> problems = LayerProblems(viewer);
        ASSERT_EQ(problems.size(), c.expected.size()) << Joined(problems);
        for (std::size_t i = 0; i < problems.size(); ++i)
            EXPECT_NE(problems[i].find(c.expected[i]), std::string::npos) << problems[i];
    }
}
