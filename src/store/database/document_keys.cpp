/*
 * Brings an INI document in line with a row's column values, writing a key only where reading it
 * would give another value.
 */
#include "store/database/document_keys.h"

#include "data/ini_lists.h"
#include "store/database/value_text.h"

namespace kerbo::store {

void SetTextWhereDifferent(ini::IniFile& file, const char* section, const std::string& key,
                           const std::string& value, const char* fallback) {
    if (file.Find(section, key).value_or(fallback) != value) file.Set(section, key, value);
}

void SetNumberWhereDifferent(ini::IniFile& file, const char* section, const char* key,
                             const std::string& value, std::int32_t fallback) {
    const std::int32_t number = IntValue(value);
    // With a fallback of 5, a missing key already matches the column "5" and stays missing.
    if (file.GetInt(section, key, fallback) != number)
        data::WriteIniInt(file, section, key, number);
}

}  // namespace kerbo::store
