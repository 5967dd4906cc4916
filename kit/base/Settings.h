#pragma once
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace kit {

// Configuration the app reads at run time instead of compiling it in: hosts, identifiers,
// secrets, time limits. A value comes from, in order: a value a test or the app set, the
// environment (JORVISTA_ + the key in upper case, dots as underscores), the settings file
// "settings.json" in the app home (a flat object of texts), else the default given by the caller.
// Values are never logged.
class Settings {
public:
    static Settings& shared();

    std::string get(const std::string& key, const std::string& fallback) const;
    double getNumber(const std::string& key, double fallback) const;
    std::optional<std::string> find(const std::string& key) const;

    void set(const std::string& key, const std::string& value);
    void clear();  // forgets values set in code and re-reads the file on next use

    // The environment the values are read from: the process's own (nullopt, as at start), or
    // only the variables given, whatever the process holds. Tests give their own, so the
    // JORVISTA_ settings of the shell that runs them do not reach them.
    void setEnvironment(std::optional<std::map<std::string, std::string>> variables);

    static std::string environmentName(const std::string& key);

private:
    mutable std::mutex mutex_;
    std::map<std::string, std::string> overrides_;
    std::optional<std::map<std::string, std::string>> environment_;
    mutable std::optional<std::map<std::string, std::string>> file_;
};

}  // namespace kit
