// The sort key of a Java qualified name, as the import order rules and
// organize imports compare it: the name's text with white space and comments
// removed, so a line-wrapped or commented import sorts where its name does.
// Pure functions; safe from any thread.
#pragma once

#include <string>
#include <string_view>

namespace vorel::support {

/// `name` without Java white space (space, tab, form feed, CR, LF) and
/// without `//` and `/* */` comments. Meant for the text of an identifier or
/// a scoped identifier, where a `/` can only open a comment.
std::string name_key(std::string_view name);

/// Whether the key of `a` sorts before the key of `b`: byte-wise, a proper
/// prefix first, equal keys not.
bool name_key_less(std::string_view a, std::string_view b);

}  // namespace vorel::support
