// The report of a run whose platform could not be made: memory ran out (or
// another failure came) before the automation layer stood. Its transcript
// lines are those the automation layer writes for the fatal box (its sound,
// the box) and the end line with exit code 0, made in fixed buffers so that
// they need no memory; each platform writes them to its file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// Hands `write` each whole line, its line feed included: the beep, the box
// showing `fatalText` with the caption `title` (both code page 932) and the
// end line, each naming the run by `processId`.
// `toUnicode` is the platform's reading of one code page 932 character.
using EarlyLineWriter = void (*)(const char* bytes, std::size_t size, void* context);
using Cp932Reader = char32_t (*)(std::string_view character) noexcept;
void MakeEarlyFailureLines(const char* fatalText, const char* title, std::uint32_t processId,
                           Cp932Reader toUnicode, EarlyLineWriter write, void* context) noexcept;
