# Turns every queries/*.scm file into a byte array in generated C++ and an enum
# value named after the file (document_symbols.scm -> QueryId::DocumentSymbols).
list(SORT SOURCES)
set(enums "")
set(arrays "")
set(table "")
foreach(src IN LISTS SOURCES)
  get_filename_component(stem ${src} NAME_WE)
  string(REPLACE "_" ";" words ${stem})
  set(enum_name "")
  foreach(w IN LISTS words)
    string(SUBSTRING ${w} 0 1 first)
    string(TOUPPER ${first} first)
    string(SUBSTRING ${w} 1 -1 rest)
    string(APPEND enum_name "${first}${rest}")
  endforeach()
  file(READ ${src} hex HEX)
  string(LENGTH "${hex}" hex_len)
  math(EXPR size "${hex_len} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${hex}")
  string(APPEND enums "  ${enum_name},\n")
  string(APPEND arrays "const char k_${stem}[] = {${bytes} 0};\n")
  string(APPEND table "    {\"${stem}.scm\", std::string_view(k_${stem}, ${size})},\n")
endforeach()
list(LENGTH SOURCES count)

file(WRITE ${OUT_DIR}/embedded_queries.h.tmp
"// Generated from queries/*.scm at build time. Do not edit.
#pragma once
#include <cstddef>
#include <string_view>

namespace vorel::support {

enum class QueryId : std::size_t {
${enums}};
inline constexpr std::size_t kQueryCount = ${count};

struct EmbeddedQuerySource {
  std::string_view file_name;
  std::string_view text;
};

/// The source text of one embedded query.
const EmbeddedQuerySource& embedded_query_source(QueryId id);

}  // namespace vorel::support
")
file(WRITE ${OUT_DIR}/embedded_queries.cc.tmp
"// Generated from queries/*.scm at build time. Do not edit.
#include \"embedded_queries.h\"

namespace vorel::support {
namespace {
${arrays}
const EmbeddedQuerySource kSources[] = {
${table}};
}  // namespace

const EmbeddedQuerySource& embedded_query_source(QueryId id) {
  return kSources[static_cast<std::size_t>(id)];
}

}  // namespace vorel::support
")
foreach(f embedded_queries.h embedded_queries.cc)
  execute_process(COMMAND ${CMAKE_COMMAND} -E copy_if_different ${OUT_DIR}/${f}.tmp ${OUT_DIR}/${f})
endforeach()
