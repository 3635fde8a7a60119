// Emoji labels of a code point: one class label ("Composed", "Standalone"
// or "Components") drawn from the Emoji, Emoji_Presentation and
// Emoji_Component properties, plus the names of the properties
// Emoji_Modifier, Emoji_Modifier_Base and Regional_Indicator it has.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "ucd/range.hpp"

namespace tallix::ucd::emoji {

// Whether c has the property `prop` ("Emoji", "Emoji_Presentation",
// "Emoji_Modifier", "Emoji_Modifier_Base", "Emoji_Component",
// "Regional_Indicator"); false for any other name.
bool has(CodePoint c, std::string_view prop);

// The class label of c, or the empty text:
//  - Emoji and Emoji_Component: "Composed", except the keycap bases
//    '#', '*' and '0'..'9', which have no class;
//  - Emoji alone: "Standalone" with Emoji_Presentation, else no class;
//  - Emoji_Component alone: "Components".
std::string_view emojiClass(CodePoint c);

// The class label and the report properties that apply, sorted by bytes;
// an empty list when nothing applies.
LabelList reportProps(CodePoint c);

// reportProps as bits over reportLabels(), the report labels sorted by bytes.
std::uint32_t reportSet(CodePoint c);
const LabelSet& reportLabels();

}  // namespace tallix::ucd::emoji
