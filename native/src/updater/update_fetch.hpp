#pragma once
// The updater's HTTP: https only (plain http is accepted for the loopback address,
// which only tests serve), no redirect to anything else, a time limit, a size cap.
#include "core/error.hpp"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace korvel::updater {

struct FetchLimits {
  long connect_timeout_s = 15;
  long total_timeout_s = 30; // the whole answer of a check
  long stall_timeout_s = 30; // a download with no progress for this long fails
  uint64_t max_bytes = 512ull << 20;
};

// A failed request. Its text never holds the address.
class FetchError : public Error {
public:
  using Error::Error;
};

// True for https URLs and for http://127.0.0.1[:port]/ URLs.
bool fetch_allowed(std::string_view url);

struct Fetched {
  long status = 0;
  std::string body;
};

// GETs a small answer (at most 1 MiB) within the total time limit.
Fetched fetch_small(const std::string& url, const FetchLimits& limits);

// GETs `url` streaming its body to `on_chunk`; `on_length` gets the announced length
// (0 when unknown) once the head arrived. A non-2xx answer, more than max_bytes, a
// stall or a broken connection throws FetchError.
void fetch_stream(const std::string& url, const FetchLimits& limits, const std::function<void(uint64_t)>& on_length,
                  const std::function<void(std::string_view)>& on_chunk);

} // namespace korvel::updater
