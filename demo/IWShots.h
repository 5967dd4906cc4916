#pragma once
#include <chrono>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

// `jorvista shot SCREEN --png FILE`: launches the app on the real clock, walks it to one named
// screen the way the tour does, and draws the window to a PNG file.

// The screens there is a way to, in the order the usage lists them.
std::vector<std::string> IWShotNames();

// Answers 0 when the picture was written; otherwise says on err what went wrong and answers 1.
int IWRunShot(const std::string& screen, const std::filesystem::path& png, std::ostream& err,
              std::chrono::milliseconds stepTimeout = std::chrono::seconds(20));
