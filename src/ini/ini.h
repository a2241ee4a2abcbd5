// INI files as the Windows private-profile functions read and write them,
// held in memory so that one logical save reads the file at most once and
// replaces it at most once, atomically.
//
// Reading follows the platform's rules: section and key names match without
// regard to ASCII case (blanks inside the brackets ignored), the first of
// duplicate sections and of duplicate keys wins, blanks and tabs around
// names and values are dropped, a value enclosed in a matching pair of
// double or single quotes loses them, a line without '=' is no key, and
// CRLF, LF and CR line ends all read.
//
// A line whose first non-blank character is ';' is a comment and never a
// key, even with '=' in it. Lines before the first section header belong to
// no section and are never found. Names and values are GBK: a double-byte
// character is never case-folded, split by a header's ']' or cut in half
// by a bounded read.
//
// A file that begins with a UTF-8 byte-order mark is read as the platform
// reads it: the mark skipped, the text converted to GBK; Text() gives it
// back in UTF-8 behind the mark.
//
// Writing keeps every line it does not change: an existing key is
// overwritten in place, a new key goes at the end of its section, a new
// section at the end of the file, nothing is removed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kerbo::ini {

// The value as Set writes it: line breaks as blanks; in double quotes when
// the reader would trim or unquote it, so that it reads back as it was.
// Either `value` or `storage`, which then holds the written form.
std::string_view WrittenValue(std::string_view value, std::string& storage);

// The platform's integer reader: blanks, an optional sign, digits; a
// lower-case 0x / 0o / 0b prefix reads hexadecimal, octal or binary; stops at
// the first other character; wraps to 32 bits; no digits reads 0.
std::int32_t ParseProfileInt(std::string_view text);

class IniFile {
public:
    IniFile();
    IniFile(IniFile&&) noexcept;
    IniFile& operator=(IniFile&&) noexcept;
    IniFile(const IniFile&) = delete;
    IniFile& operator=(const IniFile&) = delete;
    ~IniFile();

    // Reads the file once; a missing or unreadable file gives an empty
    // document with existed() false.
    static IniFile Load(const std::string& path);
    static IniFile Parse(std::string_view text);
    // The same, taking over the text instead of copying it.
    static IniFile ParseOwned(std::string text);
    bool existed() const;
    // True when Load found something at the path but could not read it (a
    // directory, no read permission, an I/O error). Such a document refuses
    // to Save, so that a file we could not read is never replaced by one
    // that lost its contents.
    bool readFailed() const;

    // The value as the platform reads it, or nullopt when the key is absent.
    std::optional<std::string> Find(std::string_view section, std::string_view key) const;
    // Text read into a buffer of `bufferSize` bytes: at most bufferSize - 1
    // bytes of the value; `fallback` when the key is absent.
    std::string GetString(std::string_view section, std::string_view key, std::string_view fallback,
                          std::size_t bufferSize) const;
    std::int32_t GetInt(std::string_view section, std::string_view key,
                        std::int32_t fallback) const;

    struct KeyValue {
        std::string_view name;   // trimmed
        std::string_view value;  // as Find reads it, uncut
    };
    // The keys of a section in file order, then the keys Set added: one pass
    // for a reader that takes a section in order. Duplicates are included,
    // so the first of a name is the one Find gives. The views are valid
    // until the document changes; empty when the section is missing.
    std::vector<KeyValue> SectionKeys(std::string_view section) const;
    // The names of the sections read from the file, in file order, each as
    // often as its header appears.
    std::vector<std::string> SectionNames() const;

    // Sets a value. Line breaks inside the value are written as blanks, so
    // that no value can start a new key or section. A value with blanks at
    // either end, or enclosed in a matching pair of quotes, is written in
    // double quotes, so that it reads back unchanged.
    // An existing key keeps its line up to and including the '=' and gets
    // the new value after it; a new key is written as key=value after the
    // last line of its section that is neither blank nor a ';' comment; a
    // new section is appended at the end of the file. Section and key names
    // are written as given: they are the caller's constants.
    void Set(std::string_view section, std::string_view key, std::string_view value);
    void SetInt(std::string_view section, std::string_view key, std::int32_t value);
    // Set that names the key's line, for a writer that keeps the document
    // and sets the same key again without looking it up: SetAt(handle, v)
    // is Set of that key. Valid as long as the document lives.
    using KeyHandle = std::uint32_t;
    KeyHandle SetKey(std::string_view section, std::string_view key, std::string_view value);
    void SetAt(KeyHandle handle, std::string_view value);

    // Where a key's value sits in Text(): [start, start + length).
    struct ValueSpan {
        std::uint32_t start = 0;
        std::uint32_t length = 0;
    };
    // Text() with where the values of `keys` sit in it, for a writer that
    // keeps the text and later changes those values in place. False, and
    // nothing set, for a document whose text is converted on the way out
    // (UTF-8 behind its mark): its places are not the document's.
    bool TextWithValueSpans(const std::vector<KeyHandle>& keys, std::string& text,
                            std::vector<ValueSpan>& spans) const;

    // The document as file text, in the file's own line-ending style.
    // Untouched lines keep their bytes and line ends; added lines take the
    // style of the file's first line end, CRLF for a new file (as the
    // Windows server writes, so files move between servers unchanged).
    std::string Text() const;
    // Replaces the file atomically: temporary file in the same directory,
    // flushed to disk, renamed over the old one. False when that fails
    // (for example when the directory does not exist).
    [[nodiscard]] bool Save(const std::string& path) const;

private:
    struct Document;
    std::unique_ptr<Document> document_;
};

}  // namespace kerbo::ini
