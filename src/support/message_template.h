// Message templates of the rule table: "{node.text}" and "{node.kind}" filled
// with the offending node's text and kind. Used by the diagnostic engine;
// pure functions, safe from any thread.
#pragma once

#include <string>
#include <string_view>

namespace vorel::support {

/// Replaces every "{node.text}" with `text` and every "{node.kind}" with
/// `kind` in one left-to-right pass: inserted text is never scanned again,
/// and any other brace is copied as it is.
std::string fill_template(std::string_view templ, std::string_view text, std::string_view kind);

}  // namespace vorel::support
