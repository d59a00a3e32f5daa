#pragma once
// Serving the app scheme from the embedded asset table: a pure function of the table,
// the configured security policy and the request path, apart from the fresh random
// nonces of each HTML response. The window backend calls `serve_app_request` from its
// URI-scheme handler and sends back exactly what it answers.
#include "main/asset_table.hpp"

#include <functional>
#include <string>
#include <string_view>

namespace korvel::main {

struct AssetResponse {
  int status = 200;         // 200, or 500 when no entry can be served or an entry is corrupt
  std::string content_type; // of the key actually served
  std::string body;         // decompressed bytes (nonce placeholders filled in for HTML)
  std::string csp;          // Content-Security-Policy header value; empty for non-HTML
  std::string key;          // the table key actually served ("/index.html" for app routes)
  // For HTML pages: a nonce the policy already allows in script-src, for a script the
  // backend itself adds to the page.
  std::string script_nonce;
};

// Placeholders that each served HTML page gets replaced by a fresh nonce.
inline constexpr std::string_view kStyleNoncePlaceholder = "__KORVEL_STYLE_NONCE__";
inline constexpr std::string_view kScriptNoncePlaceholder = "__KORVEL_SCRIPT_NONCE__";

// Source of nonces: fresh, unpredictable, base64-safe text per call.
using NonceSource = std::function<std::string()>;
std::string random_nonce(); // 128 bits from the system's secure generator, hex

// The lookup key for a request: query and fragment dropped, one trailing "/" dropped,
// percent-escapes decoded (invalid UTF-8 becomes U+FFFD), "" meaning "index.html".
// Accepts a bare path ("/studio/1?x=2") or a whole URI ("scheme://host/studio/1").
std::string asset_key_for(std::string_view request);

// `policy` is the configured policy text (nine directives joined by "; ").
AssetResponse serve_asset(const AssetTable& table, std::string_view policy, std::string_view request,
                          const NonceSource& nonce = random_nonce);

// The policy of an HTML page: `policy` with the hash sources (then the nonce sources)
// appended to script-src and the style nonces to style-src.
std::string page_policy(std::string_view policy, const std::vector<std::string_view>& script_sources,
                        const std::vector<std::string>& style_nonces, const std::vector<std::string>& script_nonces);

// The program's own table (embedded at build time) and policy.
const AssetTable& embedded_assets();
AssetResponse serve_app_request(std::string_view request);

} // namespace korvel::main
