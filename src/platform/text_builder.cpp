#include "platform/text_builder.h"

#include <algorithm>

namespace kerbo::platform {

TextBuilder::TextBuilder(std::string& text, std::size_t expected)
    : text_(text), start_(text.size()) {
    const std::size_t used = text_.size();
    text_.resize(used + expected);
    at_ = text_.data() + used;
    end_ = text_.data() + text_.size();
}

TextBuilder::~TextBuilder() { text_.resize(static_cast<std::size_t>(at_ - text_.data())); }

// Doubles what this builder wrote, not the whole text: a builder that
// appends a few pieces to a long text must not zero-fill its length again.
void TextBuilder::Grow(std::size_t bytes) {
    const auto used = static_cast<std::size_t>(at_ - text_.data());
    text_.resize(used + std::max(bytes, used - start_ + 64));
    at_ = text_.data() + used;
    end_ = text_.data() + text_.size();
}

}  // namespace kerbo::platform
