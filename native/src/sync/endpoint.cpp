/*
 * Turns the WebSocket address of a sync session into an HTTP base plus credentials, builds
 * download addresses from those, and reads the server's HTTP replies. parse_ws_url fills a
 * SyncEndpoint, and file_ref_address later joins its base, token and storage backend with a path
 * named by the server. raw_refusal and parse_put_resp interpret reply bodies, while status_text
 * and redact_token prepare text for people to read. The functions share no state beyond the
 * endpoint passed in; malformed addresses and put replies throw korvel::Error, whereas raw_refusal
 * answers nullopt for a body it cannot use.
 */
#include "sync/endpoint.hpp"

#include "core/ascii.hpp"
#include "core/error.hpp"
#include "core/json.hpp"
#include "core/percent_encode.hpp"

#include <boost/json.hpp>
#include <boost/url.hpp>

#include <fmt/format.h>

namespace korvel::sync {
namespace bu = boost::urls;
namespace bj = boost::json;

namespace {

// Scheme, host and port of an absolute http(s) address, for same-origin checks.
std::string origin_of(const bu::url_view& u) {
  const std::string scheme = ascii_lower(u.scheme());
  const std::string port = u.has_port() ? std::string(u.port()) : (scheme == "https" ? "443" : "80");
  return scheme + "://" + ascii_lower(u.encoded_host()) + ":" + port;
}

} // namespace

SyncEndpoint parse_ws_url(std::string_view text) {
  auto parsed = bu::parse_uri(text);
  if (!parsed) throw Error(fmt::format("bad ws url: {}", parsed.error().message()));
  const bu::url_view& u = *parsed;
  const std::string scheme = ascii_lower(u.scheme());
  std::string http_scheme;
  if (scheme == "ws") http_scheme = "http";
  else if (scheme == "wss") http_scheme = "https";
  else throw Error(fmt::format("unexpected ws scheme {}", scheme));
  if (!u.has_authority() || u.encoded_host().empty()) throw Error("ws url has no host");

  std::string_view path = u.encoded_path();
  // The last "/sync/" marks the cut, so a prefix that itself contains "/sync/" survives up to the
  // final one. Without a match the prefix is empty and the base is just the origin.
  auto cut = path.rfind("/sync/");
  std::string prefix = cut == std::string_view::npos ? std::string() : std::string(path.substr(0, cut));

  const std::string default_port = scheme == "ws" ? "80" : "443";
  SyncEndpoint ep;
  ep.http_base = http_scheme + "://" + std::string(u.encoded_host());
  if (u.has_port() && !u.port().empty() && u.port() != default_port) ep.http_base += ":" + std::string(u.port());
  ep.http_base += prefix;

  // Form-encoded query: '+' is a space; the last occurrence of a key wins.
  for (auto param : u.encoded_params()) {
    // The option makes decode turn '+' into a space. A key without '=' counts as an empty value.
    std::string key = param.key.decode(bu::encoding_opts(true));
    std::string value = param.has_value ? param.value.decode(bu::encoding_opts(true)) : std::string();
    if (key == "token") ep.token = std::move(value);
    else if (key == "storage_backend") ep.storage_backend = std::move(value);
  }
  // Checked after the loop because a later empty token replaces an earlier one: token=a&token= is
  // refused.
  if (ep.token.empty()) throw Error("ws url has no token");
  return ep;
}

// A 409 is a conflict whatever its body says. For every other status only a body shaped like
// {"detail":{"code":"write_blocked"}} names a refusal; invalid JSON or another shape gives
// nullopt, leaving the caller to judge by the status.
std::optional<std::string> raw_refusal(std::uint16_t status, std::string_view body) {
  if (status == 409) return "conflict";
  boost::system::error_code ec;
  bj::value v = bj::parse(body, ec);
  if (ec || !v.is_object()) return std::nullopt;
  const bj::value* detail = v.get_object().if_contains("detail");
  if (!detail || !detail->is_object()) return std::nullopt;
  const bj::value* code = detail->get_object().if_contains("code");
  if (code && code->is_string() && code->get_string() == "write_blocked") return "write_blocked";
  return std::nullopt;
}

// Occurrences of `key` as a member name of the top-level object of valid JSON text.
// Boost.JSON keeps only the last of repeated keys, so repeats are counted here.
static int count_top_level_key(std::string_view body, std::string_view key) {
  const std::string quoted = "\"" + std::string(key) + "\"";
  int depth = 0, count = 0;
  bool in_string = false;
  for (size_t i = 0; i < body.size(); ++i) {
    const char c = body[i];
    if (in_string) {
      if (c == '\\') ++i;
      else if (c == '"') in_string = false;
      continue;
    }
    if (c == '"') {
      // Depth 1 is inside the outermost object, so the same name in a nested object is not
      // counted. The colon check below tells a member name from a string value with the same text.
      if (depth == 1 && body.compare(i, quoted.size(), quoted) == 0) {
        size_t j = i + quoted.size();
        while (j < body.size() && std::isspace(static_cast<unsigned char>(body[j]))) ++j;
        if (j < body.size() && body[j] == ':') ++count;
      }
      in_string = true;
    } else if (c == '{' || c == '[') {
      ++depth;
    } else if (c == '}' || c == ']') {
      --depth;
    }
  }
  return count;
}

// The parse comes first because the duplicate count relies on valid JSON. A repeated new_hash is
// refused even when both values agree, and before the type of the value is looked at.
std::string parse_put_resp(std::string_view body) {
  boost::system::error_code ec;
  bj::value v = bj::parse(body, ec);
  if (ec) throw Error(ec.message());
  if (!v.is_object()) throw Error("invalid type: expected an object with field `new_hash`");
  const bj::value* hash = v.get_object().if_contains("new_hash");
  if (!hash) throw Error("missing field `new_hash`");
  if (count_top_level_key(body, "new_hash") > 1) throw Error("duplicate field `new_hash`");
  if (!hash->is_string()) throw Error("invalid type for field `new_hash`: expected a string");
  return std::string(hash->get_string());
}

std::string status_text(long status) {
  const char* phrase = nullptr;
  switch (status) {
    case 100: phrase = "Continue"; break;
    case 101: phrase = "Switching Protocols"; break;
    case 200: phrase = "OK"; break;
    case 201: phrase = "Created"; break;
    case 202: phrase = "Accepted"; break;
    case 204: phrase = "No Content"; break;
    case 206: phrase = "Partial Content"; break;
    case 301: phrase = "Moved Permanently"; break;
    case 302: phrase = "Found"; break;
    case 303: phrase = "See Other"; break;
    case 304: phrase = "Not Modified"; break;
    case 307: phrase = "Temporary Redirect"; break;
    case 308: phrase = "Permanent Redirect"; break;
    case 400: phrase = "Bad Request"; break;
    case 401: phrase = "Unauthorized"; break;
    case 403: phrase = "Forbidden"; break;
    case 404: phrase = "Not Found"; break;
    case 405: phrase = "Method Not Allowed"; break;
    case 408: phrase = "Request Timeout"; break;
    case 409: phrase = "Conflict"; break;
    case 410: phrase = "Gone"; break;
    case 411: phrase = "Length Required"; break;
    case 412: phrase = "Precondition Failed"; break;
    case 413: phrase = "Payload Too Large"; break;
    case 415: phrase = "Unsupported Media Type"; break;
    case 422: phrase = "Unprocessable Entity"; break;
    case 429: phrase = "Too Many Requests"; break;
    case 500: phrase = "Internal Server Error"; break;
    case 501: phrase = "Not Implemented"; break;
    case 502: phrase = "Bad Gateway"; break;
    case 503: phrase = "Service Unavailable"; break;
    case 504: phrase = "Gateway Timeout"; break;
    case 507: phrase = "Insufficient Storage"; break;
    default: break;
  }
  // 404 gives "404 Not Found"; a code outside the table, such as 418, gives "418 <unknown status
  // code>".
  return fmt::format("{} {}", status, phrase ? phrase : "<unknown status code>");
}

std::string file_ref_address(const SyncEndpoint& ep, std::string_view ref_url) {
  if (ref_url.empty() || ref_url[0] != '/' || (ref_url.size() > 1 && (ref_url[1] == '/' || ref_url[1] == '\\')))
    throw Error("file reference url must be a path on the sync server");
  // A '#' would push the token appended below into the fragment, which is not sent to the server.
  // Spaces and control characters are refused rather than encoded.
  for (unsigned char c : ref_url)
    if (c <= 0x20 || c == 0x7F || c == '\\' || c == '#' || c == '@')
      throw Error("file reference url must be a path on the sync server");
  std::string address = ep.http_base + std::string(ref_url);
  // The reference may already carry a query, in which case the token joins it with '&'.
  address += ref_url.find('?') == std::string_view::npos ? '?' : '&';
  address += "token=" + percent_encode(ep.token);
  if (ep.storage_backend) address += "&storage_backend=" + percent_encode(*ep.storage_backend);

  auto base = bu::parse_absolute_uri(ep.http_base);
  auto full = bu::parse_absolute_uri(address);
  // Compares origins on the finished address as parsed, so the token is returned only in an
  // address with the endpoint's own scheme, host and port.
  if (!base || !full || origin_of(*base) != origin_of(*full))
    throw Error("file reference url must be a path on the sync server");
  return address;
}

// Matches the key anywhere, including at the end of a longer name: access_token=abc&x=1 becomes
// access_token=[redacted]&x=1.
std::string redact_token(std::string text) {
  for (const char* key : {"token=", "storage_backend="}) {
    size_t pos = 0;
    const size_t klen = std::string_view(key).size();
    while ((pos = text.find(key, pos)) != std::string::npos) {
      size_t start = pos + klen;
      // A value ends at '&', whitespace or a quote, so an address quoted inside a message keeps
      // the text around it.
      size_t end = text.find_first_of("& \t\r\n\"'", start);
      if (end == std::string::npos) end = text.size();
      text.replace(start, end - start, "[redacted]");
      // 10 is the length of "[redacted]"; the search resumes after it, since resuming at the key
      // would find the same match forever.
      pos = start + 10;
    }
  }
  return text;
}

} // namespace korvel::sync
