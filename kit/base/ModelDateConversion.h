#pragma once
#include <functional>
#include <optional>
#include <string>

#include "kit/base/Date.h"

namespace kit {

// How model date fields are read from and written to their dictionary text. One pair serves the
// whole process (server answers and database rows alike), so the app installs its own once at
// start-up. Until then the kit's pair reads and writes "yyyy-MM-dd HH:mm:ss" in UTC, strictly
// (exactly that shape, a real calendar date).
//
// fromText answers nullopt for a text it does not accept: the field is then left empty.
// toText answers an empty text for a date it cannot write: the field is then left out.
// An empty function counts as "accepts nothing" / "writes nothing".
//
// Deliberately not reset between tests by the process reset: the app's own pair must survive it.
// A test that replaces the pair puts the kit's back with resetModelDateConversion().
using ModelDateFromText = std::function<std::optional<Date>(const std::string&)>;
using ModelDateToText = std::function<std::string(Date)>;

void setModelDateConversion(ModelDateFromText fromText, ModelDateToText toText);
void resetModelDateConversion();

// The conversion in force; any thread.
std::optional<Date> modelDateFromText(const std::string& text);
std::string modelDateToText(Date date);

}  // namespace kit
