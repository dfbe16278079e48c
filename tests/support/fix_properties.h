// What fixing must never break, checked on arbitrary input: a text that
// parsed cleanly stays free of syntax errors and keeps every comment, and
// "Fix all" answers only non-overlapping edits inside the document. Shared by
// the fuzz target and the replay of its regression inputs.
#pragma once

#include <optional>
#include <string>

namespace vorel::test {

/// The first property `text` violates, or nothing.
std::optional<std::string> fix_property_violation(const std::string& text, bool snippet_context);

}  // namespace vorel::test
