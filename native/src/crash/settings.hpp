#pragma once
// Crash reporting: on a fatal signal, std::terminate (an uncaught exception in any
// thread) or a fatal start-up fault, a report (release, environment, sample rates,
// stack trace, system context) is written to <data dir>/Korvel/crashes (capture.hpp).
// A background thread sends pending reports to the endpoint of the DSN and deletes
// each one the endpoint accepted; reports wait on disk for a later start otherwise
// (sender.hpp).
//
// Transport: HTTP POST of a JSON body (report_file.hpp) to
//   <scheme>://<host>[:<port>]/api/<project>/crash-reports/
// for a DSN "<scheme>://<public key>@<host>[:<port>]/<project>", with the public key
// in the header "X-Crash-Report-Key". Any 2xx answer accepts a report; a 4xx answer
// (other than 408 and 429) rejects it for good, so it is deleted too.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace korvel::crash {

inline constexpr const char* kRelease = "korvel@1.0.2";
// Replaces the build's endpoint; honoured only for an endpoint on 127.0.0.1.
inline constexpr const char* kDsnVar = "KORVEL_CRASH_DSN";
inline constexpr const char* kReportSuffix = ".crash";
inline constexpr size_t kMaxPendingReports = 20;

struct Settings {
  std::string dsn; // empty: reports are written but never sent
  std::string release = kRelease;
  std::string environment;
  double sample_rate = 1.0;        // share of error events that are reported
  double traces_sample_rate = 0.1; // recorded in each report; no traces are taken
  std::string folder;              // where reports wait to be sent
};

// The settings fixed at build time (DSN and environment label are CMake cache
// variables), with the environment override above and the folder under the user's
// data folder.
Settings settings_from_build();

struct Endpoint {
  std::string url;
  std::string public_key;
};
// Parses a DSN; nullopt when it is not of the form above.
std::optional<Endpoint> parse_dsn(std::string_view dsn);

} // namespace korvel::crash
