/*
 * Checks a downloaded update against a minisign-style Ed25519 signature. The key and the signature
 * arrive as base64 of small text files whose lines hold further base64, so each is decoded twice,
 * with lengths and markers checked before bytes are cut out. Two signatures must then hold, one
 * over the file and one over the first signature plus its comment. Failures throw SignatureError,
 * so a normal return means both matched.
 */
#include "updater/signature.hpp"

#include "core/base64.hpp"

#include <openssl/evp.h>

#include <array>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace korvel::updater {
namespace {

struct PkeyDeleter {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct MdDeleter {
  void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};

// Blank lines are kept, so callers can rely on line positions, but a final newline adds no extra
// line: "a\r\nb\n" gives "a" and "b".
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  size_t at = 0;
  while (at < text.size()) {
    size_t nl = text.find('\n', at);
    if (nl == std::string::npos) nl = text.size();
    std::string line = text.substr(at, nl - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    out.push_back(std::move(line));
    at = nl + 1;
  }
  return out;
}

std::string decode_or_throw(std::string_view text, const char* what) {
  auto d = base64::decode(text);
  if (!d) throw SignatureError(std::string("the update ") + what + " is not valid base64");
  return *d;
}

// Setup failures, such as a key of the wrong length, also return false, so callers cannot tell
// them from a mismatch.
bool ed25519_verify(const std::string& pk, std::string_view sig, std::string_view msg) {
  std::unique_ptr<EVP_PKEY, PkeyDeleter> key(EVP_PKEY_new_raw_public_key(
      EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(pk.data()), pk.size()));
  std::unique_ptr<EVP_MD_CTX, MdDeleter> ctx(EVP_MD_CTX_new());
  // No digest is named because Ed25519 does its own hashing; the message must therefore be passed
  // whole in the one call below.
  if (!key || !ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1) return false;
  return EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(sig.data()), sig.size(),
                          reinterpret_cast<const unsigned char*>(msg.data()), msg.size()) == 1;
}

std::string blake2b512_of(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw SignatureError("the downloaded update cannot be read");
  std::unique_ptr<EVP_MD_CTX, MdDeleter> ctx(EVP_MD_CTX_new());
  if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_blake2b512(), nullptr) != 1) throw SignatureError("no BLAKE2b digest");
  std::array<char, 1 << 16> buf;
  while (in) {
    in.read(buf.data(), buf.size());
    // The last, short read puts the stream in a failed state but still delivers bytes; gcount()
    // makes sure they are hashed before the loop ends.
    if (in.gcount() > 0) EVP_DigestUpdate(ctx.get(), buf.data(), size_t(in.gcount()));
  }
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned len = 0;
  EVP_DigestFinal_ex(ctx.get(), out, &len);
  return std::string(reinterpret_cast<char*>(out), len);
}

// Holds the complete file in memory, which the one-call verification needs when the signature
// covers the file itself and not its hash.
std::string whole(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw SignatureError("the downloaded update cannot be read");
  return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace

void verify_package_signature(std::string_view pubkey_b64, std::string_view signature_b64,
                              const std::filesystem::path& file) {
  const auto key_lines = lines_of(decode_or_throw(pubkey_b64, "key"));
  if (key_lines.size() < 2) throw SignatureError("the updater's public key is malformed");
  const std::string key = decode_or_throw(key_lines[1], "key");
  // 42 bytes are a 2-byte algorithm mark, an 8-byte key id and the 32-byte public key.
  if (key.size() != 42 || key.compare(0, 2, "Ed") != 0) throw SignatureError("the updater's public key is malformed");

  const auto sig_lines = lines_of(decode_or_throw(signature_b64, "signature"));
  if (sig_lines.size() < 4 || sig_lines[2].rfind("trusted comment: ", 0) != 0)
    throw SignatureError("the update signature is malformed");
  const std::string sig = decode_or_throw(sig_lines[1], "signature");
  const std::string global = decode_or_throw(sig_lines[3], "signature");
  // 74 bytes are the 2-byte mark, the 8-byte key id and a 64-byte signature; the second signature
  // is a bare 64 bytes.
  if (sig.size() != 74 || global.size() != 64) throw SignatureError("the update signature is malformed");
  const std::string alg = sig.substr(0, 2);
  if (alg != "Ed" && alg != "ED") throw SignatureError("the update signature uses an unknown algorithm");
  // Comparing key ids proves nothing by itself, but gives a clearer error than the failed
  // verification that would follow.
  if (sig.compare(2, 8, key, 2, 8) != 0) throw SignatureError("the update was signed with another key");

  const std::string pk = key.substr(10, 32);
  // "ED" means the signature was made over the file's 64-byte BLAKE2b hash, "Ed" over the file's
  // own bytes.
  const std::string message = alg == "ED" ? blake2b512_of(file) : whole(file);
  if (!ed25519_verify(pk, std::string_view(sig).substr(10), message))
    throw SignatureError("the update's signature does not match its contents");
  const std::string trusted = sig_lines[2].substr(std::string_view("trusted comment: ").size());
  // The signed message is the 64 signature bytes followed by the comment without its prefix, so a
  // comment moved over from another signature fails too.
  if (!ed25519_verify(pk, global, sig.substr(10) + trusted))
    throw SignatureError("the update signature's trusted comment was altered");
}

} // namespace korvel::updater
