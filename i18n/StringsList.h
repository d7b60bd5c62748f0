// Text identifiers: the 1-based position of a text in every language file.
#pragma once

namespace StringsList {

using String = int;

// "No text": looks up as the empty text.
inline constexpr String NoText = 0;

} // namespace StringsList
