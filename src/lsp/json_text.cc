#include "lsp/json_text.h"

namespace vorel::lsp {

JsonText& JsonText::string(std::string_view text) {
  // Printable ASCII without quote or backslash is written as it is; anything
  // else (escapes, other code points, invalid UTF-8) goes through the
  // library, so that the rare case cannot differ from its output.
  for (unsigned char c : text) {
    if (c < 0x20 || c > 0x7E || c == '"' || c == '\\') return value(nlohmann::json(text));
  }
  separate();
  out_ += '"';
  out_ += text;
  out_ += '"';
  need_comma_ = true;
  return *this;
}

JsonText& JsonText::value(const nlohmann::json& value) {
  separate();
  out_ += value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  need_comma_ = true;
  return *this;
}

JsonText& JsonText::range(const LspRange& range) {
  begin_object();
  key("end").begin_object();
  key("character").number(range.end.character).key("line").number(range.end.line);
  end_object();
  key("start").begin_object();
  key("character").number(range.start.character).key("line").number(range.start.line);
  end_object();
  return end_object();
}

}  // namespace vorel::lsp
