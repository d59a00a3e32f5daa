#pragma once
// The updater of the Linux build. A check asks the update endpoints in order (the
// next only when one fails to answer) and offers only a newer version. A download goes
// into a fresh private folder. Installing verifies the package's signature before
// anything of it is unpacked, unpacks it beside the versions folder, moves it in
// whole as versions/<version> and then switches the `current` link in one rename.
// A crash at any point leaves `current` on a complete version (or absent: the
// installed program), so the previous version always starts.
//
//   <root>/versions/<version>/korvel   a complete version
//   <root>/current -> versions/<version>
#include "main/app_context.hpp"
#include "updater/update_fetch.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace korvel::updater {

namespace fs = std::filesystem;

class UpdateError : public Error {
public:
  using Error::Error;
};

struct UpdaterConfig {
  std::vector<std::string> urls; // endpoints with their placeholders filled, in order
  std::string pubkey;            // base64 of the public key file
  std::string current_version;
  std::string platform; // key of the answer's "platforms" map, e.g. "linux-x86_64"
  fs::path root;        // holds versions/ and current
  fs::path downloads;   // private download folders are made in it
  FetchLimits limits;
};

// The file at the root of every update package that names its version.
inline constexpr const char* kPackageVersionFile = "version";

struct Offer {
  std::string version;
  std::string notes;
  std::string date;
  std::string url;
  std::string signature;
};

// Semantic version order with pre-releases (1.2.0-beta.2 < 1.2.0-beta.10 < 1.2.0).
// A leading "v" is allowed. Throws std::invalid_argument for a text that is not one.
int compare_versions(std::string_view a, std::string_view b);

class Updater {
public:
  explicit Updater(UpdaterConfig config) : config_(std::move(config)) {}

  // The offered newer version, or nullopt (no update, or not newer). Throws
  // UpdateError when no endpoint answered or the answer is unusable.
  std::optional<Offer> check() const;

  // Downloads the offer's package into a fresh private folder and answers the file.
  // `on_start(total)` (0 when unknown) then `on_chunk(bytes)` as it arrives.
  fs::path download(const Offer& offer, const std::function<void(uint64_t)>& on_start,
                    const std::function<void(uint64_t)>& on_chunk) const;

  // Verifies, unpacks and switches `current` to the version the package names in its
  // signed "version" file, which must be newer than this one and the offered one;
  // removes the download's folder. Throws UpdateError (SignatureError/PackageError texts).
  void install(const Offer& offer, const fs::path& package) const;

  const UpdaterConfig& config() const { return config_; }

private:
  UpdaterConfig config_;
};

// The program of the installed version `current` names when it is newer than
// `own_version` and present; nullopt otherwise.
std::optional<fs::path> newer_installed_program(const fs::path& root, std::string_view own_version);

// The program's configuration: endpoints, key and version of the application context;
// the folders under the user's data folder.
UpdaterConfig updater_config(const main::AppContext& context, const std::string& data_dir);

// $XDG_DATA_HOME/Korvel/app, where versions are installed.
fs::path versions_root(const std::string& data_dir);

} // namespace korvel::updater
