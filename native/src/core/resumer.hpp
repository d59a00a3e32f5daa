#pragma once
// A coroutine suspended by hand (asio::async_initiate) and woken by another party.
#include <boost/asio/associated_executor.hpp>
#include <boost/asio/post.hpp>

#include <functional>
#include <memory>
#include <utility>

namespace korvel {

// A copyable callback that resumes `handler` through the handler's own executor, never
// inline in whoever calls it (a releaser or a settler must not run the waiter's code on
// its own stack). Call it once.
template <class Handler>
std::function<void()> resumer(Handler handler) {
  auto shared = std::make_shared<Handler>(std::move(handler));
  return [shared] {
    auto ex = boost::asio::get_associated_executor(*shared);
    boost::asio::post(ex, [shared] { std::move (*shared)(); });
  };
}

} // namespace korvel
