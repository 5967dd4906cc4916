/*
 * Turns row model class names into table names: it removes "IWDB", lowers the first letter and
 * converts CamelCase to snake case, with each run of digits set apart.
 */
#include "storage/IWBaseDBModel.h"

#include <cctype>

namespace {
bool isUpper(char c) {
    return c >= 'A' && c <= 'Z';
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
}  // namespace

std::string IWBaseDBModel::tableNameForClassName(std::string_view name) {
    std::string text(name);
    // Removes every "IWDB" in the name, not only a leading one.
    for (size_t at; (at = text.find("IWDB")) != std::string::npos;)
        text.erase(at, 4);
    if (!text.empty())
        text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
    return camelCaseToUnderscoreCase(text);
}

std::string IWBaseDBModel::camelCaseToUnderscoreCase(std::string_view text) {
    std::string snake;
    snake.reserve(text.size() + 8);
    for (char c : text) {
        if (isUpper(c)) {
            snake += '_';
            snake += static_cast<char>(c - 'A' + 'a');
        } else {
            snake += c;
        }
    }
    std::string out;
    out.reserve(snake.size() + 4);
    for (size_t i = 0; i < snake.size(); ++i) {
        // A "_" goes before the first digit of each run only: "track24_point" from the first pass
        // becomes "track_24_point".
        if (isDigit(snake[i]) && (i == 0 || !isDigit(snake[i - 1]))) out += '_';
        out += snake[i];
    }
    return out;
}
