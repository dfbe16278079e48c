#include "lsp/semantic_tokens.h"

#include <algorithm>
#include <array>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "lsp/capabilities.h"
#include "lsp/json_text.h"
#include "lsp/protocol.h"
#include "support/anchors.h"

namespace vorel::lsp {

namespace {

using nlohmann::json;
using support::Query;

constexpr std::size_t kInitialTokens = 64;

struct TokenPattern {
  uint32_t type = 0;
  uint32_t modifiers = 0;
  bool scoped = false;
};

struct TokenProperties {
  std::optional<std::string> type, modifier, modifier2, scoped;
};
constexpr support::PropertyField<TokenProperties> kTokenFields[] = {
    {"token.type", &TokenProperties::type},
    {"token.modifier", &TokenProperties::modifier},
    {"token.modifier2", &TokenProperties::modifier2},
    {"token.scoped", &TokenProperties::scoped},
};

// The legend's names with their numbers: a type's number is its index, a
// modifier's is its bit.
template <std::size_t N>
constexpr std::array<support::PropertyName<uint32_t>, N> numbered(
    const std::array<std::string_view, N>& names) {
  std::array<support::PropertyName<uint32_t>, N> out{};
  for (std::size_t i = 0; i < N; ++i) out[i] = {names[i], static_cast<uint32_t>(i)};
  return out;
}
constexpr auto kTypeNumbers = numbered(kTokenTypes);
constexpr auto kModifierNumbers = numbered(kTokenModifiers);

TokenPattern decode_pattern(const Query& query, uint32_t pattern, const TokenProperties& p) {
  TokenPattern out;
  out.type = support::required_value<uint32_t>(query, pattern, "token.type", p.type,
                                               kTypeNumbers);
  for (const auto& [key, value] : {std::pair{"token.modifier", &p.modifier},
                                   std::pair{"token.modifier2", &p.modifier2}})
    if (auto bit = support::property_value<uint32_t>(query, pattern, key, *value,
                                                     kModifierNumbers))
      out.modifiers |= 1u << *bit;
  out.scoped = support::property_flag(query, pattern, "token.scoped", p.scoped);
  return out;
}

struct TokensQuery {
  const Query* query;
  std::vector<TokenPattern> patterns;
  uint32_t range;
};

const TokensQuery& tokens_query() {
  static const TokensQuery decoded = [] {
    const Query& query = support::get_query(support::QueryId::SemanticTokens);
    // Pattern numbers are part of the meaning (the later pattern wins).
    if (query.pattern_count() != 63) support::panic("semantic tokens query should have 63 patterns");
    TokensQuery out{&query, {}, query.capture_id("range")};
    out.patterns = support::decode_patterns<TokenProperties>(
        query, kTokenFields, [&](uint32_t pattern, const TokenProperties& p) {
          return decode_pattern(query, pattern, p);
        });
    return out;
  }();
  return decoded;
}

// The data array written as text: for a large file it is most of the
// answer, and a JSON value per number cost more than finding the tokens.
void write_tokens(JsonText& out, std::span<const SemanticToken> tokens) {
  out.begin_array();
  out.number_rows(tokens, [](const SemanticToken& t) { return t.numbers(); });
  out.end_array();
}

// Room for the text of `tokens`: five numbers of a few digits each.
JsonText text_for(std::span<const SemanticToken> tokens) {
  return JsonText(tokens.size() * 5 * 4 + 128);
}

// {"data", "resultId"}, the tokens remembered under the id.
RawJson full_answer(SemanticTokenCache& cache, TokenList tokens) {
  JsonText out = text_for(tokens);
  out.begin_object().key("data");
  write_tokens(out, tokens);
  out.key("resultId").string(cache.remember(std::move(tokens)));
  return std::move(out.end_object()).take();
}

support::Result<TokenList> document_tokens(const RequestContext& ctx,
                                           std::optional<support::ByteRange> span) {
  const Document& doc = *ctx.document;
  support::Tree tree = doc.tree.copy();
  if (span) {
    auto locals = build_locals(tree, doc.text, ctx.cancel);
    if (!locals) return support::fail(std::move(locals.error()));
    return semantic_tokens(doc, tree, *locals, ctx.state.encoding, span, ctx.cancel);
  }
  // The whole file: both queries are run over one walk of the tree.
  constexpr support::QueryId kBoth[] = {support::QueryId::Locals, support::QueryId::SemanticTokens};
  std::vector<support::MatchList> matches =
      support::run_anchored_together(kBoth, tree, doc.text,
                                     {.cancel = &ctx.cancel, .parts = walk_parts(doc),
                                      .helpers = helpers_of(ctx.services)});
  auto locals = build_locals(matches[0], tree, doc.text, ctx.cancel);
  if (!locals) return support::fail(std::move(locals.error()));
  return semantic_tokens(doc, matches[1], *locals, ctx.state.encoding, ctx.cancel,
                         helpers_of(ctx.services));
}

support::Result<SemanticTokenCache*> cache_of(const RequestContext& ctx) {
  if (ctx.services == nullptr) return support::fail("semantic token cache should exist");
  return &ctx.services->semantic_tokens;
}

}  // namespace

namespace {

// Turns captures into relative tokens, merging the captures of one node.
class TokenBuilder {
 public:
  TokenBuilder(const Document& doc, const LocalsTable& locals, PositionEncoding encoding,
               const TokensQuery& q)
      : doc_(doc), locals_(locals), encoding_(encoding), q_(q) {
    tokens_.reserve(kInitialTokens);
  }

  // Captures are buffered per start byte and taken in pattern order. The
  // cursor does not promise that order for different nodes starting at the
  // same byte (it yields an annotation's whole qualified name before the
  // first identifier in it), and merging relies on it.
  support::Result<> add(TSNode node, uint32_t pattern) {
    uint32_t start_byte = ts_node_start_byte(node);
    if (!pending_.empty() && ts_node_start_byte(pending_.front().node) != start_byte) {
      if (auto r = flush(); !r) return r;
    }
    pending_.push_back({node, pattern});
    return {};
  }

  support::Result<TokenList> finish() && {
    if (auto r = flush(); !r) return support::fail(std::move(r.error()));
    return std::move(tokens_);
  }

  // Where the last token starts (line, character), once finish() has
  // emitted them all.
  std::pair<uint32_t, uint32_t> last_start() const { return {previous_line_, previous_start_}; }

 private:
  struct Pending {
    TSNode node;
    uint32_t pattern;
  };

  support::Result<> flush() {
    auto by_pattern = [](const Pending& a, const Pending& b) { return a.pattern < b.pattern; };
    if (!std::is_sorted(pending_.begin(), pending_.end(), by_pattern))
      std::stable_sort(pending_.begin(), pending_.end(), by_pattern);
    for (const Pending& p : pending_)
      if (auto r = emit(p.node, p.pattern); !r) return r;
    pending_.clear();
    return {};
  }

  support::Result<> emit(TSNode node, uint32_t pattern_index) {
    uint32_t start_byte = ts_node_start_byte(node);
    uint32_t end_byte = ts_node_end_byte(node);
    const TokenPattern& pattern = q_.patterns[pattern_index];
    uint32_t type = pattern.type;
    if (pattern.scoped) {
      if (const LocalDefinition* local =
              locals_.resolve(support::node_text(node, doc_.text), start_byte))
        type = local->local_type;
    }

    // Before the first token there is nothing to merge into: a zero-width
    // node at byte 0 (a missing token in broken code) starts a token instead
    // of failing the request.
    if (!tokens_.empty() && start_byte == previous_start_byte_ &&
        end_byte == previous_end_byte_) {
      // The latest pattern gives the type, every pattern adds its modifiers.
      SemanticToken& last = tokens_.back();
      if (pattern_index > previous_pattern_) last.type = type;
      last.modifiers |= pattern.modifiers;
      previous_pattern_ = std::min(previous_pattern_, pattern_index);
      return {};
    }

    TSPoint start_point = ts_node_start_point(node);
    TSPoint end_point = ts_node_end_point(node);
    // A token cannot cross a line end; measuring a multi-line node by its
    // first line would give a negative length and fail the whole request.
    if (end_point.row != start_point.row) return {};
    auto range = span_to_lsp_range(encoding_, support::node_range(node), doc_.lines);
    if (!range) return support::fail("should encode");
    int64_t delta_line = int64_t{range->start.line} - previous_line_;
    int64_t delta_start = delta_line == 0 ? int64_t{range->start.character} - previous_start_
                                          : int64_t{range->start.character};
    int64_t length = int64_t{range->end.character} - range->start.character;
    if (delta_line < 0 || delta_start < 0 || length < 0) return support::fail("valid delta");
    tokens_.push_back({static_cast<uint32_t>(delta_line), static_cast<uint32_t>(delta_start),
                       static_cast<uint32_t>(length), type, pattern.modifiers});
    previous_line_ = range->start.line;
    previous_start_ = range->start.character;
    previous_start_byte_ = start_byte;
    previous_end_byte_ = end_byte;
    previous_pattern_ = pattern_index;
    return {};
  }

  const Document& doc_;
  const LocalsTable& locals_;
  PositionEncoding encoding_;
  const TokensQuery& q_;
  TokenList tokens_;
  std::vector<Pending> pending_;
  // The last emitted token: its position, its node's bytes and the lowest
  // pattern that contributed to it.
  uint32_t previous_line_ = 0;
  uint32_t previous_start_ = 0;
  uint32_t previous_start_byte_ = 0;
  uint32_t previous_end_byte_ = 0;
  uint32_t previous_pattern_ = 0;
};

}  // namespace

support::Result<TokenList> semantic_tokens(const Document& doc, const support::Tree& tree,
                                           const LocalsTable& locals, PositionEncoding encoding,
                                           std::optional<support::ByteRange> span,
                                           const support::CancelFlag& cancel) {
  if (!span) {
    // The whole file: the query runs only at the nodes where its patterns
    // begin.
    return semantic_tokens(
        doc, support::run_anchored(support::QueryId::SemanticTokens, tree, doc.text, {.cancel = &cancel}),
        locals, encoding, cancel);
  }
  const TokensQuery& q = tokens_query();
  TokenBuilder builder(doc, locals, encoding, q);
  support::QueryRun run(*q.query, tree.root(), doc.text, {.range = span, .cancel = &cancel});
  while (auto capture = run.next_capture()) {
    if (capture->capture_index >= capture->match.captures.size())
      return support::fail("valid capture id");
    if (capture->capture_id() != q.range) continue;
    TSNode node = capture->node();
    if (ts_node_start_byte(node) > span->end || ts_node_end_byte(node) < span->start) continue;
    if (auto r = builder.add(node, capture->match.pattern); !r)
      return support::fail(std::move(r.error()));
  }
  if (cancel.load(std::memory_order_relaxed)) return support::fail("cancelled");
  return std::move(builder).finish();
}

namespace {

struct Capture {
  uint32_t start_byte;
  uint32_t pattern;
  TSNode node;
};

// The tokens of `captures`, in start order, into `builder`.
support::Result<> add_all(TokenBuilder& builder, std::span<const Capture> captures) {
  // The walk that found these nodes has long left them: fetch each node's
  // subtree a few tokens ahead, or nearly every token waits for memory.
  constexpr size_t kPrefetchAhead = 8;
  for (size_t i = 0; i < captures.size(); ++i) {
    if (i + kPrefetchAhead < captures.size()) __builtin_prefetch(captures[i + kPrefetchAhead].node.id);
    if (auto r = builder.add(captures[i].node, captures[i].pattern); !r) return r;
  }
  return {};
}

// Captures below which a file's tokens are built on one thread.
constexpr size_t kCapturesToSplit = 8192;

// The tokens of `captures` (in start order) built in two halves at once,
// shared with `helpers`: they meet between two start bytes, so no token
// merges across them, and the second half's first token, measured from the
// file's start, is then measured from the first half's last one.
support::Result<TokenList> build_in_halves(const Document& doc, const LocalsTable& locals,
                                           PositionEncoding encoding, const TokensQuery& q,
                                           std::span<const Capture> captures,
                                           const support::Helpers* helpers) {
  size_t half = captures.size() / 2;
  while (half < captures.size() && captures[half].start_byte == captures[half - 1].start_byte) ++half;
  TokenBuilder first(doc, locals, encoding, q), second(doc, locals, encoding, q);
  support::Result<> first_added, second_added;
  support::share_tasks(
      2,
      [&](size_t which) {
        if (which == 0)
          first_added = add_all(first, captures.first(half));
        else
          second_added = add_all(second, captures.subspan(half));
      },
      helpers);
  if (!first_added) return support::fail(std::move(first_added.error()));
  if (!second_added) return support::fail(std::move(second_added.error()));
  support::Result<TokenList> second_tokens = std::move(second).finish();
  auto tokens = std::move(first).finish();
  if (!tokens) return tokens;
  auto [line, start] = first.last_start();
  if (!second_tokens) return second_tokens;
  if (!second_tokens->empty() && !tokens->empty()) {
    // Measured from line 0, character 0, the deltas are the position itself.
    SemanticToken& joint = second_tokens->front();
    uint32_t joint_line = joint.delta_line, joint_start = joint.delta_start;
    if (joint_line < line || (joint_line == line && joint_start < start))
      return support::fail("valid delta");
    joint.delta_line = joint_line - line;
    joint.delta_start = joint.delta_line == 0 ? joint_start - start : joint_start;
  }
  tokens->insert(tokens->end(), second_tokens->begin(), second_tokens->end());
  return tokens;
}

}  // namespace

support::Result<TokenList> semantic_tokens(const Document& doc, const support::MatchList& matches,
                                           const LocalsTable& locals, PositionEncoding encoding,
                                           const support::CancelFlag& cancel,
                                           const support::Helpers* helpers) {
  const TokensQuery& q = tokens_query();
  // The captures are put in start order (the builder orders those of one
  // byte itself).
  std::vector<Capture> captures;
  captures.reserve(matches.size());
  for (size_t i = 0; i < matches.size(); ++i) {
    const support::Match m = matches.match(i);
    for (const TSQueryCapture& c : m.captures)
      if (c.index == q.range) captures.push_back({ts_node_start_byte(c.node), m.pattern, c.node});
  }
  auto by_start = [](const Capture& a, const Capture& b) { return a.start_byte < b.start_byte; };
  // Matches come out where they complete, which for nearly every token is
  // its own node: the list is usually in order already.
  if (!std::is_sorted(captures.begin(), captures.end(), by_start))
    std::stable_sort(captures.begin(), captures.end(), by_start);
  if (walk_parts(doc) > 1 && captures.size() >= kCapturesToSplit) {
    auto tokens = build_in_halves(doc, locals, encoding, q, captures, helpers);
    if (cancel.load(std::memory_order_relaxed)) return support::fail("cancelled");
    return tokens;
  }
  TokenBuilder builder(doc, locals, encoding, q);
  if (auto r = add_all(builder, captures); !r) return support::fail(std::move(r.error()));
  if (cancel.load(std::memory_order_relaxed)) return support::fail("cancelled");
  return std::move(builder).finish();
}

support::Result<RawJson> handle_semantic_tokens_full(const RequestContext& ctx) {
  auto cache = cache_of(ctx);
  if (!cache) return support::fail(std::move(cache.error()));
  auto tokens = document_tokens(ctx, std::nullopt);
  if (!tokens) return support::fail(std::move(tokens.error()));
  return full_answer(**cache, std::move(*tokens));
}

support::Result<RawJson> handle_semantic_tokens_delta(const RequestContext& ctx) {
  auto cache = cache_of(ctx);
  if (!cache) return support::fail(std::move(cache.error()));
  auto previous_id = ctx.params.find("previousResultId");
  if (previous_id == ctx.params.end() || !previous_id->is_string())
    return support::fail("missing field `previousResultId`");
  auto tokens = document_tokens(ctx, std::nullopt);
  if (!tokens) return support::fail(std::move(tokens.error()));

  SharedTokens previous = (*cache)->recall(previous_id->get<std::string>());
  if (previous != nullptr) {
    auto edit = token_delta(*previous, *tokens);
    // A delta that cannot be expressed falls back to the full answer below.
    if (edit) {
      JsonText out(*edit ? (*edit)->data.size() * 4 + 256 : 256);
      out.begin_object().key("edits").begin_array();
      if (*edit) {
        out.begin_object().key("data").begin_array();
        for (uint32_t v : (*edit)->data) out.number(v);
        out.end_array();
        out.key("deleteCount").number((*edit)->delete_count);
        out.key("start").number((*edit)->start);
        out.end_object();
      }
      out.end_array();
      out.key("resultId").string((*cache)->remember(std::move(*tokens)));
      return std::move(out.end_object()).take();
    }
  }
  return full_answer(**cache, std::move(*tokens));
}

support::Result<RawJson> handle_semantic_tokens_range(const RequestContext& ctx) {
  auto range = read_range_params(ctx.params);
  if (!range) return support::fail(std::move(range.error()));
  auto span = lsp_range_to_span(ctx.state.encoding, *range, ctx.document->lines);
  // A reversed range would leave the cursor unrestricted.
  if (!span || span->start_offset > span->end_offset) return support::fail("valid range");
  auto tokens = document_tokens(ctx, support::ByteRange{span->start_offset, span->end_offset});
  if (!tokens) return support::fail(std::move(tokens.error()));
  JsonText out = text_for(*tokens);
  out.begin_object().key("data");
  write_tokens(out, *tokens);
  return std::move(out.end_object()).take();
}

}  // namespace vorel::lsp
