// Appends many short pieces to a text, as a view builds its dialog: a piece
// of known size is copied in place (a literal's copy compiles to a few
// moves), where a string append is a library call each.
#pragma once

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace kerbo::platform {

// Writes into `text` past its current end; the text has its final size when
// the builder goes out of scope. The text is not to be used meanwhile.
class TextBuilder {
public:
    // `expected`: the bytes the caller thinks it will append (more may come).
    TextBuilder(std::string& text, std::size_t expected);
    TextBuilder(const TextBuilder&) = delete;
    TextBuilder& operator=(const TextBuilder&) = delete;
    ~TextBuilder();

    TextBuilder& operator<<(std::string_view piece) {
        Reserve(piece.size());
        std::memcpy(at_, piece.data(), piece.size());
        at_ += piece.size();
        return *this;
    }
    TextBuilder& operator<<(char byte) {
        Reserve(1);
        *at_++ = byte;
        return *this;
    }
    // As "%lld" writes it.
    TextBuilder& operator<<(std::int64_t number) {
        Reserve(kLongestNumber);
        at_ = std::to_chars(at_, at_ + kLongestNumber, number).ptr;
        return *this;
    }
    TextBuilder& operator<<(std::int32_t number) { return *this << std::int64_t{number}; }

    // Room for `bytes` more, to be written through the pointer; Advance then
    // takes in what was written.
    char* Room(std::size_t bytes) {
        Reserve(bytes);
        return at_;
    }
    void Advance(std::size_t bytes) { at_ += bytes; }

    // The text's size so far, what was written since a size, and a cut back
    // to a size (not before where the builder began): for a writer that
    // checks a piece after writing it.
    std::size_t Size() const { return static_cast<std::size_t>(at_ - text_.data()); }
    std::string_view Since(std::size_t size) const { return {text_.data() + size, Size() - size}; }
    void CutTo(std::size_t size) { at_ = text_.data() + std::max(size, start_); }

private:
    static constexpr std::size_t kLongestNumber = 20;  // "-9223372036854775808"

    void Reserve(std::size_t bytes) {
        if (bytes > static_cast<std::size_t>(end_ - at_)) Grow(bytes);
    }
    void Grow(std::size_t bytes);

    std::string& text_;
    std::size_t start_;  // the text's size when the builder began
    char* at_;
    char* end_;
};

// The text `append(builder)` writes into a new string.
template <typename Append>
std::string BuiltText(std::size_t expected, const Append& append) {
    std::string text;
    {
        TextBuilder builder(text, expected);
        append(builder);
    }
    return text;
}

}  // namespace kerbo::platform
