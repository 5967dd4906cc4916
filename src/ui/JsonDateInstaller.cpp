/*
 * Hands the app's JSON date parser and formatter to kit's model mapper as its pair of conversion
 * callbacks.
 */
#include "ui/JsonDateInstaller.h"

#include <optional>
#include <string>

#include "kit/base/ModelDateConversion.h"
#include "ui/JsonDateConversion.h"

void IWInstallJsonDateConversion() {
    kit::setModelDateConversion(
        [](const std::string& text) -> std::optional<kit::Date> {
            return IWJsonDateFromString(text);
        },
        [](kit::Date date) { return IWJsonStringFromDate(date); });
}
