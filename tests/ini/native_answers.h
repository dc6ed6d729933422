// Our own answers to a case table's queries, through the POSIX profile
// functions, in the format the Windows probe answers in.
#pragma once

#include <string>
#include <vector>

#include "case_table.h"

namespace ini_cases {

// The answer to one query, with its file in `folder`; a write with
// `readsOnly` is skipped.
std::string AnswerNatively(const Case& query, const std::string& folder, bool readsOnly = false);

// Makes `folder` a fresh copy of the corpus with the table's setup lines done
// in it; false with `error` set when that fails.
bool PrepareFolder(const std::string& folder, const std::string& corpus,
                   const std::vector<Case>& cases, std::string& error);

}  // namespace ini_cases
