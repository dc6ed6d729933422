// The system's small text functions, with the results the program relies on
// on every platform: byte-wise comparison and ASCII lower-casing that leaves
// double-byte characters whole.
#pragma once

#include "framework/text.h"

// <0, 0 or >0 as `left` sorts before, equal to or after `right`, byte by byte.
int CompareText(const char* left, const char* right);

// Lower-cases the ASCII letters of `text` in place; a double-byte character
// (whose trail byte may be a letter) is left as it is.
void LowerText(Text& text);
