#pragma once
// Addresses of the sync server's HTTP data plane, derived from a session's WebSocket
// URL, and the small helpers both transfer directions share.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korvel::sync {

// The data plane's base address and access token of one session.
struct SyncEndpoint {
  std::string http_base;                      // "https://host[:port][/prefix]", no trailing query
  std::string token;                          // never empty
  std::optional<std::string> storage_backend; // present whenever the URL names the key
};

// Derives the endpoint from a "ws"/"wss" URL; throws korvel::Error with the user-facing
// text ("bad ws url: ...", "unexpected ws scheme ...", "ws url has no host",
// "ws url has no token").
SyncEndpoint parse_ws_url(std::string_view url);

// The server's refusal code in a failed upload's answer: "conflict" for 409,
// "write_blocked" when the JSON body has detail.code == "write_blocked".
std::optional<std::string> raw_refusal(std::uint16_t status, std::string_view body);

// Reads `new_hash` from a successful upload's JSON answer; throws korvel::Error with
// the reader's description ("missing field `new_hash`", "duplicate field `new_hash`", ...).
std::string parse_put_resp(std::string_view body);

// "404 Not Found"; "599 <unknown status code>" for codes without a standard phrase.
std::string status_text(long status);

// The address of an announced file: the base, the reference's own path and query, then
// our token and storage backend, percent-encoded. The reference must be a path
// beginning with "/" that stays on the data plane's origin; anything else is refused
// (throws korvel::Error) so the token never travels to another host.
std::string file_ref_address(const SyncEndpoint& endpoint, std::string_view ref_url);

// Removes the access token from a text that may quote an address (client error texts).
std::string redact_token(std::string text);

} // namespace korvel::sync
