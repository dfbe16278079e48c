// Snapshots for feature tests: a document parsed from scratch, as didOpen
// would store it.
#pragma once

#include <cstdint>
#include <string>

#include "lsp/document.h"

namespace vorel::testing {

inline lsp::DocumentRef test_document(std::string text, int32_t version = 1) {
  support::Parser parser;
  return support::expect(lsp::parse_document(parser, std::move(text), version), "test document");
}

}  // namespace vorel::testing
