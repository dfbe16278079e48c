#include "lsp/document.h"

namespace vorel::lsp {

support::Result<DocumentRef> parse_document(support::Parser& parser, std::string text,
                                            int32_t version, std::optional<std::string> folder) {
  auto lines = LineTable::build(text);
  if (!lines) return support::fail(std::move(lines.error()));
  parser.reset();
  TSTree* tree = ts_parser_parse_string(parser.get(), nullptr, text.data(),
                                        static_cast<uint32_t>(text.size()));
  if (tree == nullptr) return support::fail("broken parser setup");
  support::Tree owned(tree);
  const bool too_deep = support::deeper_than(owned, support::kMaxCheckedDepth);
  return std::make_shared<const Document>(Document{std::move(text), version, std::move(owned),
                                                   std::move(*lines), std::move(folder), too_deep});
}

}  // namespace vorel::lsp
