// The compact JSON text of a value, written with an explicit stack: an answer
// nested as deep as the syntax tree it describes (a selection range's chain
// of parents, a document symbol's children) must not overflow the writer
// thread's stack, as the library's own recursive dump would. Pure; any thread.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace vorel::lsp {

/// Appends `value` to `out` exactly as `value.dump()` would write it, with
/// invalid UTF-8 in strings replaced by U+FFFD, at any nesting depth.
void append_json(std::string& out, const nlohmann::json& value);

/// `append_json` into a new string.
std::string write_json(const nlohmann::json& value);

}  // namespace vorel::lsp
