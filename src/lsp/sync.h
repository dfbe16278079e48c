// Document synchronisation: the store of open documents and the handlers of
// didOpen, didChange (incremental edit plus one reparse per notification)
// and didClose. A change builds a new immutable Document and replaces the
// stored one, so jobs keep the snapshot they were dispatched with. Called
// only from the main loop, which owns the store and the parser.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "lsp/document.h"
#include "lsp/folder_indexing.h"
#include "lsp/message.h"
#include "lsp/protocol.h"
#include "lsp/server_state.h"
#include "lsp/workspace_folders.h"
#include "support/result.h"
#include "support/syntax.h"

namespace vorel::lsp {

class DocumentStore {
 public:
  /// The current snapshot for a request: "document not open: " + URI, or
  /// "non-java document: " + URI for a URI opened with another language.
  support::Result<DocumentRef> resolve(std::string_view uri) const;

  /// Absent: not open. Present but null: open with a language other than Java.
  const std::optional<DocumentRef>* find(std::string_view uri) const;
  /// Stores the entry; true when the URI already had one (now replaced).
  bool put(const std::string& uri, std::optional<DocumentRef> document);
  bool erase(const std::string& uri);
  std::size_t size() const { return entries_.size(); }

 private:
  std::unordered_map<std::string, std::optional<DocumentRef>> entries_;
};

/// Applies `changes` in order to a copy of `current` (one tree edit per
/// change) and reparses once, incrementally. A failure drops the whole
/// notification: "illegal range", "illegal slice", "overflow", "broken
/// parser setup".
support::Result<DocumentRef> apply_changes(support::Parser& parser, const Document& current,
                                           std::span<const ContentChange> changes,
                                           PositionEncoding encoding, int32_t version);

/// Whether the server publishes diagnostics itself: the client declared no
/// `textDocument.diagnostic`.
bool push_mode(const ServerState& state);

/// Everything the sync handlers touch; all of it belongs to the main loop.
struct SyncContext {
  const ServerState& state;
  DocumentStore& store;
  support::Parser& parser;
  WorkspaceFolders& folders;
  IndexingEnv& indexing;
};

/// Each returns the `textDocument/publishDiagnostics` notification to send
/// in push mode, nothing otherwise, or the notification's failure.
support::Result<std::optional<Message>> did_open(SyncContext& sync, const nlohmann::json& params);
support::Result<std::optional<Message>> did_change(SyncContext& sync, const nlohmann::json& params);
support::Result<std::optional<Message>> did_close(SyncContext& sync, const nlohmann::json& params);

}  // namespace vorel::lsp
