/*
 * Answers a request for a web asset from the embedded table. serve_asset turns the request into a
 * key, tries a few fallbacks, decompresses the entry found and, for HTML, fills in fresh nonces
 * and builds the matching security policy. The policy must be built after the body is filled,
 * because it lists the nonces that were put there. serve_app_request does this with the program's
 * own table and policy.
 */
#include "main/asset_server.hpp"

#include "core/embedded.hpp"
#include "core/json.hpp"
#include "core/log.hpp"
#include "main/app_context.hpp"

#include <openssl/rand.h>

#include <stdexcept>

extern "C" const unsigned char korvel_asset_table[];
extern "C" const unsigned char korvel_asset_table_end[];

namespace korvel::main {
namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string percent_decode(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    int hi = 0, lo = 0;
    // Both digits must exist and be valid, otherwise the '%' is kept as it stands: "%41" becomes
    // 'A' (4 * 16 + 1 = 65), while "%4" and "%zz" pass through. Decoding is a single pass, so
    // "%2541" yields "%41".
    if (s[i] == '%' && i + 2 < s.size() && (hi = hex_value(s[i + 1])) >= 0 && (lo = hex_value(s[i + 2])) >= 0) {
      out.push_back(static_cast<char>(hi * 16 + lo));
      i += 2;
    } else {
      out.push_back(s[i]);
    }
  }
  return out;
}

// Replaces every occurrence of `placeholder` by a fresh nonce, collecting them.
void fill_nonces(std::string& body, std::string_view placeholder, const NonceSource& nonce,
                 std::vector<std::string>& used) {
  // Each occurrence gets its own nonce, and the search continues behind it. Placeholders belong in
  // tags: inline script hashes are taken from the unfilled bytes, so filling one inside a script
  // body would break its hash.
  for (size_t at = body.find(placeholder); at != std::string::npos; at = body.find(placeholder, at)) {
    used.push_back(nonce());
    body.replace(at, placeholder.size(), used.back());
    at += used.back().size();
  }
}

void append_sources(std::string& directive, const std::vector<std::string>& nonces) {
  for (const auto& n : nonces) directive += " 'nonce-" + n + "'";
}

} // namespace

std::string random_nonce() {
  unsigned char bytes[16];
  // Failing is preferred to handing out a predictable nonce, which would defeat the policy.
  if (RAND_bytes(bytes, sizeof bytes) != 1) throw std::runtime_error("the system's random generator failed");
  static constexpr char digits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char b : bytes) {
    out.push_back(digits[b >> 4]);
    out.push_back(digits[b & 15]);
  }
  return out;
}

std::string asset_key_for(std::string_view request) {
  if (auto scheme = request.find("://"); scheme != std::string_view::npos) {
    auto path = request.find('/', scheme + 3);
    request = path == std::string_view::npos ? std::string_view() : request.substr(path);
  }
  request = request.substr(0, request.find_first_of("?#"));
  if (!request.empty() && request.back() == '/') request.remove_suffix(1);
  auto path = json::sanitize_utf8(percent_decode(request));
  if (!path.empty() && path.front() == '/') path.erase(0, 1);
  if (path.empty()) path = "index.html";
  return "/" + path;
}

std::string page_policy(std::string_view policy, const std::vector<std::string_view>& script_sources,
                        const std::vector<std::string>& style_nonces, const std::vector<std::string>& script_nonces) {
  std::string out;
  size_t start = 0;
  while (start <= policy.size()) {
    size_t end = policy.find("; ", start);
    auto directive = std::string(policy.substr(start, end == std::string_view::npos ? policy.npos : end - start));
    // The trailing space in the match keeps "script-src-elem" from being taken for script-src. A
    // directive the policy lacks is not added.
    if (directive.starts_with("script-src ")) {
      for (auto s : script_sources) (directive += ' ') += s;
      append_sources(directive, script_nonces);
    } else if (directive.starts_with("style-src ")) {
      append_sources(directive, style_nonces);
    }
    if (!out.empty()) out += "; ";
    out += directive;
    if (end == std::string_view::npos) break;
    start = end + 2;
  }
  return out;
}

AssetResponse serve_asset(const AssetTable& table, std::string_view policy, std::string_view request,
                          const NonceSource& nonce) {
  auto log = log::get("korvel::main");
  const std::string key = asset_key_for(request);
  // Tried in order, for "/studio/1": that key, "/studio/1.html", "/studio/1/index.html", then the
  // entry page. An unknown path thus gets the entry page with status 200, which lets the page's
  // own routing handle it.
  const std::string candidates[] = {key, key + ".html", key + "/index.html", "/index.html"};
  const AssetEntry* entry = nullptr;
  for (size_t i = 0; i < std::size(candidates) && !entry; ++i) {
    entry = table.find(candidates[i]);
    if (!entry && i + 1 < std::size(candidates)) {
      log->debug("[assets] asset not found: {}; trying {}", candidates[i], candidates[i + 1]);
    }
  }
  AssetResponse r;
  if (!entry) {
    log->error("[assets] no asset for {} and no entry page to fall back to", key);
    r.status = 500;
    r.content_type = "text/plain";
    r.body = "asset not found";
    return r;
  }
  auto plain = decompress_entry(*entry);
  if (!plain) {
    log->error("[assets] corrupt embedded asset {}: its data does not decompress", entry->key);
    r.status = 500;
    r.content_type = "text/plain";
    r.body = "corrupt asset";
    return r;
  }
  r.key = std::string(entry->key);
  r.content_type = std::string(entry->content_type);
  r.body = std::move(*plain);
  if (r.content_type == "text/html") {
    std::vector<std::string> style_nonces, script_nonces;
    fill_nonces(r.body, kStyleNoncePlaceholder, nonce, style_nonces);
    fill_nonces(r.body, kScriptNoncePlaceholder, nonce, script_nonces);
    // An extra nonce, not present in the body, is added to the policy even when the page has no
    // script placeholders.
    r.script_nonce = nonce();
    script_nonces.push_back(r.script_nonce);
    // A copy, so adding the page's hashes leaves the table as it was. They are looked up by the
    // key actually served, which may differ from the requested one.
    auto sources = table.global_script_hashes();
    const auto& own = table.page_script_hashes(entry->key);
    sources.insert(sources.end(), own.begin(), own.end());
    r.csp = page_policy(policy, sources, style_nonces, script_nonces);
  }
  return r;
}

const AssetTable& embedded_assets() {
  static const AssetTable table = [] {
    // The table's views point straight into the linked bytes, which last as long as the program,
    // so no owned copy is needed.
    auto parsed = AssetTable::parse(embedded_bytes(korvel_asset_table, korvel_asset_table_end));
    if (!parsed) throw std::runtime_error("the embedded asset table is malformed");
    return std::move(*parsed);
  }();
  return table;
}

AssetResponse serve_app_request(std::string_view request) {
  return serve_asset(embedded_assets(), app_context().config.csp, request);
}

} // namespace korvel::main
