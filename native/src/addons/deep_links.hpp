#pragma once
// URLs of the app's own scheme that reach the program: those on the command line of
// the launch that started it (the "current" list) and those a later launch hands over
// while it runs. Live URLs wait here until the page listens for them, then go out in
// the order they came.
#include "core/app.hpp"

#include <boost/json/value.hpp>

#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvel::addons {

inline constexpr std::string_view kNewUrlEvent = "deep-link://new-url";

class DeepLinks {
public:
  // The arguments that are URLs of one of `schemes` (matched without regard to
  // case), in order. Anything else on a command line is not a link; a link that
  // `refusal` refuses is dropped with a warning.
  static std::vector<std::string> links_in(const std::vector<std::string>& args,
                                           const std::vector<std::string>& schemes);

  // Why a link of the app's schemes is refused, or nothing when the page may route it:
  // control characters (raw or percent-encoded), a host that is not a plain page word
  // (another site, credentials, a port), an encoded slash or backslash in its path, or
  // an "open" link whose path is not an in-app path ("/..." but not "//...", no "\").
  static std::optional<std::string> refusal(std::string_view url);

  // The launch URLs; get_current answers them (null when there are none).
  void set_current(std::vector<std::string> urls);
  boost::json::value current() const;

  // URLs of a later launch: sent to the page as one "deep-link://new-url" event when
  // it listens, else kept for it.
  void deliver(App& app, std::vector<std::string> urls);

  // The page subscribed to (or dropped) the new-URL event; a new page load forgets
  // every subscription of the old page.
  void page_listens(App& app);
  void page_unlistens();
  void page_reset();

  size_t queued() const;

private:
  mutable std::mutex mutex_;
  std::vector<std::string> current_;
  std::vector<std::vector<std::string>> waiting_;
  int listeners_ = 0;
};

} // namespace korvel::addons
