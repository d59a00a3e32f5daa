#pragma once
// A loopback update server for the updater's tests, with the signing key made at test
// time: it answers each path as scripted (an answer, a status, or no answer at all),
// and builds signed (or tampered) update packages.
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace korvel::test {

// An Ed25519 key pair in the updater's key and signature formats.
class UpdateSigningKey {
public:
  UpdateSigningKey();
  ~UpdateSigningKey();
  UpdateSigningKey(const UpdateSigningKey&) = delete;
  UpdateSigningKey& operator=(const UpdateSigningKey&) = delete;

  // Base64 of the two-line public key file (what the build setting takes).
  std::string public_key() const;
  // Base64 of the four-line signature file of `data` (prehashed "ED" or plain "Ed").
  std::string sign(const std::string& data, bool prehashed = true) const;

private:
  void* key_ = nullptr; // EVP_PKEY*
  std::string key_id_;
};

struct TarEntry {
  std::string name;
  std::string content;
  char type = '0'; // '0' file, '5' folder, '2' symbolic link
  unsigned mode = 0644;
  std::string link; // for type '2'
};

// A gzip-compressed ustar archive of `entries`.
std::string make_update_package(const std::vector<TarEntry>& entries);

class UpdateServer {
public:
  struct Route {
    int status = 200;
    std::string body;
    bool hang = false; // accept and never answer
  };

  UpdateServer();
  ~UpdateServer();
  std::string url(const std::string& path) const;
  void route(const std::string& path, Route r);
  int hits(const std::string& path) const;
  // A loopback URL on which nothing listens (connections are refused).
  static std::string refusing_url(const std::string& path);

private:
  void run();
  void serve(int fd);
  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  mutable std::mutex mutex_;
  std::map<std::string, Route> routes_;
  std::map<std::string, int> hits_;
  std::vector<std::thread> workers_;
  std::thread thread_;
};

} // namespace korvel::test
