/*
 * Turns the program's arguments into an IWCommand or a message saying what is wrong, and builds
 * the usage text. Parsing takes the first argument as the command, then, for shot, a screen name
 * checked against IWShotNames, then options in order; any stray or incomplete argument ends
 * parsing with a message. Both the usage text and the shot check use the same IWShotNames list, so
 * every screen the help names is accepted.
 */
#include "demo/IWCommandLine.h"

#include <algorithm>

#include "demo/IWShots.h"

std::string IWUsage() {
    std::string shots;
    // Joins the names with ", ", so a, b, c gives "a, b, c"; an empty list leaves an empty string.
    for (const auto& name : IWShotNames())
        shots += (shots.empty() ? "" : ", ") + name;
    return "usage: jorvista [COMMAND]\n"
           "\n"
           "  (no command)            runs the app headless until interrupted (Ctrl-C or\n"
           "                          SIGTERM end it cleanly); it talks to the server named by\n"
           "                          the api.root setting (JORVISTA_API_ROOT), else to a demo\n"
           "                          server it starts in the same process on loopback\n"
           "  tour [--png DIR]        walks the app's main road, printing the window's view\n"
           "                          tree after each step; with --png also draws each step\n"
           "                          to DIR/NN-step.png\n"
           "  shot SCREEN --png FILE  draws one screen to a PNG file; SCREEN is one of: " +
           shots +
           "\n"
           "  --help, -h              shows this text\n"
           "\n"
           "One app per home: a run whose home (JORVISTA_HOME) another jorvista is using\n"
           "says so and ends at once, having read and changed nothing there.\n"
           "\n"
           "exit codes: 0 done (the app ended by Ctrl-C or SIGTERM included); 1 a failure (a\n"
           "home that cannot be written, a tour step that did not come in time, a picture\n"
           "not written); 2 a wrong argument; 3 the home is in use by another jorvista; an\n"
           "interrupted tour or shot answers 130 (SIGINT) or 143 (SIGTERM)\n";
}

std::variant<IWCommand, std::string> IWParseCommandLine(const std::vector<std::string>& args) {
    IWCommand command;
    // No arguments means the default command: Kind::app with no png.
    if (args.empty()) return command;
    const std::string& first = args[0];
    if (first == "--help" || first == "-h" || first == "help") {
        // Help takes nothing after it, so "--help x" is an error rather than help.
        if (args.size() > 1) return "unexpected argument: " + args[1];
        command.kind = IWCommand::Kind::help;
        return command;
    }
    size_t i = 1;
    if (first == "tour") {
        command.kind = IWCommand::Kind::tour;
    } else if (first == "shot") {
        command.kind = IWCommand::Kind::shot;
        // A second argument starting with "-" counts as no screen, so "shot --png f" asks which
        // screen instead of looking for a screen named "--png".
        if (args.size() < 2 || args[1].starts_with("-")) return std::string("shot: which screen?");
        command.screen = args[1];
        const auto names = IWShotNames();
        if (std::find(names.begin(), names.end(), command.screen) == names.end())
            return "shot: no screen named " + command.screen;
        i = 2;
    } else {
        return "unknown command: " + first;
    }
    // Options start after the command (index 1) or after the screen (index 2); a repeated --png
    // keeps the last value.
    for (; i < args.size(); ++i) {
        if (args[i] == "--png") {
            if (i + 1 >= args.size() || args[i + 1].empty())
                return first + ": --png needs a " + (first == "tour" ? "folder" : "file");
            // Also steps i past the value, so the loop does not read it as an option.
            command.png = args[++i];
        } else {
            return first + ": unexpected argument: " + args[i];
        }
    }
    // Checked after the loop so --png may come anywhere; tour works without it, shot does not.
    if (command.kind == IWCommand::Kind::shot && !command.png)
        return std::string("shot: --png FILE is required");
    return command;
}
