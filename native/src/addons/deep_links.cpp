#include "addons/deep_links.hpp"

#include "core/ascii.hpp"
#include "core/log.hpp"

#include <boost/json.hpp>

#include <algorithm>

namespace korvel::addons {
namespace bj = boost::json;

namespace {

bool has_scheme(std::string_view url, std::string_view scheme) {
  if (url.size() <= scheme.size() || url[scheme.size()] != ':') return false;
  return iequals_ascii(url.substr(0, scheme.size()), scheme);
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
    for (const auto& s : schemes) {
      if (has_scheme(a, s)) {
        out.push_back(a);
        break;
      }
    }
  }
  return out;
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
  std::lock_guard lock(mutex_);
  if (listeners_ == 0) {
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
  if (listeners_ > 0) --listeners_;
}

void DeepLinks::page_reset() {
  std::lock_guard lock(mutex_);
  listeners_ = 0;
}

size_t DeepLinks::queued() const {
  std::lock_guard lock(mutex_);
  return waiting_.size();
}

} // namespace korvel::addons
