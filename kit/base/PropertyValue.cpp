/*
 * Dictionary lookup: nullptr both when this value is not a dictionary and when the key is absent.
 */
#include "kit/base/PropertyValue.h"

namespace kit {

const PropertyValue* PropertyValue::find(const std::string& key) const {
    const auto* dict = get<Dictionary>();
    if (!dict) return nullptr;
    auto it = dict->find(key);
    return it == dict->end() ? nullptr : &it->second;
}

}  // namespace kit
