#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "kit/base/Date.h"

// The one conversion between dates and their text in JSON answers, requests and database rows:
// "yyyy-MM-dd HH:mm:ss" in the device time zone. The model mapper is given these two for every
// model.

// The whole text must be four ASCII digits, "-", two, "-", two, one white-space character, two,
// ":", two, ":", two, and name a real local moment; anything else (a "T" separator, one-digit
// fields, an empty text, month 13, 30 February, digits of another script) gives nullopt, which
// leaves the model field empty.
std::optional<kit::Date> IWJsonDateFromString(std::string_view text);

std::string IWJsonStringFromDate(kit::Date date);
