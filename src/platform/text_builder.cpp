#include "platform/text_builder.h"

#include <algorithm>

namespace kerbo::platform {

TextBuilder::TextBuilder(std::string& text, std::size_t expected) : text_(text) {
    const std::size_t used = text_.size();
    text_.resize(used + expected);
    at_ = text_.data() + used;
    end_ = text_.data() + text_.size();
}

TextBuilder::~TextBuilder() { text_.resize(static_cast<std::size_t>(at_ - text_.data())); }

void TextBuilder::Grow(std::size_t bytes) {
    const auto used = static_cast<std::size_t>(at_ - text_.data());
    text_.resize(std::max(used + bytes, 2 * text_.size()));
    at_ = text_.data() + used;
    end_ = text_.data() + text_.size();
}

}  // namespace kerbo::platform
