#include "lsp/document.h"

#include <algorithm>
#include <thread>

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

uint32_t walk_parts(const Document& doc) {
  static const uint32_t cores = std::max(1u, std::thread::hardware_concurrency());
  size_t by_size = doc.text.size() / kBytesPerWalkPart;
  return static_cast<uint32_t>(std::clamp<size_t>(by_size, 1, std::min(cores, kMaxWalkParts)));
}

}  // namespace vorel::lsp
