// The profile writer's plan on any file bytes: a write it does not refuse,
// carried into the file's own bytes as WriteString carries it, reads back as
// that entry with that value. (A write that would read back otherwise must
// be refused: WriteString would answer that it was done.)
//
// Input: as fuzz_ini_reader's: a byte (unused here), then section, entry and
// value, each ending at a NUL, then the file's bytes.
#include <string>
#include <string_view>

#include "fuzz/fuzz_input.h"
#include "ini/code_page.h"
#include "ini/encoding.h"
#include "ini/parser.h"
#include "ini/writer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const auto [section, entry, value, file] = ProfileInput(data, size);

  const ini::ProfileText profile(file);
  const std::string_view text = profile.text();
  const ini::WritePlan plan =
      ini::PlanWrite(text, section, entry, std::string_view(value), profile.inexact());
  if (plan.outcome != ini::WriteOutcome::kEdit) return 0;
  if (plan.begin > plan.end || plan.end > text.size()) std::abort();

  std::string changed(file.substr(0, profile.FileOffset(plan.begin)));
  changed += profile.Encode(plan.replacement);
  changed += file.substr(profile.FileOffset(plan.end));
  const ini::ProfileText after(changed);
  const ini::Lookup reread = ini::Find(after.text(), section, entry, after.inexact());
  if (!reread.entryFound || reread.entry.kind != ini::LineKind::kEntry) std::abort();
  const std::string expected(ini::TrimBlanks(ini::code_page::Canonical(value)));
  if (ini::CutAtNul(reread.entry.value.of(after.text())) != expected) std::abort();
  return 0;
}
