#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

// What the jorvista program was asked to do.
struct IWCommand {
    enum class Kind {
        app,   // the app itself, headless, until interrupted
        tour,  // the main road, printed, with pictures when png is set (a folder)
        shot,  // one named screen drawn to png (a file)
        help,
    };
    Kind kind = Kind::app;
    std::optional<std::filesystem::path> png;
    std::string screen;  // shot only
};

// The arguments after the program's name. A string is what went wrong, to be shown above the
// usage (the program then exits 2).
std::variant<IWCommand, std::string> IWParseCommandLine(const std::vector<std::string>& args);

// The commands and their options, for --help and after a wrong argument.
std::string IWUsage();
