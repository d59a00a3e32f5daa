#pragma once
#include <memory>
#include <string>
#include <string_view>

namespace korvel {

// Incremental SHA-256 (OpenSSL). `hex()` gives the content-hash form: 64 lower-case
// hexadecimal digits.
class Sha256 {
public:
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;
  void update(const void* data, size_t size);
  void update(std::string_view bytes) { update(bytes.data(), bytes.size()); }
  std::string hex(); // finishes the digest; call once

  static std::string of(std::string_view bytes);

private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

} // namespace korvel
