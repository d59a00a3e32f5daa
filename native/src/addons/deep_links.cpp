/*
 * Picks the app's own links out of command-line arguments, refuses those the page must not route
 * and passes the rest on. links_in matches the scheme, then asks refusal for a reason to drop the
 * link. Links from the first launch are stored for current to answer; later ones go through
 * deliver, which emits them or parks them until page_listens. One mutex guards both lists and the
 * listener count, so a batch is either parked or emitted, and order holds.
 */
#include "addons/deep_links.hpp"

#include "core/ascii.hpp"
#include "core/log.hpp"

#include <boost/json.hpp>

#include <algorithm>

namespace korvel::addons {
namespace bj = boost::json;

namespace {

bool has_scheme(std::string_view url, std::string_view scheme) {
  // The size test comes first so that the index is in range; the colon must follow at once, so a
  // longer scheme with the same beginning does not match.
  if (url.size() <= scheme.size() || url[scheme.size()] != ':') return false;
  return iequals_ascii(url.substr(0, scheme.size()), scheme);
}

bool is_control(unsigned char c) { return c < 0x20 || c == 0x7f; }

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Percent-decoding as the page's form decoding does it ("+" is a space); a "%" not
// followed by two hex digits stays as it is.
std::string decoded(std::string_view s, bool plus_is_space) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    // "%2F" gives 2 * 16 + 15 = 47, a slash. Decoding is a single pass: "%252F" becomes "%2F" and
    // stays so.
    if (s[i] == '%' && i + 2 < s.size() && hex_value(s[i + 1]) >= 0 && hex_value(s[i + 2]) >= 0) {
      out += static_cast<char>(hex_value(s[i + 1]) * 16 + hex_value(s[i + 2]));
      i += 2;
    } else {
      out += plus_is_space && s[i] == '+' ? ' ' : s[i];
    }
  }
  return out;
}

bool has_control(std::string_view s) {
  return std::any_of(s.begin(), s.end(), [](char c) { return is_control(static_cast<unsigned char>(c)); });
}

bool is_page_word(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
  });
}

// The first value of `key` in a form-encoded query, decoded.
std::optional<std::string> query_value(std::string_view query, std::string_view key) {
  while (!query.empty()) {
    size_t amp = query.find('&');
    std::string_view pair = query.substr(0, amp);
    size_t eq = pair.find('=');
    // The key is decoded before comparing, so "p%61th=/x" also counts as "path". A key without "="
    // yields an empty string, which differs from nullopt for a key that is not there.
    if (decoded(pair.substr(0, eq), true) == key)
      return eq == std::string_view::npos ? std::string() : decoded(pair.substr(eq + 1), true);
    if (amp == std::string_view::npos) break;
    query.remove_prefix(amp + 1);
  }
  return std::nullopt;
}

// The first non-empty segment of the host-and-path part, lower-cased.
std::string head_of(std::string_view host_and_path) {
  while (!host_and_path.empty() && host_and_path.front() == '/') host_and_path.remove_prefix(1);
  return ascii_lower(host_and_path.substr(0, host_and_path.find('/')));
}

std::optional<std::string> open_path_refusal(std::string_view query) {
  auto path = query_value(query, "path");
  if (!path) return "an open link without a path";
  if (path->empty() || path->front() != '/') return "an open link whose path is not an in-app path";
  // The value is already decoded, so "path=%2F%2Fhost" arrives as "//host" and is refused here. A
  // lone "/" passes.
  if (path->size() > 1 && ((*path)[1] == '/' || (*path)[1] == '\\'))
    return "an open link whose path leads to another host";
  if (path->find('\\') != std::string::npos) return "an open link whose path holds a backslash";
  return std::nullopt;
}

bj::value payload_of(const std::vector<std::string>& urls) {
  bj::array out;
  for (const auto& u : urls) out.emplace_back(u);
  return out;
}

} // namespace

std::vector<std::string> DeepLinks::links_in(const std::vector<std::string>& args,
                                             const std::vector<std::string>& schemes) {
  std::vector<std::string> out;
  for (const auto& a : args) {
    if (std::none_of(schemes.begin(), schemes.end(), [&](const std::string& s) { return has_scheme(a, s); })) continue;
    // The scheme was matched first, so ordinary arguments are skipped silently and just the app's
    // own links can cause a warning.
    if (auto why = refusal(a)) {
      // The link itself is not logged: it may carry a one-time sign-in code.
      log::get("korvel::desktop")->warn("[deep-link] refused a link: {}", *why);
      continue;
    }
    out.push_back(a);
  }
  return out;
}

std::optional<std::string> DeepLinks::refusal(std::string_view url) {
  if (has_control(url)) return "control characters";
  size_t start = url.find("://");
  if (start == std::string_view::npos) return "not of the form scheme://";
  std::string_view rest = url.substr(start + 3);
  size_t qpos = rest.find_first_of("?#");
  std::string_view host_and_path = rest.substr(0, qpos);
  std::string_view query;
  // The query counts only when "?" comes before any "#"; a "?" inside a fragment is not one. The
  // fragment is then cut off the query.
  if (qpos != std::string_view::npos && rest[qpos] == '?') {
    query = rest.substr(qpos + 1);
    query = query.substr(0, query.find('#'));
  }
  // The whole link is decoded, query and fragment included, so "%0a" is caught anywhere. "+" is
  // left alone, as a space would not be a control character anyway.
  if (has_control(decoded(url, false))) return "encoded control characters";
  std::string_view host = host_and_path.substr(0, host_and_path.find('/'));
  // Letters, digits, "-" and "_" leave no room for the dot, "@" or ":" of a site name, credentials
  // or a port. An empty host passes this test.
  if (!is_page_word(host)) return "a host that is not one of the app's pages";
  const std::string path_text = ascii_lower(host_and_path);
  if (path_text.find("%2f") != std::string::npos || path_text.find("%5c") != std::string::npos ||
      path_text.find('\\') != std::string::npos)
    return "an encoded slash or a backslash in its path";
  if (head_of(host_and_path) == "open") return open_path_refusal(query);
  return std::nullopt;
}

void DeepLinks::set_current(std::vector<std::string> urls) {
  std::lock_guard lock(mutex_);
  current_ = std::move(urls);
}

bj::value DeepLinks::current() const {
  std::lock_guard lock(mutex_);
  if (current_.empty()) return nullptr;
  return payload_of(current_);
}

void DeepLinks::deliver(App& app, std::vector<std::string> urls) {
  if (urls.empty()) return;
  // Only the count is logged: a link may carry a one-time sign-in code.
  log::get("korvel::desktop")->info("[deep-link] {} link(s) from another launch", urls.size());
  // The check and the emit or push share one lock, so page_listens cannot run between them and
  // leave a batch stranded. The mutex is not recursive: nothing emit calls on this thread may come
  // back into this object.
  std::lock_guard lock(mutex_);
  if (listeners_ == 0) {
    // The batch stays one entry, so it later goes out as one event.
    waiting_.push_back(std::move(urls));
    return;
  }
  app.emit(kNewUrlEvent, payload_of(urls)); // under the lock: keeps the order with page_listens
}

void DeepLinks::page_listens(App& app) {
  std::lock_guard lock(mutex_);
  ++listeners_;
  for (const auto& urls : waiting_) app.emit(kNewUrlEvent, payload_of(urls));
  waiting_.clear();
}

void DeepLinks::page_unlistens() {
  std::lock_guard lock(mutex_);
  // Stops at zero, for an unlisten may follow page_reset. At -1 the next listen would only reach
  // 0, and deliver would go on parking links.
  if (listeners_ > 0) --listeners_;
}

void DeepLinks::page_reset() {
  std::lock_guard lock(mutex_);
  // waiting_ is kept, so links parked before the reload still reach the new page when it listens.
  listeners_ = 0;
}

size_t DeepLinks::queued() const {
  std::lock_guard lock(mutex_);
  // Counts batches, not links: launches with three links and one link make 2.
  return waiting_.size();
}

} // namespace korvel::addons
