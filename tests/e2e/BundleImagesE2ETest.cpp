#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "kit/image/Image.h"
#include "kit/testing/AppTest.h"

namespace {

namespace fs = std::filesystem;

struct Source {
    fs::path path;
    std::string text;
};

std::vector<Source> appSources() {
    std::vector<Source> out;
    for (const char* folder : {"src", "demo"}) {
        for (const auto& entry :
             fs::recursive_directory_iterator(fs::path(JV_SOURCE_DIR) / folder)) {
            const auto ext = entry.path().extension();
            if (ext != ".cpp" && ext != ".h") continue;
            std::ifstream in(entry.path());
            std::ostringstream text;
            text << in.rdbuf();
            out.push_back({entry.path(), text.str()});
        }
    }
    return out;
}

int lineOf(const std::string& text, size_t offset) {
    return 1 + static_cast<int>(std::count(text.begin(), text.begin() + offset, '\n'));
}

// Every image name the app's code asks the bundle for, with where it asks. A name is asked by
// Image::named with a literal or a named constant, by a pattern colour, or through a helper that
// hands its own argument to Image::named (listed below with the calls that feed it). A call to
// Image::named that none of these explain is reported, so a name cannot slip past unread.
struct Asked {
    std::map<std::string, std::vector<std::string>> names;  // name -> places
    std::vector<std::string> unexplained;
};

bool isWordChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// Calls f(match, offset) for each match of `re` in text. Every match begins with `literal`, so
// the expression is tried only where the literal occurs: std::regex tried at every offset of
// every source takes minutes under the sanitizers.
template <class F>
void forEachMatch(const std::string& text, const std::string& literal, const std::regex& re,
                  F&& f) {
    for (size_t at = text.find(literal); at != std::string::npos; at = text.find(literal, at + 1)) {
        auto flags = std::regex_constants::match_continuous;
        if (at > 0) flags |= std::regex_constants::match_prev_avail;  // for a leading \b
        std::smatch m;
        if (std::regex_search(text.begin() + static_cast<std::ptrdiff_t>(at), text.end(), m, re,
                              flags))
            f(m, at);
    }
}

// Named text constants, `kName = "value"` (spaces and line breaks allowed around "="), read by
// hand: a name starts at any "k" after a non-word character.
void collectConstants(const std::string& text,
                      std::map<std::string, std::set<std::string>>& constants) {
    auto isSpace = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    for (size_t at = text.find('k'); at != std::string::npos; at = text.find('k', at + 1)) {
        if (at > 0 && isWordChar(text[at - 1])) continue;
        size_t i = at + 1;
        while (i < text.size() && isWordChar(text[i]))
            ++i;
        if (i == at + 1) continue;  // "k" alone is no name
        const std::string name = text.substr(at, i - at);
        while (i < text.size() && isSpace(text[i]))
            ++i;
        if (i == text.size() || text[i] != '=') continue;
        ++i;
        while (i < text.size() && isSpace(text[i]))
            ++i;
        if (i == text.size() || text[i] != '"') continue;
        const size_t close = text.find('"', i + 1);
        if (close == std::string::npos) continue;
        constants[name].insert(text.substr(i + 1, close - i - 1));
    }
}

Asked collectAskedNames() {
    // Helpers that pass their parameter on to Image::named, and the parameter's name there.
    const std::map<std::string, std::string> forwardingHelpers = {
        {"transparentImage", "name"},
    };
    const auto sources = appSources();
    std::map<std::string, std::set<std::string>> constants;
    for (const auto& s : sources)
        collectConstants(s.text, constants);

    Asked asked;
    const std::regex call(R"re(Image::named\(\s*([^()]*?)\s*\))re");
    const std::regex pattern(R"re(patternImage\(\s*"([^"]+)"\s*\))re");
    for (const auto& s : sources) {
        const std::string where = fs::relative(s.path, JV_SOURCE_DIR).string();
        auto note = [&](const std::string& name, size_t offset) {
            asked.names[name].push_back(where + ":" + std::to_string(lineOf(s.text, offset)));
        };
        forEachMatch(s.text, "Image::named(", call, [&](const std::smatch& m, size_t at) {
            const std::string arg = m[1];
            if (arg.size() >= 2 && arg.front() == '"' && arg.back() == '"') {
                note(arg.substr(1, arg.size() - 2), at);
            } else if (constants.count(arg)) {
                for (const auto& value : constants[arg])
                    note(value, at);
            } else {
                bool forwarded = false;
                for (const auto& [helper, parameter] : forwardingHelpers)
                    forwarded |= arg == parameter && s.text.find(helper + "(const std::string& " +
                                                                 parameter) != std::string::npos;
                if (!forwarded)
                    asked.unexplained.push_back(where + ":" + std::to_string(lineOf(s.text, at)) +
                                                " Image::named(" + arg + ")");
            }
        });
        forEachMatch(s.text, "patternImage(", pattern,
                     [&](const std::smatch& m, size_t at) { note(m[1], at); });
        for (const auto& [helper, parameter] : forwardingHelpers) {
            const std::regex fed("\\b" + helper + R"re(\(\s*"([^"]+)"\s*\))re");
            forEachMatch(s.text, helper + "(", fed,
                         [&](const std::smatch& m, size_t at) { note(m[1], at); });
        }
    }
    return asked;
}

class BundleImages : public kit::testing::AppTest {};

TEST_F(BundleImages, EveryImageTheAppAsksForIsInTheBundle) {
    const Asked asked = collectAskedNames();
    for (const auto& place : asked.unexplained)
        ADD_FAILURE() << "an image name that cannot be read from the code: " << place;
    // The screens ask for dozens of names; finding only a few means the scan went blind.
    EXPECT_GT(asked.names.size(), 30u);
    for (const auto& [name, places] : asked.names) {
        auto image = kit::Image::named(name);
        EXPECT_TRUE(image && image->pixelWidth() > 0 && image->pixelHeight() > 0)
            << "\"" << name << "\" is asked for at " << places.front()
            << " but the bundle has no such image";
    }
}

TEST_F(BundleImages, TheScanFindsEachWayOfAskingAndNoticesAMissingName) {
    const Asked asked = collectAskedNames();
    struct Case {
        const char* name;
        const char* how;
    };
    const Case cases[] = {
        {"detail_like", "a named constant"},
        {"cmnt_useful", "a literal"},
        {"cm_dotted", "a pattern colour"},
        {"launch_logo", "a helper that passes its argument on"},
        {"share_qq", "a literal inside a table"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        EXPECT_TRUE(asked.names.count(c.name)) << c.name;
    }
    EXPECT_FALSE(kit::Image::named("no_such_image_in_the_bundle"));
}

}  // namespace
