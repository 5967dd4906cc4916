#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <string>

#include "kit/base/Paths.h"
#include "kit/base/Settings.h"
#include "kit/testing/AppTest.h"

namespace {

using kit::Settings;

// A variable of this process's environment for the length of a scope, as a shell would export it.
class Exported {
public:
    Exported(const char* name, const char* value) : name_(name) {
        if (const char* before = std::getenv(name)) before_ = before;
        ::setenv(name, value, 1);
    }
    ~Exported() {
        if (before_)
            ::setenv(name_, before_->c_str(), 1);
        else
            ::unsetenv(name_);
    }
    Exported(const Exported&) = delete;
    Exported& operator=(const Exported&) = delete;

private:
    const char* name_;
    std::optional<std::string> before_;
};

class SettingsTest : public kit::testing::AppTest {};

TEST_F(SettingsTest, AValueComesFromCodeThenTheEnvironmentThenTheFile) {
    {
        std::ofstream file(kit::Paths::home() / "settings.json");
        file << R"({"api.root": "https://file.example.org/", "net.requestTimeout": 12})";
    }
    Exported shell("JORVISTA_API_ROOT", "https://shell.example.org/");
    using Environment = std::optional<std::map<std::string, std::string>>;
    struct Case {
        const char* name;
        Environment environment;
        std::optional<std::string> inCode;
        std::optional<std::string> want;
    };
    const Case cases[] = {
        {"the process's environment", std::nullopt, std::nullopt, "https://shell.example.org/"},
        {"an environment of its own",
         Environment(
             std::map<std::string, std::string>{{"JORVISTA_API_ROOT", "https://own.example.org/"}}),
         std::nullopt, "https://own.example.org/"},
        {"an empty environment", Environment(std::map<std::string, std::string>{}), std::nullopt,
         "https://file.example.org/"},
        {"set in code", std::nullopt, "https://code.example.org/", "https://code.example.org/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto& settings = Settings::shared();
        settings.clear();
        settings.setEnvironment(c.environment);
        if (c.inCode) settings.set("api.root", *c.inCode);
        EXPECT_EQ(settings.find("api.root"), c.want);
        EXPECT_EQ(settings.getNumber("net.requestTimeout", 0), 12) << "from the file";
        EXPECT_EQ(settings.find("no.such.key"), std::nullopt);
    }
}

// A shell pointed at a running peer exports its settings; a test must not follow them.
TEST_F(SettingsTest, AnAppTestDoesNotReadTheShellsSettings) {
    Exported root("JORVISTA_API_ROOT", "http://127.0.0.1:9/");
    Exported secret("JORVISTA_UC_CLIENTSECRET", "from-the-shell");
    restart();
    EXPECT_EQ(Settings::shared().find("api.root"), std::nullopt);
    EXPECT_EQ(Settings::shared().find("uc.clientSecret"), std::nullopt);
    Settings::shared().set("api.root", "https://set.example.org/");
    EXPECT_EQ(Settings::shared().find("api.root"), "https://set.example.org/");
}

}  // namespace
