#pragma once
// Content types of embedded web assets. Shared by the core and the build's asset tool,
// so it depends on nothing but the standard library.
#include <optional>
#include <string>
#include <string_view>

namespace korvel::main {

// The type given by the bytes' own signature (images, fonts, video, audio, wasm);
// nullopt for content without a known signature, such as text.
std::optional<std::string_view> sniff_content_type(std::string_view bytes);

// The type a path's extension gives (the text after the last "." of the last segment,
// case-insensitive); nullopt when the table has no entry for it.
std::optional<std::string_view> extension_content_type(std::string_view path);

// The signature first (except for ".svg" paths), then the extension. nullopt when
// neither gives a type: the build refuses such a file rather than serve it as HTML.
std::optional<std::string_view> known_content_type(std::string_view path, std::string_view bytes);

// What a response carries: the known type, else "text/html".
std::string_view content_type_for(std::string_view path, std::string_view bytes);

} // namespace korvel::main
