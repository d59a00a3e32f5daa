/*
 * Signs data in a base64-wrapped text format, builds gzip-compressed tar packages in memory, and
 * serves scripted HTTP answers on a loopback port. The server has one accepting thread and one
 * worker thread per connection; a worker reads a request up to the blank line, counts the hit,
 * looks up the route and sends a single answer before closing. Routes and hit counts are shared
 * with the test's thread under mutex_. The destructor raises stop_, which the waiting loops poll,
 * and joins the threads before closing the listening socket.
 */
#include "support/update_server.hpp"

#include "core/base64.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <cstring>
#include <stdexcept>

namespace korvel::test {

// The id is eight random bytes, made once per key and embedded in both the public key and the
// signatures, so a reader can match one to the other.
UpdateSigningKey::UpdateSigningKey() {
  EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
  EVP_PKEY* key = nullptr;
  if (!ctx || EVP_PKEY_keygen_init(ctx) != 1 || EVP_PKEY_keygen(ctx, &key) != 1) throw std::runtime_error("keygen");
  EVP_PKEY_CTX_free(ctx);
  key_ = key;
  key_id_.resize(8);
  RAND_bytes(reinterpret_cast<unsigned char*>(key_id_.data()), 8);
}

UpdateSigningKey::~UpdateSigningKey() { EVP_PKEY_free(static_cast<EVP_PKEY*>(key_)); }

namespace {

std::string raw_sign(void* key, const std::string& msg) {
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  unsigned char sig[64];
  size_t len = sizeof sig;
  // The digest argument stays null because Ed25519 does its own hashing and takes the message in
  // one call; a signature is 64 bytes.
  if (EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, static_cast<EVP_PKEY*>(key)) != 1 ||
      EVP_DigestSign(ctx, sig, &len, reinterpret_cast<const unsigned char*>(msg.data()), msg.size()) != 1)
    throw std::runtime_error("sign");
  EVP_MD_CTX_free(ctx);
  return std::string(reinterpret_cast<char*>(sig), len);
}

std::string blake2b(const std::string& data) {
  unsigned char out[64];
  unsigned len = 0;
  EVP_Digest(data.data(), data.size(), out, &len, EVP_blake2b512(), nullptr);
  return std::string(reinterpret_cast<char*>(out), len);
}

} // namespace

std::string UpdateSigningKey::public_key() const {
  unsigned char pk[32];
  size_t len = sizeof pk;
  EVP_PKEY_get_raw_public_key(static_cast<EVP_PKEY*>(key_), pk, &len);
  // The encoded record is 2 + 8 + 32 = 42 bytes: the algorithm mark, the key id and the raw key.
  // The whole two-line text is then encoded once more.
  const std::string line = base64::encode("Ed" + key_id_ + std::string(reinterpret_cast<char*>(pk), 32));
  return base64::encode("untrusted comment: test updates key\n" + line + "\n");
}

std::string UpdateSigningKey::sign(const std::string& data, bool prehashed) const {
  // In prehashed mode the signature covers the 64-byte BLAKE2b digest instead of the data, and the
  // mark "ED" rather than "Ed" tells the verifier which of the two to check.
  const std::string sig = raw_sign(key_, prehashed ? blake2b(data) : data);
  const std::string trusted = "timestamp:1\tfile:package.tar.gz";
  // This second signature covers the first one followed by the trusted comment, so changing the
  // comment or pairing it with another signature breaks verification.
  const std::string global = raw_sign(key_, sig + trusted);
  const std::string text = "untrusted comment: signature from test key\n" +
                           base64::encode(std::string(prehashed ? "ED" : "Ed") + key_id_ + sig) +
                           "\ntrusted comment: " + trusted + "\n" + base64::encode(global) + "\n";
  return base64::encode(text);
}

std::string make_update_package(const std::vector<TarEntry>& entries) {
  std::string tar;
  for (const auto& e : entries) {
    char h[512] = {0};
    std::strncpy(h, e.name.c_str(), 100);
    std::snprintf(h + 100, 8, "%07o", e.mode);
    std::snprintf(h + 108, 8, "%07o", 0u);
    std::snprintf(h + 116, 8, "%07o", 0u);
    // Only regular files carry content blocks. A size on a folder or link would make a reader skip
    // over the next header.
    std::snprintf(h + 124, 12, "%011llo", static_cast<unsigned long long>(e.type == '0' ? e.content.size() : 0));
    std::snprintf(h + 136, 12, "%011o", 0u);
    h[156] = e.type;
    std::strncpy(h + 157, e.link.c_str(), 100);
    // The literal is split because "\000" would be read as one octal escape. Joined, the pieces
    // give "ustar", a NUL and the version "00", eight bytes in all.
    std::memcpy(h + 257,
                "ustar\0"
                "00",
                8);
    // The header checksum is defined with its own field counted as eight spaces, so the field is
    // filled before summing and overwritten afterwards. Six digits and a NUL take seven bytes,
    // which leaves the last space in place.
    std::memset(h + 148, ' ', 8);
    unsigned sum = 0;
    for (unsigned char c : h) sum += c;
    std::snprintf(h + 148, 8, "%06o", sum);
    tar.append(h, 512);
    if (e.type == '0') {
      tar += e.content;
      // Content is padded to a 512-byte boundary: 5 bytes get 507 zeros, and 512 bytes get none
      // thanks to the outer modulo.
      tar.append((512 - e.content.size() % 512) % 512, '\0');
    }
  }
  // Two zero blocks mark the end of a tar archive.
  tar.append(1024, '\0');
  z_stream z{};
  // Adding 16 to the window bits makes zlib write a gzip header and trailer instead of its own.
  deflateInit2(&z, 6, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  // The buffer is sized from deflateBound so that one deflate call with Z_FINISH can write the
  // complete stream; it is cut to the real length afterwards.
  std::string out(deflateBound(&z, tar.size()) + 64, '\0');
  z.next_in = reinterpret_cast<Bytef*>(tar.data());
  z.avail_in = static_cast<uInt>(tar.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// The port is left at 0, so the kernel picks a free one and getsockname reads it back. The thread
// starts last, once the socket it accepts on is listening.
UpdateServer::UpdateServer() {
  fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd_, 16) != 0)
    throw std::runtime_error("update server: cannot listen");
  socklen_t len = sizeof a;
  ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
  port_ = ntohs(a.sin_port);
  thread_ = std::thread([this] { run(); });
}

UpdateServer::~UpdateServer() {
  // The flag goes up before the shutdown, so that when accept fails in run the loop sees a stop
  // and not a passing error.
  stop_ = true;
  ::shutdown(fd_, SHUT_RDWR);
  // The accepting thread must end first: it is the one that adds to workers_, so the list can be
  // walked without a lock after this join.
  if (thread_.joinable()) thread_.join();
  for (auto& w : workers_) w.join();
  ::close(fd_);
}

std::string UpdateServer::url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

std::string UpdateServer::refusing_url(const std::string& path) {
  int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t len = sizeof a;
  ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
  ::close(s); // bound, never listened: the port refuses
  return "http://127.0.0.1:" + std::to_string(ntohs(a.sin_port)) + path;
}

void UpdateServer::route(const std::string& path, Route r) {
  std::lock_guard l(mutex_);
  routes_[path] = std::move(r);
}

int UpdateServer::hits(const std::string& path) const {
  std::lock_guard l(mutex_);
  auto it = hits_.find(path);
  return it == hits_.end() ? 0 : it->second;
}

void UpdateServer::run() {
  while (!stop_) {
    int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
    // A failed accept ends the loop only during shutdown; otherwise the server goes on with the
    // next connection.
    if (c < 0) {
      if (stop_) return;
      continue;
    }
    workers_.emplace_back([this, c] {
      serve(c);
      ::close(c);
    });
  }
}

void UpdateServer::serve(int c) {
  std::string req;
  char buf[4096];
  while (req.find("\r\n\r\n") == std::string::npos) {
    pollfd p{c, POLLIN, 0};
    // The wait is cut into 200 ms slices so that a client which connects and sends nothing cannot
    // hold up the destructor's join.
    if (::poll(&p, 1, 200) <= 0) {
      if (stop_) return;
      continue;
    }
    ssize_t n = ::recv(c, buf, sizeof buf, 0);
    if (n <= 0) return;
    req.append(buf, size_t(n));
  }
  // The path is the text between the first two spaces: "GET /a HTTP/1.1" gives "/a". A query
  // string stays part of it and must match the route's key.
  const size_t sp1 = req.find(' '), sp2 = req.find(' ', sp1 + 1);
  const std::string path = req.substr(sp1 + 1, sp2 - sp1 - 1);
  Route r{404, "not found", false};
  {
    std::lock_guard l(mutex_);
    // The hit is counted before the answer goes out, and also for unknown and hanging paths. The
    // route is copied so the lock is not held while sending.
    hits_[path]++;
    if (auto it = routes_.find(path); it != routes_.end()) r = it->second;
  }
  if (r.hang) {
    while (!stop_) ::poll(nullptr, 0, 50);
    return;
  }
  std::string out = "HTTP/1.1 " + std::to_string(r.status) + " X\r\nConnection: close\r\n";
  // A 204 answer has no body by definition, so both the length header and the scripted body are
  // left out.
  if (r.status != 204) out += "Content-Length: " + std::to_string(r.body.size()) + "\r\n";
  out += "\r\n";
  if (r.status != 204) out += r.body;
  for (size_t done = 0; done < out.size();) {
    // send may take only part of the data, hence the loop. MSG_NOSIGNAL turns a client that has
    // gone away into an error return instead of a SIGPIPE that would kill the test process.
    ssize_t n = ::send(c, out.data() + done, out.size() - done, MSG_NOSIGNAL);
    if (n <= 0) return;
    done += size_t(n);
  }
}

} // namespace korvel::test
