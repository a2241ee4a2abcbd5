// The INI parser and writer on any bytes: nothing crashes, an untouched
// document is its own text, and a value set reads back as it was written
// while the keys around it keep theirs.
#include <fuzzer/FuzzedDataProvider.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "ini/ini.h"

namespace {

using kerbo::ini::IniFile;

// Names made of letters and digits only: the callers' names are constants
// of that kind.
std::string PlainName(FuzzedDataProvider& input) {
    std::string name = input.ConsumeRandomLengthString(12);
    std::string plain;
    for (char c : name) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
            plain += c;
        }
    }
    return plain.empty() ? "K" : plain;
}

bool SameKey(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

// Names the line of a failed check before the fuzzer reports the abort.
void CheckAt(bool condition, int line) {
    if (condition) return;
    std::fprintf(stderr, "check failed at line %d\n", line);
    std::abort();
}
#define Check(condition) CheckAt((condition), __LINE__)

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const std::string section = PlainName(input);
    const std::string key = PlainName(input);
    const std::string otherKey = PlainName(input);
    std::string value = input.ConsumeRandomLengthString(64);
    const std::size_t buffer = input.ConsumeIntegralInRange<std::size_t>(0, 40);
    const std::string document = input.ConsumeRemainingBytesAsString();
    if (std::getenv("KERBO_FUZZ_SHOW")) {
        std::fprintf(stderr, "section [%s] key [%s] other [%s] value [%s] document [%s]\n",
                     section.c_str(), key.c_str(), otherKey.c_str(), value.c_str(),
                     document.c_str());
    }

    IniFile file = IniFile::Parse(document);
    Check(file.Text() == document);
    const std::optional<std::string> before = file.Find(section, otherKey);
    Check(file.GetString(section, key, "fallback", buffer).size() <= (buffer ? buffer - 1 : 0));
    (void)file.GetInt(section, key, -1);

    file.Set(section, key, value);
    const IniFile again = IniFile::Parse(file.Text());
    for (char& c : value) {
        if (c == '\r' || c == '\n') c = ' ';
    }
    const std::optional<std::string> read = again.Find(section, key);
    Check(read.has_value() && *read == value);
    if (!SameKey(key, otherKey)) Check(again.Find(section, otherKey) == before);
    return 0;
}
