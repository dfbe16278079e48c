// JSON-RPC 2.0 envelopes: request ids (integer or string, echoed unchanged),
// requests, notifications and responses, the error codes the server answers
// with, and a debug rendering for error texts. Pure values; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include <nlohmann/json.hpp>

#include "support/result.h"

namespace vorel::lsp {

/// An id compares by kind and value: 1 and "1" are different requests.
using RequestId = std::variant<int64_t, std::string>;

struct Request {
  RequestId id;
  std::string method;
  nlohmann::json params;  // null when absent
};

struct Notification {
  std::string method;
  nlohmann::json params;  // null when absent
};

struct ResponseError {
  int code = 0;
  std::string message;
};

/// A result already written as JSON text (one valid JSON value), for answers
/// too large to build as a tree of values first. The writer splices it into
/// the frame as it is.
struct RawJson {
  std::string text;
};

struct Response {
  /// Null when the request's id could not be read (parse errors).
  std::optional<RequestId> id;
  nlohmann::json result;  // ignored when `error` or `raw_result` is set
  std::optional<ResponseError> error;
  /// Set instead of `result` by handlers that write their answer as text.
  std::optional<RawJson> raw_result;
};

using Message = std::variant<Request, Notification, Response>;

namespace error_code {
inline constexpr int kParseError = -32700;
inline constexpr int kInvalidRequest = -32600;
inline constexpr int kMethodNotFound = -32601;
inline constexpr int kServerNotInitialized = -32002;
inline constexpr int kRequestCancelled = -32800;
inline constexpr int kContentModified = -32801;
inline constexpr int kRequestFailed = -32803;
}  // namespace error_code

nlohmann::json id_to_json(const RequestId& id);
/// An integer or a string; anything else (fractions, null, objects) is none.
std::optional<RequestId> id_from_json(const nlohmann::json& value);

/// Classifies a parsed body: an object with a string `method` is a request
/// when it has an `id`, else a notification; one with an `id` and `result`
/// or `error` is a response. Anything else fails (answered as -32600).
support::Result<Message> message_from_json(nlohmann::json body);
/// The JSON-RPC form of a message; pass an rvalue to move its values in. A
/// raw result is parsed back into a value here; the writer does not come
/// this way for it (encode_frame).
nlohmann::json to_json(Message message);

Response make_result(RequestId id, nlohmann::json result);
Response make_result(RequestId id, RawJson result);
Response make_error(std::optional<RequestId> id, int code, std::string message);

/// How much of a message debug_render() shows.
inline constexpr std::size_t kDebugRenderBytes = 512;

/// The one-line JSON form of a message, used inside error texts: its first
/// kDebugRenderBytes bytes, cut at a character and marked with "…" when longer.
std::string debug_render(const Message& message);

}  // namespace vorel::lsp
