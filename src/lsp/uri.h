// File URIs and platform paths: the path of a document or workspace folder
// from the URI the client sent, and the URI of an indexed file for a
// workspace symbol. Pure functions; safe from any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vorel::lsp {

/// The path a "file://" URI names, percent-decoded: "/C:/src/A.java" becomes
/// "C:\src\A.java", "/home/A.java" stays, and a host ("file://server/share")
/// becomes the network path "\\server\share". None for any other scheme, or
/// when the decoded bytes are not UTF-8 or hold a NUL (no usable path).
std::optional<std::string> uri_to_path(std::string_view uri);

/// The "file://" URI of a path: a drive path gets a third slash, a leading
/// "\\" (network path) is dropped, backslashes become slashes, and bytes
/// outside printable ASCII, space and the URI delimiters are percent-encoded.
std::string path_to_uri(std::string_view path);

}  // namespace vorel::lsp
