#include "lsp/message.h"

#include <limits>

#include "support/text.h"

namespace vorel::lsp {

using nlohmann::json;

json id_to_json(const RequestId& id) {
  if (const auto* n = std::get_if<int64_t>(&id)) return *n;
  return std::get<std::string>(id);
}

std::optional<RequestId> id_from_json(const json& value) {
  if (value.is_number_integer()) {
    if (value.is_number_unsigned() &&
        value.get<uint64_t>() > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
      return std::nullopt;
    return RequestId(value.get<int64_t>());
  }
  if (value.is_string()) return RequestId(value.get<std::string>());
  return std::nullopt;
}

support::Result<Message> message_from_json(json body) {
  if (!body.is_object()) return support::fail("message is not a JSON object");
  auto method = body.find("method");
  auto id = body.find("id");
  json params;
  if (auto p = body.find("params"); p != body.end()) params = std::move(*p);
  if (method != body.end()) {
    if (!method->is_string()) return support::fail("method is not a string");
    if (id == body.end()) return Notification{method->get<std::string>(), std::move(params)};
    auto parsed = id_from_json(*id);
    if (!parsed) return support::fail("request id is neither an integer nor a string");
    return Request{std::move(*parsed), method->get<std::string>(), std::move(params)};
  }
  if (id == body.end()) return support::fail("message is neither request, notification nor response");
  Response response;
  if (!id->is_null()) {
    response.id = id_from_json(*id);
    if (!response.id) return support::fail("response id is neither an integer nor a string");
  }
  if (auto error = body.find("error"); error != body.end()) {
    if (!error->is_object()) return support::fail("response error is not an object");
    ResponseError e;
    if (auto c = error->find("code"); c != error->end() && c->is_number_integer() &&
                                      !c->is_number_unsigned() &&
                                      c->get<int64_t>() >= std::numeric_limits<int>::min() &&
                                      c->get<int64_t>() <= std::numeric_limits<int>::max())
      e.code = static_cast<int>(c->get<int64_t>());
    if (auto m = error->find("message"); m != error->end() && m->is_string())
      e.message = m->get<std::string>();
    response.error = std::move(e);
  } else if (auto result = body.find("result"); result != body.end()) {
    response.result = std::move(*result);
  } else {
    return support::fail("response has neither result nor error");
  }
  return response;
}

json to_json(Message message) {
  // Fields are moved, never copied: copying a value costs one level of
  // recursion per level of nesting, and answers can be deep.
  json out = {{"jsonrpc", "2.0"}};
  if (auto* r = std::get_if<Request>(&message)) {
    out["id"] = id_to_json(r->id);
    out["method"] = std::move(r->method);
    if (!r->params.is_null()) out["params"] = std::move(r->params);
  } else if (auto* n = std::get_if<Notification>(&message)) {
    out["method"] = std::move(n->method);
    if (!n->params.is_null()) out["params"] = std::move(n->params);
  } else {
    auto& resp = std::get<Response>(message);
    out["id"] = resp.id ? id_to_json(*resp.id) : json(nullptr);
    if (resp.error)
      out["error"] = {{"code", resp.error->code}, {"message", std::move(resp.error->message)}};
    else if (resp.raw_result)
      out["result"] = json::parse(resp.raw_result->text, nullptr, false);
    else
      out["result"] = std::move(resp.result);
  }
  return out;
}

Response make_result(RequestId id, json result) {
  return Response{std::move(id), std::move(result), std::nullopt};
}

Response make_result(RequestId id, RawJson result) {
  return Response{std::move(id), nullptr, std::nullopt, std::move(result)};
}

Response make_error(std::optional<RequestId> id, int code, std::string message) {
  return Response{std::move(id), nullptr, ResponseError{code, std::move(message)}};
}

std::string debug_render(const Message& message) {
  std::string out = to_json(message).dump(-1, ' ', false, json::error_handler_t::replace);
  // The message is the client's and may be megabytes long; an error text
  // that quotes it (also in an answer to the client) keeps its beginning.
  if (out.size() > kDebugRenderBytes) {
    out.resize(support::utf8_character_start(out, kDebugRenderBytes));
    out += "…";
  }
  return out;
}

}  // namespace vorel::lsp
