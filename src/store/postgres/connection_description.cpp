#include "store/postgres/connection_description.h"

#include <array>
#include <cctype>
#include <memory>
#include <string_view>

namespace kerbo::store {
namespace {

struct OptionsFree {
    const LibpqFunctions* libpq;
    void operator()(LibpqConninfoOption* options) const { libpq->conninfoFree(options); }
};
using ParsedOptions = std::unique_ptr<LibpqConninfoOption, OptionsFree>;

// Null for a string libpq refuses; its message is not asked for.
ParsedOptions Parse(const LibpqFunctions& libpq, const std::string& conninfo) {
    return ParsedOptions(libpq.conninfoParse(conninfo.c_str(), nullptr), OptionsFree{&libpq});
}

// The value the string sets for `keyword`, or null when it sets none.
const char* ValueOf(const LibpqConninfoOption* options, std::string_view keyword) {
    for (const LibpqConninfoOption* option = options; option->keyword != nullptr; ++option) {
        if (keyword == option->keyword) return option->val;
    }
    return nullptr;
}

bool IsSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// Quoted as libpq would read it back when it is empty or holds a space,
// a quote or a backslash.
std::string LogValue(std::string_view value) {
    bool plain = !value.empty();
    for (char c : value) {
        if (IsSpace(c) || c == '\'' || c == '\\') plain = false;
    }
    if (plain) return std::string(value);
    std::string quoted = "'";
    for (char c : value) {
        if (c == '\'' || c == '\\') quoted += '\\';
        quoted += c;
    }
    return quoted + "'";
}

}  // namespace

std::string DescribeConnectionForLog(const LibpqFunctions& libpq, const std::string& conninfo) {
    const ParsedOptions options = Parse(libpq, conninfo);
    if (!options) return {};
    constexpr std::array<std::string_view, 4> kLoggable = {"host", "port", "dbname", "user"};
    std::string description;
    for (std::string_view keyword : kLoggable) {
        const char* value = ValueOf(options.get(), keyword);
        if (value == nullptr) continue;
        if (!description.empty()) description += ' ';
        description += std::string(keyword) + "=" + LogValue(value);
    }
    return description;
}

std::string ConnectionStringFault(const LibpqFunctions& libpq, const std::string& conninfo) {
    const ParsedOptions options = Parse(libpq, conninfo);
    if (!options) return "is malformed";
    if (ValueOf(options.get(), "password") != nullptr) {
        return "holds a password (give it through libpq's password file, service file or "
               "PGPASSWORD instead)";
    }
    return {};
}

}  // namespace kerbo::store
