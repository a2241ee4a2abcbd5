/*
 * Splits a connection string into keyword and value parts, then uses them in two ways.
 * DescribeConnectionForLog keeps the parts on a fixed list and writes them back as text, while
 * ConnectionStringFault looks for reasons not to use the string. ConnectionParts picks the reader
 * by prefix: UriParts for the URI schemes, KeywordParts for the rest.
 */
#include "store/connection_description.h"

#include <array>
#include <cctype>
#include <string_view>
#include <utility>
#include <vector>

namespace kerbo::store {
namespace {

using Part = std::pair<std::string, std::string>;

// A list of what may be shown, not of what must be hidden: a keyword unknown here stays out of the
// log.
bool IsLoggable(std::string_view keyword) {
    constexpr std::array<std::string_view, 4> kLoggable = {"host", "port", "dbname", "user"};
    for (std::string_view loggable : kLoggable) {
        if (keyword == loggable) return true;
    }
    return false;
}

bool IsSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

void SkipSpaces(std::string_view text, size_t& at) {
    while (at < text.size() && IsSpace(text[at])) ++at;
}

// A value as libpq reads it: quoted with '...', or up to the next space;
// a backslash takes the next character literally.
std::string ReadValue(std::string_view text, size_t& at) {
    std::string value;
    const bool quoted = at < text.size() && text[at] == '\'';
    if (quoted) ++at;
    while (at < text.size()) {
        const char c = text[at];
        // A quoted value ends at its closing quote and a plain one at a space, so 'my db' in
        // quotes is one value and without them ends after "my".
        if (quoted ? c == '\'' : IsSpace(c)) break;
        // Steps over the backslash, so an escaped quote or space joins the value instead of ending
        // it. A backslash at the very end has nothing to escape and is kept.
        if (c == '\\' && at + 1 < text.size()) ++at;
        value += text[at++];
    }
    if (quoted && at < text.size()) ++at;
    return value;
}

// Stops at the first malformed keyword: what follows may be anything.
std::vector<Part> KeywordParts(std::string_view text, bool* complete = nullptr) {
    std::vector<Part> parts;
    size_t at = 0;
    // False until the loop has used up the whole text, so that the break on a malformed keyword
    // reports it without a line of its own.
    if (complete) *complete = false;
    while (true) {
        SkipSpaces(text, at);
        if (at >= text.size()) {
            if (complete) *complete = true;
            break;
        }
        const size_t start = at;
        while (at < text.size() && text[at] != '=' && !IsSpace(text[at])) ++at;
        std::string keyword(text.substr(start, at - start));
        SkipSpaces(text, at);
        // "host db1" stops here: after the keyword and the space comes a "d" where "=" must be.
        // Spaces around the "=" are allowed.
        if (keyword.empty() || at >= text.size() || text[at] != '=') break;
        ++at;
        SkipSpaces(text, at);
        parts.emplace_back(std::move(keyword), ReadValue(text, at));
    }
    return parts;
}

// "db1:5433" gives host db1 and port 5433, ":5433" only a port, and "a:1,b:2" one host part with
// the whole list.
void SplitHostAndPort(std::string_view hosts, std::vector<Part>& parts) {
    // One host, perhaps with a port; a list or an IPv6 address stays whole.
    const size_t colon = hosts.rfind(':');
    const bool single =
        hosts.find(',') == std::string_view::npos && hosts.find('[') == std::string_view::npos;
    if (single && colon != std::string_view::npos) {
        if (colon > 0) parts.emplace_back("host", std::string(hosts.substr(0, colon)));
        parts.emplace_back("port", std::string(hosts.substr(colon + 1)));
    } else if (!hosts.empty()) {
        parts.emplace_back("host", std::string(hosts));
    }
}

// postgresql://[user[:password]@][hosts][/dbname][?keyword=value&...]
std::vector<Part> UriParts(std::string_view rest) {
    std::vector<Part> parts;
    const size_t query = rest.find('?');
    std::string_view authorityAndPath = rest.substr(0, query);
    const size_t slash = authorityAndPath.find('/');
    std::string_view authority = authorityAndPath.substr(0, slash);
    // The last "@" splits the user from the host, so an "@" within a password stays on the user's
    // side: "u:p@x@db1" gives user u and host db1.
    const size_t at = authority.rfind('@');
    if (at != std::string_view::npos) {
        std::string_view userinfo = authority.substr(0, at);
        std::string_view user = userinfo.substr(0, userinfo.find(':'));
        if (!user.empty()) parts.emplace_back("user", std::string(user));
        // Records that a password is there, with an empty value in place of its text;
        // ConnectionStringFault needs only the keyword.
        if (userinfo.find(':') != std::string_view::npos) parts.emplace_back("password", "");
        authority = authority.substr(at + 1);
    }
    SplitHostAndPort(authority, parts);
    // A slash with nothing after it names no database.
    if (slash != std::string_view::npos && slash + 1 < authorityAndPath.size()) {
        parts.emplace_back("dbname", std::string(authorityAndPath.substr(slash + 1)));
    }
    if (query == std::string_view::npos) return parts;
    std::string_view parameters = rest.substr(query + 1);
    // Query parameters become parts under their own keywords, so a host given here is described
    // and a password found like those elsewhere. One without "=" is dropped.
    while (!parameters.empty()) {
        const size_t amp = parameters.find('&');
        std::string_view parameter = parameters.substr(0, amp);
        const size_t equals = parameter.find('=');
        if (equals != std::string_view::npos) {
            parts.emplace_back(std::string(parameter.substr(0, equals)),
                               std::string(parameter.substr(equals + 1)));
        }
        if (amp == std::string_view::npos) break;
        parameters = parameters.substr(amp + 1);
    }
    return parts;
}

// The scheme is cut off before UriParts sees the string, as its slashes would otherwise be taken
// for the start of the path.
std::vector<Part> ConnectionParts(std::string_view conninfo) {
    for (std::string_view scheme : {"postgresql://", "postgres://"}) {
        if (conninfo.substr(0, scheme.size()) == scheme)
            return UriParts(conninfo.substr(scheme.size()));
    }
    return KeywordParts(conninfo);
}

// Quoted as libpq would read it back when it is empty or holds a space,
// a quote or a backslash.
std::string LogValue(const std::string& value) {
    bool plain = !value.empty();
    for (char c : value) {
        if (IsSpace(c) || c == '\'' || c == '\\') plain = false;
    }
    if (plain) return value;
    // A value with a space such as my db becomes 'my db', and a quote or backslash inside gets a
    // backslash before it.
    std::string quoted = "'";
    for (char c : value) {
        if (c == '\'' || c == '\\') quoted += '\\';
        quoted += c;
    }
    return quoted + "'";
}

}  // namespace

// "host=db1 password=x dbname=k" gives "host=db1 dbname=k". A string that names none of the four
// keywords gives an empty text.
std::string DescribeConnectionForLog(const std::string& conninfo) {
    std::string description;
    for (const auto& [keyword, value] : ConnectionParts(conninfo)) {
        if (!IsLoggable(keyword)) continue;
        if (!description.empty()) description += ' ';
        description += keyword + "=" + LogValue(value);
    }
    return description;
}

// Being malformed is tested first: the parts end where reading stopped, so a password after that
// point would not be among them. `complete` starts true because the URI form does not set it.
std::string ConnectionStringFault(const std::string& conninfo) {
    bool complete = true;
    const bool uri =
        conninfo.rfind("postgresql://", 0) == 0 || conninfo.rfind("postgres://", 0) == 0;
    const std::vector<Part> parts =
        uri ? ConnectionParts(conninfo) : KeywordParts(conninfo, &complete);
    // libpq's own message about a malformed string may quote any of it.
    if (!complete) return "is malformed";
    for (const auto& part : parts) {
        if (part.first == "password") {
            return "holds a password (give it through libpq's password file, service file or "
                   "PGPASSWORD instead)";
        }
    }
    return {};
}

}  // namespace kerbo::store
