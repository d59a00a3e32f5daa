// Crash reporting end to end: a child program crashes for real, leaves a report in
// the crash folder, and a later start of korvel-headless sends it to a loopback
// endpoint (a tiny HTTP server in the test) and deletes it once accepted.
#include "crash/report_file.hpp"
#include "crash/report_text.hpp"
#include "crash/settings.hpp"
#include "support/headless_process.hpp"
#include "support/temp_dir.hpp"
#include "support/time_scale.hpp"

#include <gtest/gtest.h>
#include <boost/json.hpp>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <signal.h>
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

using namespace korvel::test;
namespace crash = korvel::crash;
namespace fs = std::filesystem;
namespace bj = boost::json;
using namespace std::chrono_literals;

namespace {

const char* kKey = "0123456789abcdef0123456789abcdef";

#if defined(__SANITIZE_ADDRESS__)
// The report is written first; then the sanitizer's own handler, which was there
// before ours, takes the signal over and aborts.
constexpr int kSegvExit = 128 + SIGABRT;
#else
constexpr int kSegvExit = 128 + SIGSEGV;
#endif

// Answers every request on 127.0.0.1 with a fixed status and records it.
class TinyHttpServer {
public:
  struct Request {
    std::string head; // request line and headers
    std::string body;
  };

  explicit TinyHttpServer(int status = 200) : status_(status) {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) || listen(fd_, 16)) throw std::runtime_error("bind");
    socklen_t len = sizeof a;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    thread_ = std::thread([this] { serve(); });
  }
  ~TinyHttpServer() {
    stop_ = true;
    thread_.join();
    close(fd_);
  }
  int port() const { return port_; }
  std::string dsn() const { return "http://" + std::string(kKey) + "@127.0.0.1:" + std::to_string(port_) + "/42"; }

  Request wait_request() {
    std::unique_lock l(mutex_);
    if (!cv_.wait_for(l, korvel::test::scaled(20s), [&] { return !requests_.empty(); }))
      throw std::runtime_error("no request arrived");
    return requests_.front();
  }
  size_t count() {
    std::lock_guard l(mutex_);
    return requests_.size();
  }

private:
  void serve() {
    while (!stop_) {
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, 50) <= 0) continue;
      int c = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (c < 0) continue;
      handle(c);
      close(c);
    }
  }
  void handle(int c) {
    std::string data;
    char buf[8192];
    size_t head_end = std::string::npos;
    size_t need = 0;
    for (;;) {
      pollfd p{c, POLLIN, 0};
      if (poll(&p, 1, 5000) <= 0) return;
      ssize_t n = read(c, buf, sizeof buf);
      if (n <= 0) return;
      data.append(buf, static_cast<size_t>(n));
      if (head_end == std::string::npos && (head_end = data.find("\r\n\r\n")) != std::string::npos) {
        std::string head = data.substr(0, head_end);
        std::string lower = head;
        for (auto& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        auto cl = lower.find("content-length:");
        need = cl == std::string::npos ? 0 : std::stoul(head.substr(cl + 15));
      }
      if (head_end != std::string::npos && data.size() >= head_end + 4 + need) break;
    }
    std::string reply = "HTTP/1.1 " + std::to_string(status_) + " X\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    (void)!write(c, reply.data(), reply.size());
    std::lock_guard l(mutex_);
    requests_.push_back({data.substr(0, head_end), data.substr(head_end + 4, need)});
    cv_.notify_all();
  }

  int status_;
  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable cv_;
  std::vector<Request> requests_;
};

std::vector<fs::path> reports_in(const fs::path& dir) {
  std::vector<fs::path> out;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec))
    if (e.path().extension() == ".crash") out.push_back(e.path());
  return out;
}

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void wait_until_no_reports(const fs::path& dir) {
  auto deadline = std::chrono::steady_clock::now() + 20s;
  while (!reports_in(dir).empty()) {
    if (std::chrono::steady_clock::now() > deadline) throw std::runtime_error("report was not deleted");
    std::this_thread::sleep_for(10ms);
  }
}

struct CrashCase {
  const char* mode;
  int exit_status;
  const char* type;
  const char* mechanism;
};

struct CrashReports : ::testing::TestWithParam<CrashCase> {
  TempDir tmp;
  HeadlessProcess::Env env = HeadlessProcess::isolated_env(tmp);
  fs::path crashes = fs::path(env["XDG_DATA_HOME"]) / "Korvel" / "crashes";

  // Runs the probe in `mode` and answers the text of the one report it left.
  std::string crash_once(const CrashCase& c) {
    HeadlessProcess probe(env, {c.mode}, "startup_probe");
    EXPECT_EQ(probe.finish(), c.exit_status) << probe.stderr_text();
    auto files = reports_in(crashes);
    EXPECT_EQ(files.size(), 1u) << probe.stderr_text();
    return files.empty() ? "" : slurp(files.front());
  }
};

TEST_P(CrashReports, CrashLeavesAReportThatALaterStartSendsWithoutTokens) {
  const CrashCase c = GetParam();
  std::string report = crash_once(c);
  EXPECT_NE(report.find("release: korvel@1.0.2"), std::string::npos) << report;
  EXPECT_NE(report.find(std::string("type: ") + c.type), std::string::npos) << report;
  EXPECT_EQ(report.find("SECRET"), std::string::npos) << report;

  TinyHttpServer server;
  env["KORVEL_CRASH_DSN"] = server.dsn();
  HeadlessProcess later(env);
  auto req = server.wait_request();
  wait_until_no_reports(crashes);
  EXPECT_EQ(later.finish(), 0);

  EXPECT_EQ(req.head.rfind("POST /api/42/crash-reports/ HTTP/1.1", 0), 0u) << req.head;
  EXPECT_NE(req.head.find(std::string("X-Crash-Report-Key: ") + kKey), std::string::npos) << req.head;
  EXPECT_EQ(req.body.find("SECRET"), std::string::npos) << req.body;
  bj::object body = bj::parse(req.body).as_object();
  EXPECT_EQ(body.at("release"), "korvel@1.0.2");
  EXPECT_EQ(body.at("environment"), "production");
  EXPECT_EQ(body.at("level"), "fatal");
  EXPECT_EQ(body.at("sample_rates").at("error").as_double(), 1.0);
  EXPECT_EQ(body.at("sample_rates").at("traces").as_double(), 0.1);
  const auto& ex = body.at("exception").as_object();
  EXPECT_EQ(ex.at("type"), c.type);
  EXPECT_EQ(ex.at("mechanism"), c.mechanism);
  EXPECT_FALSE(ex.at("frames").as_array().empty());
  EXPECT_EQ(body.at("contexts").at("os").at("name"), "Linux");
  // The trace names the program's own functions, local ones included.
  bool named = false;
  for (const auto& f : ex.at("frames").as_array()) {
    const auto& module = f.at("module").as_string();
    if (std::string_view(module).ends_with("/startup_probe") && f.at("function").is_string()) named = true;
  }
  EXPECT_TRUE(named) << req.body;
  EXPECT_EQ(server.count(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Kinds, CrashReports,
                         ::testing::Values(CrashCase{"segv", kSegvExit, "SIGSEGV", "signal"},
                                           CrashCase{"uncaught", 128 + SIGABRT, "std::runtime_error", "terminate"},
                                           CrashCase{"thread-uncaught", 128 + SIGABRT, "std::logic_error", "terminate"},
                                           CrashCase{"fatal", 101, "panic", "panic"}),
                         [](const auto& info) {
                           std::string n = info.param.mode;
                           for (auto& ch : n)
                             if (ch == '-') ch = '_';
                           return n;
                         });

struct SendOutcome {
  int status;
  bool kept;
};

class SendOutcomes : public ::testing::TestWithParam<SendOutcome> {};

TEST_P(SendOutcomes, OnlyAcceptedOrRefusedReportsAreDeleted) {
  TempDir tmp;
  auto env = HeadlessProcess::isolated_env(tmp);
  fs::path crashes = fs::path(env["XDG_DATA_HOME"]) / "Korvel" / "crashes";
  {
    HeadlessProcess probe(env, {"segv"}, "startup_probe");
    probe.finish();
  }
  ASSERT_EQ(reports_in(crashes).size(), 1u);
  TinyHttpServer server(GetParam().status);
  env["KORVEL_CRASH_DSN"] = server.dsn();
  HeadlessProcess send(env, {"send"}, "startup_probe");
  EXPECT_EQ(send.finish(), 0);
  EXPECT_EQ(server.count(), 1u);
  EXPECT_EQ(reports_in(crashes).size(), GetParam().kept ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Statuses, SendOutcomes,
                         ::testing::Values(SendOutcome{200, false}, SendOutcome{202, false}, SendOutcome{400, false},
                                           SendOutcome{429, true}, SendOutcome{503, true}));

TEST(CrashSettings, OnlyALoopbackEndpointMayReplaceTheBuiltInOne) {
  TempDir tmp;
  auto env = HeadlessProcess::isolated_env(tmp);
  env["KORVEL_CRASH_DSN"] = std::string("https://") + kKey + "@crash.example.com/42";
  HeadlessProcess p(env);
  p.wait_stderr("ignoring KORVEL_CRASH_DSN");
  EXPECT_EQ(p.finish(), 0);
}

TEST(CrashSettings, DsnParsing) {
  struct Case {
    const char* dsn;
    const char* url; // nullptr: refused
  };
  const Case cases[] = {
      {"https://0123abcd@ingest.example.com/42", "https://ingest.example.com/api/42/crash-reports/"},
      {"http://k:secret@127.0.0.1:8080/7/", "http://127.0.0.1:8080/api/7/crash-reports/"},
      {"", nullptr},
      {"ftp://k@host/1", nullptr},
      {"https://host/1", nullptr},
      {"https://k@host", nullptr},
      {"https://k@host/", nullptr},
      {"https://@host/1", nullptr},
      {"https://k@host/1/2", nullptr},
  };
  for (const auto& c : cases) {
    auto ep = crash::parse_dsn(c.dsn);
    if (!c.url) {
      EXPECT_FALSE(ep) << c.dsn;
      continue;
    }
    ASSERT_TRUE(ep) << c.dsn;
    EXPECT_EQ(ep->url, c.url);
  }
  EXPECT_EQ(crash::parse_dsn("http://k:secret@127.0.0.1:8080/7")->public_key, "k");
}

TEST(CrashRedaction, TokensAndAuthorizationValuesNeverSurvive) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"wss://h/sync/1?token=abc.def&x=1", "wss://h/sync/1?token=[redacted]&x=1"},
      {"raw?path=a&token=t0k#frag", "raw?path=a&token=[redacted]#frag"},
      {"?access_token=zz then", "?access_token=[redacted] then"},
      {"TOKEN=Q", "TOKEN=[redacted]"},
      {"token=", "token="},
      {"Authorization: Token abc123\nnext", "Authorization: [redacted]\nnext"},
      {"{\"Authorization\":\"Bearer x y\",\"a\":1}", "{\"Authorization\":\"[redacted]\",\"a\":1}"},
      {"authorization=Basic Zm9v", "authorization=[redacted]"},
      {"no authorization here", "no authorization here"},
      {"plain text", "plain text"},
  };
  for (const auto& c : cases) EXPECT_EQ(crash::redact(c.in), c.out) << c.in;
}

TEST(CrashReportBody, FramesAreParsedAndDemangled) {
  std::string text =
      "korvel crash report\nevent_id: 00ff\nrelease: korvel@1.0.2\nenvironment: production\n"
      "sample_rate: 1\ntraces_sample_rate: 0.1\nos_name: Linux\npid: 12\ntimestamp: 1700000000\n"
      "thread: 13\nlevel: fatal\nmechanism: signal\ntype: SIGSEGV\nvalue: SIGSEGV at address 0x10\nframes:\n"
      "/opt/k/bin/korvel(_ZN6korvel4main5fatalESt17basic_string_viewIcSt11char_traitsIcEE+0x1a) [0x55d0]\n"
      "/lib/libc.so.6(+0x271ca) [0x7f00]\n"
      "[0x1234]\n";
  auto body = crash::report_to_json(text);
  ASSERT_TRUE(body);
  auto v = bj::parse(*body).as_object();
  EXPECT_EQ(v.at("event_id"), "00ff");
  EXPECT_EQ(v.at("timestamp").as_int64(), 1700000000);
  const auto& frames = v.at("exception").at("frames").as_array();
  ASSERT_EQ(frames.size(), 3u);
  EXPECT_EQ(frames[0].at("module"), "/opt/k/bin/korvel");
  EXPECT_EQ(frames[0].at("function"), "korvel::main::fatal(std::basic_string_view<char, std::char_traits<char> >)");
  EXPECT_EQ(frames[0].at("offset"), "0x1a");
  EXPECT_EQ(frames[0].at("address"), "0x55d0");
  EXPECT_TRUE(frames[1].at("function").is_null());
  EXPECT_EQ(frames[1].at("offset"), "0x271ca");
  EXPECT_EQ(frames[2].at("address"), "0x1234");
  EXPECT_FALSE(crash::report_to_json("something else\nevent_id: 1\n"));
}

} // namespace
