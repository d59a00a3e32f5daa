#pragma once
// Checking an update package against the updater's public key before anything of it
// is used. Keys and signatures are the base64 text of the two-line key file and of
// the four-line signature file of the common Ed25519 signing tool:
//   key:       "untrusted comment: …\n" + base64("Ed" | key id (8) | public key (32)) + "\n"
//   signature: "untrusted comment: …\n" + base64(alg (2) | key id (8) | signature (64)) + "\n"
//              "trusted comment: …\n" + base64(signature over signature | trusted comment) + "\n"
// The algorithm "ED" signs the BLAKE2b-512 digest of the file, "Ed" the file itself.
#include "core/error.hpp"

#include <filesystem>
#include <string_view>

namespace korvel::updater {

class SignatureError : public Error {
public:
  using Error::Error;
};

// Throws SignatureError unless `file` carries a valid signature by the key.
void verify_package_signature(std::string_view pubkey_b64, std::string_view signature_b64,
                              const std::filesystem::path& file);

} // namespace korvel::updater
