#include "support/message_template.h"

namespace vorel::support {

namespace {

constexpr std::string_view kTextPlaceholder = "{node.text}";
constexpr std::string_view kKindPlaceholder = "{node.kind}";

}  // namespace

std::string fill_template(std::string_view templ, std::string_view text, std::string_view kind) {
  std::string out;
  out.reserve(templ.size() + text.size());
  size_t i = 0;
  while (i < templ.size()) {
    size_t brace = templ.find('{', i);
    if (brace == std::string_view::npos) break;
    out.append(templ, i, brace - i);
    std::string_view rest = templ.substr(brace);
    if (rest.starts_with(kTextPlaceholder)) {
      out.append(text);
      i = brace + kTextPlaceholder.size();
    } else if (rest.starts_with(kKindPlaceholder)) {
      out.append(kind);
      i = brace + kKindPlaceholder.size();
    } else {
      out.push_back('{');
      i = brace + 1;
    }
  }
  if (i < templ.size()) out.append(templ, i);
  return out;
}

}  // namespace vorel::support
