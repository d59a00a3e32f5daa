/*
 * Puts a JSON control surface on a FakeSyncServer by installing two callbacks: a gate that decides
 * each socket upgrade and an HTTP handler for paths under /__control/. GET requests go to read(),
 * which reports what the server has seen, and POST requests go to change(), which makes it act.
 * Both callbacks share one Upgrades record, so a refusal ordered over HTTP takes effect at the
 * next upgrade. An empty result from read() or change() means an unknown name and becomes a 404.
 */
#include "fake_sync_control.hpp"

#include "core/base64.hpp"
#include "core/json.hpp"

#include <boost/json.hpp>
#include <boost/url.hpp>

#include <map>
#include <mutex>

namespace korvel::tools {
namespace bj = boost::json;
using korvel::testing::FakeSyncServer;
using korvel::testing::HttpRequest;
using korvel::testing::HttpResponse;

namespace {

// State shared by the gate and the control requests; once the callbacks are installed, its fields
// are used under the mutex. A status of 0 means that the upgrade is accepted.
struct Upgrades {
  std::mutex mutex;
  int refuse_all = 0;
  int refuse_status = 0;
  int refuse_times = 0;
  std::map<std::string, int> revoked; // a refused token stays refused, like an expired one
  bj::array seen;                     // {token, status}
};

HttpResponse json_answer(const bj::value& body, int status = 200) {
  return {status, {{"content-type", "application/json"}}, bj::serialize(body)};
}
HttpResponse bad_request(const std::string& why) { return json_answer(bj::object{{"error", why}}, 400); }

// A missing key and a value that is not a string both give an empty string, so the callers' checks
// for an empty path cover both.
std::string text_of(const bj::object& o, const char* key) {
  const bj::value* v = o.if_contains(key);
  return v && v->is_string() ? std::string(v->get_string()) : std::string();
}

// Expects a path with an optional query and gives the first token parameter decoded:
// "/ws?token=a%2Fb" yields "a/b". A target that does not parse and one without a token both give
// an empty string, which the gate treats as a token like any other.
std::string token_of(const std::string& target) {
  auto url = boost::urls::parse_origin_form(target);
  if (!url) return {};
  for (auto param : url->params())
    if (param.key == "token") return param.value;
  return {};
}

std::optional<HttpResponse> read(FakeSyncServer& server, Upgrades& upgrades, const std::string& what) {
  if (what == "frames") {
    bj::array frames;
    for (auto& f : server.text_frames()) frames.emplace_back(f);
    return json_answer(frames);
  }
  if (what == "files") {
    bj::object files;
    for (const auto& [path, f] : server.cloud_files())
      files[path] = bj::object{{"content_hash", FakeSyncServer::hash_of(f.content)}, {"size", f.content.size()}};
    return json_answer(files);
  }
  if (what == "uploads") {
    bj::array out;
    for (const auto& u : server.raw_uploads())
      out.push_back(bj::object{{"path", u.path},
                               {"size", u.size},
                               {"new_hash", u.new_hash},
                               {"expected_hash", u.expected_hash ? bj::value(*u.expected_hash) : bj::value(nullptr)}});
    return json_answer(out);
  }
  if (what == "upgrades") {
    // The answer is built before the guard is released, so the list cannot grow while it is being
    // serialized.
    std::lock_guard l(upgrades.mutex);
    return json_answer(upgrades.seen);
  }
  if (what == "connections")
    return json_answer(bj::object{{"accepted", server.connections_accepted()}, {"live", server.live_connections()}});
  return std::nullopt;
}

// Arguments are checked before the server is touched, so a 400 answer means that nothing was
// changed. Commands that pass share the ok answer at the end.
std::optional<HttpResponse> change(FakeSyncServer& server, Upgrades& upgrades, const std::string& what,
                                   const bj::object& args) {
  const std::string path = text_of(args, "path");
  // The default applies only when the key is absent; a source that is present but not a string
  // becomes empty.
  const std::string source = args.contains("source") ? text_of(args, "source") : "agent";
  if (what == "patch") {
    if (path.empty()) return bad_request("path is required");
    // When both forms of content are given, the Base64 one wins. Without either, an empty text is
    // pushed.
    if (args.contains("content_base64")) {
      auto bytes = base64::decode(text_of(args, "content_base64"));
      if (!bytes) return bad_request("content_base64 is not Base64");
      server.push_patch(path, std::move(*bytes), true, source);
    } else {
      server.push_patch(path, text_of(args, "content"), false, source);
    }
  } else if (what == "delete") {
    if (path.empty()) return bad_request("path is required");
    server.push_delete(path, source);
  } else if (what == "delay") {
    const bj::value* ms = args.if_contains("ms");
    if (path.empty() || !ms || !ms->is_int64()) return bad_request("path and ms are required");
    server.set_answer_delay(path, std::chrono::milliseconds(ms->as_int64()));
  } else if (what == "stall") {
    if (path.empty()) return bad_request("path is required");
    server.stall_downloads(path);
  } else if (what == "release") {
    server.release_stalled_downloads();
  } else if (what == "resync") {
    server.push(R"({"type":"resync"})");
  } else if (what == "refuse") {
    const bj::value* status = args.if_contains("status");
    const bj::value* times = args.if_contains("times");
    if (!status || !status->is_int64()) return bad_request("status is required");
    // Status and count change under one lock, so the gate cannot pair a new count with an old
    // status.
    std::lock_guard l(upgrades.mutex);
    upgrades.refuse_status = static_cast<int>(status->as_int64());
    // Without an integer count, one upgrade is refused. A new order replaces what was left of the
    // previous one, while tokens already revoked stay so.
    upgrades.refuse_times = times && times->is_int64() ? static_cast<int>(times->as_int64()) : 1;
  } else {
    return std::nullopt;
  }
  return json_answer(bj::object{{"ok", true}});
}

} // namespace

void install_sync_control(FakeSyncServer& server, int refuse_all) {
  // Both callbacks hold this pointer, so the record outlives this function for as long as either
  // is installed.
  auto upgrades = std::make_shared<Upgrades>();
  upgrades->refuse_all = refuse_all;
  server.set_upgrade_gate([upgrades](int, const HttpRequest& r) {
    std::lock_guard l(upgrades->mutex);
    const std::string token = token_of(r.target);
    int status = upgrades->refuse_all;
    // A revoked token is refused without using up the count. After {status: 401, times: 1}, token
    // a gets 401 and is revoked, a second try with a gets 401 again, and token b is accepted.
    if (auto it = upgrades->revoked.find(token); !status && it != upgrades->revoked.end()) status = it->second;
    if (!status && upgrades->refuse_times > 0) {
      --upgrades->refuse_times;
      status = upgrades->refuse_status;
      upgrades->revoked[token] = status;
    }
    // Accepted upgrades are recorded too, with status 0, so the list shows every attempt that
    // reached the gate in order.
    upgrades->seen.push_back(bj::object{{"token", token}, {"status", status}});
    return status;
  });
  server.set_http_handler([&server, upgrades](const HttpRequest& r) -> HttpResponse {
    static const std::string prefix = "/__control/";
    if (!r.target.starts_with(prefix)) return {404, {}, "not found"};
    const std::string what = r.target.substr(prefix.size());
    std::optional<HttpResponse> answer;
    if (r.method == "GET") {
      answer = read(server, *upgrades, what);
    } else if (r.method == "POST") {
      boost::system::error_code ec;
      // An empty body counts as an empty object, so commands without arguments, such as release,
      // can be posted without one.
      bj::value args = r.body.empty() ? bj::value(bj::object{}) : bj::parse(r.body, ec);
      if (ec || !args.is_object()) return bad_request("the body must be a JSON object");
      answer = change(server, *upgrades, what, args.as_object());
    }
    // Methods other than GET and POST leave the answer empty and end here as well.
    return answer ? *answer : HttpResponse{404, {}, "not found"};
  });
}

} // namespace korvel::tools
