#include "lsp/json_writer.h"

#include <vector>

namespace vorel::lsp {

namespace {

using nlohmann::json;
using Serializer = nlohmann::detail::serializer<json>;

// A key that needs no escaping is copied as it is; only the rare others pay
// for a temporary string value.
bool plain_key(const std::string& key) {
  for (char c : key) {
    auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u >= 0x80 || c == '"' || c == '\\') return false;
  }
  return true;
}

// One open array or object: where its next element is.
struct Frame {
  const json* container;
  json::array_t::const_iterator next_element;
  json::object_t::const_iterator next_member;
  bool first = true;
};

}  // namespace

void append_json(std::string& out, const json& value) {
  // The library's serializer writes scalars (numbers, strings with their
  // escapes and replacement) straight into `out`; nesting is ours.
  Serializer scalars(nlohmann::detail::output_adapter<char, std::string>(out), ' ',
                     json::error_handler_t::replace);
  std::vector<Frame> open;
  auto write_key = [&](const std::string& key) {
    if (plain_key(key)) {
      out += '"';
      out += key;
      out += '"';
    } else {
      scalars.dump(json(key), false, false, 0);
    }
    out += ':';
  };
  // Writes a scalar whole, or the opening of a container (pushed as a frame).
  auto begin = [&](const json& v) {
    if (v.is_array()) {
      out += '[';
      const auto& array = v.get_ref<const json::array_t&>();
      open.push_back(Frame{&v, array.begin(), {}});
    } else if (v.is_object()) {
      out += '{';
      const auto& object = v.get_ref<const json::object_t&>();
      open.push_back(Frame{&v, {}, object.begin()});
    } else {
      scalars.dump(v, false, false, 0);
    }
  };
  begin(value);
  while (!open.empty()) {
    Frame& top = open.back();
    const json* child = nullptr;
    if (top.container->is_array()) {
      const auto& array = top.container->get_ref<const json::array_t&>();
      if (top.next_element == array.end()) {
        out += ']';
        open.pop_back();
        continue;
      }
      if (!top.first) out += ',';
      child = &*top.next_element++;
    } else {
      const auto& object = top.container->get_ref<const json::object_t&>();
      if (top.next_member == object.end()) {
        out += '}';
        open.pop_back();
        continue;
      }
      if (!top.first) out += ',';
      write_key(top.next_member->first);
      child = &top.next_member->second;
      ++top.next_member;
    }
    top.first = false;
    begin(*child);  // may push, so `top` is not used after this
  }
}

std::string write_json(const json& value) {
  std::string out;
  append_json(out, value);
  return out;
}

}  // namespace vorel::lsp
