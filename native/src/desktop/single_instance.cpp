/*
 * Settles which process is the running instance with a file lock, and uses a Unix socket beside it
 * to pass later launches on. claim() comes first: it either takes the lock and starts listening,
 * or connects to the holder and sends one line of JSON that is answered with "ok". serve() then
 * starts the thread that accepts such connections one after another. stop() ends that thread, and
 * release() also gives up socket and lock. Setup failures land in error_ and leave the process
 * running as Primary.
 */
#include "desktop/single_instance.hpp"

#include "core/json.hpp"
#include "core/log.hpp"

#include <boost/json.hpp>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace korvel::desktop {
namespace bj = boost::json;

namespace {

// Bounds what a peer can make read_line() store. It is tested only after a chunk without a line
// feed, so an accepted line may exceed it by less than one 4096-byte buffer.
constexpr size_t kMaxHandover = 256 * 1024;

auto logger() { return log::get("korvel::desktop"); }

// The path must leave room for its terminating zero, hence `>=` in the test and one byte more in
// the copy. False means the path does not fit.
bool fill_addr(sockaddr_un& addr, const std::string& path) {
  std::memset(&addr, 0, sizeof addr);
  addr.sun_family = AF_UNIX;
  if (path.size() >= sizeof addr.sun_path) return false;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  return true;
}

// The kernel supplies these credentials, so the peer cannot choose them. If they cannot be read,
// the peer counts as a stranger.
bool peer_is_us(int fd) {
  ucred cred{};
  socklen_t len = sizeof cred;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return false;
  return cred.uid == getuid();
}

// The limit applies to each send or receive call, not to a whole exchange. 2000 ms becomes 2 s and
// 0 µs. An expired limit makes the call fail, which read_line() and write_all() report as false.
void set_timeouts(int fd, int ms) {
  timeval tv{ms / 1000, (ms % 1000) * 1000};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

bool write_all(int fd, std::string_view data) {
  while (!data.empty()) {
    // MSG_NOSIGNAL turns writing to a closed connection into an error; otherwise SIGPIPE could end
    // the process. send() may take only part of the data, so the loop goes on with the rest.
    ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// Reads up to the first line feed; false on error, time-out or an over-long line.
bool read_line(int fd, std::string& line) {
  char buf[4096];
  for (;;) {
    ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n < 0 && errno == EINTR) continue;
    // Zero means the peer closed before finishing its line, which counts as a failure.
    if (n <= 0) return false;
    line.append(buf, static_cast<size_t>(n));
    if (auto nl = line.find('\n'); nl != std::string::npos) {
      // Anything received after the line feed is discarded: each side sends one line per
      // connection.
      line.resize(nl);
      return true;
    }
    if (line.size() > kMaxHandover) return false;
  }
}

} // namespace

std::string default_instance_dir() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  // A relative value is ignored like an unset one; the user id in the fallback gives each user a
  // separate folder.
  if (runtime && *runtime == '/') return std::string(runtime) + "/korvel";
  return "/tmp/korvel-" + std::to_string(getuid());
}

SingleInstance::SingleInstance(std::string dir) : dir_(std::move(dir)) {}

SingleInstance::~SingleInstance() { release(); }

// The order matters. The thread is joined before its descriptor is closed, and the lock goes last:
// were it freed earlier, a new instance could bind its socket and have it unlinked here. The lock
// file stays, since deleting it would let two processes lock different files under one name.
void SingleInstance::release() {
  stop();
  if (listen_fd_ >= 0) {
    ::close(listen_fd_);
    ::unlink(socket_path().c_str());
    listen_fd_ = -1;
  }
  if (lock_fd_ >= 0) ::close(lock_fd_);
  lock_fd_ = -1;
}

// The flag is set before shutdown() wakes the blocked accept, so the loop sees it. Must not be
// called from `on_launch`, which runs on the thread joined here. `stopping_` is never cleared, so
// a stopped object accepts no launches afterwards.
void SingleInstance::stop() {
  stopping_ = true;
  if (listen_fd_ >= 0) ::shutdown(listen_fd_, SHUT_RDWR);
  if (thread_.joinable()) thread_.join();
}

bool SingleInstance::prepare_dir() {
  if (::mkdir(dir_.c_str(), 0700) != 0 && errno != EEXIST) {
    error_ = "cannot create " + dir_ + ": " + std::strerror(errno);
    return false;
  }
  struct stat st {};
  // lstat() does not follow links, so a symbolic link under this name is refused even if it leads
  // to a directory.
  if (::lstat(dir_.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    error_ = dir_ + " is not a directory";
    return false;
  }
  if (st.st_uid != getuid()) {
    error_ = dir_ + " belongs to another user";
    return false;
  }
  // Runs after the owner check. A folder with mode 0755 is tightened to 0700, and only a failing
  // chmod() is an error.
  if ((st.st_mode & 077) != 0 && ::chmod(dir_.c_str(), 0700) != 0) {
    error_ = dir_ + " is open to other users";
    return false;
  }
  return true;
}

SingleInstance::Claim SingleInstance::claim(const Handover& handover) {
  if (!prepare_dir()) return Claim::Primary; // run alone rather than not at all
  const std::string lock_path = dir_ + "/instance.lock";
  lock_fd_ = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (lock_fd_ < 0) {
    error_ = "cannot open " + lock_path + ": " + std::strerror(errno);
    return Claim::Primary;
  }
  // LOCK_NB returns at once instead of waiting for the holder to exit. The kernel drops the lock
  // when its holder ends, so a crash does not block the next launch.
  if (::flock(lock_fd_, LOCK_EX | LOCK_NB) != 0) {
    ::close(lock_fd_);
    lock_fd_ = -1;
    return hand_over(handover);
  }
  // We hold the lock: any socket file left is from an instance that is gone.
  const std::string path = socket_path();
  ::unlink(path.c_str());
  sockaddr_un addr;
  listen_fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listen_fd_ < 0 || !fill_addr(addr, path) ||
      ::bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listen_fd_, 8) != 0) {
    error_ = "cannot listen on " + path + ": " + std::strerror(errno);
    if (listen_fd_ >= 0) ::close(listen_fd_);
    // The lock is kept even without a socket: serve() then does nothing, and later launches cannot
    // connect and get Failed.
    listen_fd_ = -1;
  }
  return Claim::Primary;
}

SingleInstance::Claim SingleInstance::hand_over(const Handover& handover) {
  sockaddr_un addr;
  if (!fill_addr(addr, socket_path())) {
    error_ = "socket path too long";
    return Claim::Failed;
  }
  // The running instance may be starting up and not listen yet: try for ~3 s.
  int fd = -1;
  for (int attempt = 0; attempt < 60; ++attempt) {
    // Each attempt takes a new socket, because the state of one whose connect() failed is not
    // dependable.
    fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) break;
    if (fd >= 0) ::close(fd);
    fd = -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  if (fd < 0) {
    error_ = "the running instance does not answer";
    return Claim::Failed;
  }
  // Checked before anything is sent, so another user's process never sees the arguments.
  if (!peer_is_us(fd)) {
    ::close(fd);
    error_ = "the instance socket belongs to another user";
    return Claim::Failed;
  }
  set_timeouts(fd, 5000);
  bj::object msg;
  bj::array args;
  // Arguments and folder names can hold arbitrary bytes on Unix, while JSON text must be valid
  // UTF-8.
  for (const auto& a : handover.args) args.emplace_back(json::sanitize_utf8(a));
  msg["args"] = std::move(args);
  msg["cwd"] = json::sanitize_utf8(handover.cwd);
  std::string reply;
  bool ok = write_all(fd, json::to_text(msg) + "\n") && read_line(fd, reply) && reply == "ok";
  ::close(fd);
  if (!ok) {
    error_ = "the running instance did not take the launch";
    return Claim::Failed;
  }
  return Claim::HandedOver;
}

void SingleInstance::serve(std::function<void(Handover)> on_launch) {
  if (listen_fd_ < 0 || thread_.joinable()) return;
  // Stored before the thread starts, so the thread can read it without a lock.
  on_launch_ = std::move(on_launch);
  thread_ = std::thread([this] { accept_loop(); });
}

void SingleInstance::accept_loop() {
  while (!stopping_) {
    int fd = ::accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      return; // shut down
    }
    // Connections are handled in turn, so a slow peer or a long callback keeps the next ones
    // waiting in the listen queue.
    serve_one(fd);
    ::close(fd);
  }
}

void SingleInstance::serve_one(int fd) {
  if (!peer_is_us(fd)) {
    logger()->warn("[desktop] refused a launch hand-over from another user");
    return;
  }
  set_timeouts(fd, 2000);
  std::string line;
  if (!read_line(fd, line)) return;
  boost::system::error_code ec;
  bj::value v = bj::parse(line, ec);
  // Returning without a reply closes the connection, which the other launch reports as Failed.
  // Inside a valid object, members of the wrong type are merely skipped.
  if (ec || !v.is_object()) return;
  Handover h;
  const auto& o = v.get_object();
  if (auto* a = o.if_contains("args"); a && a->is_array())
    for (const auto& e : a->get_array())
      if (e.is_string()) h.args.emplace_back(e.get_string());
  if (auto* c = o.if_contains("cwd"); c && c->is_string()) h.cwd = std::string(c->get_string());
  // Answered before the callback runs, so the other process need not wait for the launch to be
  // acted on.
  write_all(fd, "ok\n");
  logger()->info("[desktop] another launch handed over to this instance");
  if (on_launch_) on_launch_(std::move(h));
}

} // namespace korvel::desktop
