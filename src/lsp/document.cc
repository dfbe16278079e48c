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
  return std::make_shared<const Document>(Document{std::move(text), version, support::Tree(tree),
                                                   std::move(*lines), std::move(folder)});
}

}  // namespace vorel::lsp
