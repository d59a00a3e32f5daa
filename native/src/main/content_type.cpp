/*
 * Picks a content type from a file's leading bytes and, when they match no signature, from its
 * extension. Paths ending in ".svg" go straight to the extension. The build can ask for a known
 * type and get nullopt, while a response falls back to HTML. The results are views of string
 * literals, so they stay valid after the path and the bytes are gone.
 */
#include "main/content_type.hpp"

#include "core/ascii.hpp"

#include <algorithm>
#include <utility>

namespace korvel::main {
namespace {

// The size test comes first: substr throws when its offset lies past the end, so short input has
// to fail here.
bool starts(std::string_view b, std::string_view sig, size_t at = 0) {
  return b.size() >= at + sig.size() && b.substr(at, sig.size()) == sig;
}

using namespace std::string_view_literals;

// ISO base media files: "ftyp" at offset 4, then the major brand.
std::optional<std::string_view> sniff_iso_media(std::string_view b) {
  // Twelve bytes cover the box size (0-3), "ftyp" (4-7) and the brand (8-11) read next.
  if (!starts(b, "ftyp", 4) || b.size() < 12) return std::nullopt;
  auto brand = b.substr(8, 4);
  if (brand == "avif" || brand == "avis") return "image/avif"sv;
  if (brand == "heic" || brand == "heix" || brand == "mif1") return "image/heif"sv;
  if (brand == "qt  ") return "video/quicktime"sv;
  if (brand == "M4A " || brand == "M4B ") return "audio/mp4"sv;
  if (brand == "M4V " || brand == "M4VH" || brand == "M4VP") return "video/x-m4v"sv;
  if (brand.substr(0, 3) == "3gp") return "video/3gpp"sv;
  return "video/mp4"sv; // isom, iso2..6, mp41, mp42, avc1, dash, ...
}

} // namespace

std::optional<std::string_view> sniff_content_type(std::string_view b) {
  if (starts(b, "\x89PNG\r\n\x1a\n"sv)) return "image/png"sv;
  if (starts(b, "\xFF\xD8\xFF"sv)) return "image/jpeg"sv;
  if (starts(b, "GIF87a") || starts(b, "GIF89a")) return "image/gif"sv;
  // RIFF is a shared container: bytes 4-7 hold a length, and the form name at offset 8 tells the
  // formats apart.
  if (starts(b, "RIFF") && starts(b, "WEBP", 8)) return "image/webp"sv;
  if (starts(b, "RIFF") && starts(b, "WAVE", 8)) return "audio/x-wav"sv;
  if (starts(b, "RIFF") && starts(b, "AVI ", 8)) return "video/x-msvideo"sv;
  if (starts(b, "\x00\x00\x01\x00"sv) && b.size() > 6) return "image/vnd.microsoft.icon"sv;
  // "BM" alone could begin ordinary text, so the four reserved bytes at offset 6 must be zero too.
  if (starts(b, "BM") && b.size() > 14 && starts(b, "\x00\x00\x00\x00"sv, 6)) return "image/bmp"sv;
  if (starts(b, "wOF2")) return "font/woff2"sv;
  if (starts(b, "wOFF")) return "font/woff"sv;
  if (starts(b, "\x00\x01\x00\x00\x00"sv)) return "font/ttf"sv;
  if (starts(b, "OTTO")) return "font/otf"sv;
  if (auto iso = sniff_iso_media(b)) return iso;
  if (starts(b, "\x1A\x45\xDF\xA3"sv)) return "video/webm"sv;
  if (starts(b, "OggS")) return "audio/ogg"sv;
  if (starts(b, "fLaC")) return "audio/x-flac"sv;
  if (starts(b, "ID3")) return "audio/mpeg"sv;
  // The sv suffix keeps the leading zero byte; as a plain C string this signature would be empty
  // and match everything.
  if (starts(b, "\0asm"sv)) return "application/wasm"sv;
  if (starts(b, "%PDF-")) return "application/pdf"sv;
  return std::nullopt;
}

std::optional<std::string_view> extension_content_type(std::string_view path) {
  static constexpr std::pair<std::string_view, std::string_view> table[] = {
      {"css", "text/css"},
      {"less", "text/css"},
      {"sass", "text/css"},
      {"styl", "text/css"},
      {"csv", "text/csv"},
      {"html", "text/html"},
      {"ico", "image/vnd.microsoft.icon"},
      {"js", "text/javascript"},
      {"mjs", "text/javascript"},
      {"json", "application/json"},
      {"jsonld", "application/ld+json"},
      {"mp4", "video/mp4"},
      {"rtf", "application/rtf"},
      {"svg", "image/svg+xml"},
      {"txt", "text/plain"},
      {"bin", "application/octet-stream"},
  };
  // Only the last segment counts: "/a.b/file" gives "file", which has no dot and so no type,
  // instead of an extension "b/file".
  auto name = path.substr(path.rfind('/') == std::string_view::npos ? 0 : path.rfind('/') + 1);
  auto dot = name.rfind('.');
  if (dot == std::string_view::npos) return std::nullopt;
  const std::string ext = ascii_lower(name.substr(dot + 1));
  for (const auto& [e, type] : table) {
    if (e == ext) return type;
  }
  return std::nullopt;
}

namespace {
bool ends_with_svg(std::string_view path) {
  if (path.size() < 4) return false;
  return iequals_ascii(path.substr(path.size() - 4), ".svg");
}
} // namespace

std::optional<std::string_view> known_content_type(std::string_view path, std::string_view bytes) {
  if (!ends_with_svg(path)) {
    if (auto sniffed = sniff_content_type(bytes)) return sniffed;
  }
  return extension_content_type(path);
}

std::string_view content_type_for(std::string_view path, std::string_view bytes) {
  return known_content_type(path, bytes).value_or("text/html");
}

} // namespace korvel::main
