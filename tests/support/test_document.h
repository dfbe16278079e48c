// Snapshots for feature tests: a document parsed from scratch at version 1,
// as didOpen would store it.
#pragma once

#include <string>

#include "lsp/document.h"

namespace vorel::testing {

inline lsp::DocumentRef test_document(std::string text) {
  support::Parser parser;
  return support::expect(lsp::parse_document(parser, std::move(text), 1), "test document");
}

}  // namespace vorel::testing
