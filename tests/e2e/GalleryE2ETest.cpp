#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "demo/IWShots.h"

namespace {

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The README's gallery is drawn by scripts/docs-pictures from `jorvista shot`: every screen the
// script draws must be one the program can reach, and every picture the README shows must be one
// the script draws, or the gallery goes stale without anyone seeing it.
TEST(Gallery, EveryPictureTheReadmeShowsIsAShotTheScriptDraws) {
    const std::string script =
        readFile(std::filesystem::path(JV_SOURCE_DIR) / "scripts/docs-pictures");
    const std::string readme = readFile(std::filesystem::path(JV_SOURCE_DIR) / "README.md");
    ASSERT_FALSE(script.empty());
    ASSERT_FALSE(readme.empty());
    const auto shots = IWShotNames();

    const std::regex loop(R"re(for screen in ([^;]*);)re");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(script, m, loop)) << "the script's list of screens";
    std::string list = m[1];
    std::replace(list.begin(), list.end(), '\\', ' ');
    std::istringstream words(list);
    std::vector<std::string> drawn;
    for (std::string w; words >> w;)
        drawn.push_back(w);
    EXPECT_GE(drawn.size(), 12u);
    for (const auto& screen : drawn)
        EXPECT_NE(std::find(shots.begin(), shots.end(), screen), shots.end())
            << "the script draws \"" << screen << "\", which jorvista shot does not know";

    const std::regex picture(R"re(\(docs/([a-z0-9-]+)\.png\))re");
    int shown = 0;
    for (std::sregex_iterator it(readme.begin(), readme.end(), picture), end; it != end; ++it) {
        ++shown;
        const std::string name = (*it)[1];
        EXPECT_NE(std::find(drawn.begin(), drawn.end(), name), drawn.end())
            << "the README shows docs/" << name << ".png, which the script does not draw";
        EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(JV_SOURCE_DIR) / "docs" /
                                            (name + ".png")))
            << name;
    }
    EXPECT_EQ(shown, static_cast<int>(drawn.size()));
}

}  // namespace
