/*
 * Finds, downloads and installs newer versions of the program, and looks up a newer one already
 * installed. check turns an endpoint's JSON into an Offer, download stores its package in a
 * private folder, and install verifies, unpacks and checks it in a staging folder before renaming
 * it into place and switching the current link; they run in that order. Version texts from outside
 * pass through parse_version, so an accepted one holds no slash and can serve as a folder name.
 * Updater keeps no state besides its configuration, so the offer and the file path travel through
 * the caller.
 */
#include "updater/updater.hpp"

#include "core/log.hpp"
#include "updater/package.hpp"
#include "updater/signature.hpp"

#include <boost/json.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <regex>

namespace korvel::updater {
namespace bj = boost::json;
namespace {

auto logger() { return log::get("korvel::updater"); }

struct Parsed {
  uint64_t n[3];
  std::vector<std::string> pre;
};

// Splits a version into three numbers and its pre-release parts: "v1.2.0-beta.2+7" gives 1, 2, 0
// and {"beta", "2"}. The build part after '+' is matched but dropped, so it never affects the
// order. A release leaves pre empty.
Parsed parse_version(std::string_view text) {
  static const std::regex re(R"(^v?(\d+)\.(\d+)\.(\d+)(?:-([0-9A-Za-z.-]+))?(?:\+[0-9A-Za-z.-]+)?$)");
  std::cmatch m;
  if (!std::regex_match(text.begin(), text.end(), m, re))
    throw std::invalid_argument("not a version: " + std::string(text));
  Parsed p{};
  for (int i = 0; i < 3; ++i) p.n[i] = std::stoull(m[i + 1].str());
  if (m[4].matched) {
    std::string pre = m[4].str();
    size_t at = 0;
    // For "beta.2", at goes 0, 5, 7 and the loop ends as 7 exceeds the length 6; a missing dot
    // counts as one at the end.
    while (at <= pre.size()) {
      size_t dot = pre.find('.', at);
      if (dot == std::string::npos) dot = pre.size();
      p.pre.push_back(pre.substr(at, dot - at));
      at = dot + 1;
    }
  }
  return p;
}

bool digits(const std::string& s) { return !s.empty() && std::all_of(s.begin(), s.end(), ::isdigit); }

// A fresh folder only we can enter, with an unpredictable name.
fs::path private_folder(const fs::path& parent, const std::string& prefix) {
  std::error_code ec;
  fs::create_directories(parent, ec);
  // mkdtemp replaces the six X in place and creates the folder with mode 0700. If
  // create_directories failed above, the error surfaces here.
  std::string templ = (parent / (prefix + "XXXXXX")).string();
  if (!::mkdtemp(templ.data()))
    throw UpdateError("cannot create a private folder in " + parent.string() + ": " + std::strerror(errno));
  return templ;
}

std::string text_of(const bj::object& o, std::string_view key) {
  const bj::value* v = o.if_contains(key);
  return v && v->is_string() ? std::string(v->get_string()) : std::string();
}

Offer offer_from(const std::string& body, const std::string& platform) {
  boost::system::error_code ec;
  bj::value v = bj::parse(body, ec);
  if (ec || !v.is_object()) throw UpdateError("the update server's answer is not valid");
  const auto& o = v.get_object();
  Offer offer;
  offer.version = text_of(o, "version");
  if (offer.version.starts_with("v")) offer.version.erase(0, 1);
  offer.notes = text_of(o, "notes");
  offer.date = text_of(o, "pub_date");
  offer.url = text_of(o, "url");
  offer.signature = text_of(o, "signature");
  // A platform entry replaces both top-level texts, even with empty ones, so its url is never
  // paired with a signature from elsewhere in the answer.
  if (const bj::value* platforms = o.if_contains("platforms"); platforms && platforms->is_object()) {
    if (const bj::value* mine = platforms->get_object().if_contains(platform); mine && mine->is_object()) {
      offer.url = text_of(mine->get_object(), "url");
      offer.signature = text_of(mine->get_object(), "signature");
    }
  }
  if (offer.url.empty() || offer.signature.empty())
    throw UpdateError("the update server offers nothing for this platform");
  try {
    parse_version(offer.version);
  } catch (const std::invalid_argument&) { throw UpdateError("the update server's answer carries no valid version"); }
  return offer;
}

// Builds the link under a temporary name and renames it over current, so a reader sees the old
// target or the new one, never a gap between them.
void switch_current(const fs::path& root, const std::string& version) {
  const fs::path tmp = root / (".current-" + version);
  std::error_code ec;
  // A leftover from an interrupted switch would make symlink fail, since it does not replace an
  // existing name.
  fs::remove(tmp, ec);
  if (::symlink(("versions/" + version).c_str(), tmp.c_str()) != 0)
    throw UpdateError(std::string("cannot switch to the new version: ") + std::strerror(errno));
  if (::rename(tmp.c_str(), (root / "current").c_str()) != 0) {
    fs::remove(tmp, ec);
    throw UpdateError(std::string("cannot switch to the new version: ") + std::strerror(errno));
  }
  // Flushes the folder entry so that the rename survives a power loss. A failure here is ignored,
  // as the switch has already happened.
  if (int dir = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
}

} // namespace

// Answers -1, 0 or 1. The three numbers decide first, then the pre-release parts from left to
// right; the first difference settles it.
int compare_versions(std::string_view a, std::string_view b) {
  const Parsed x = parse_version(a), y = parse_version(b);
  for (int i = 0; i < 3; ++i)
    if (x.n[i] != y.n[i]) return x.n[i] < y.n[i] ? -1 : 1;
  // With equal numbers, a release beats a pre-release: 1.2.0 against 1.2.0-beta.2 gives 1.
  if (x.pre.empty() || y.pre.empty()) return x.pre.empty() == y.pre.empty() ? 0 : (x.pre.empty() ? 1 : -1);
  for (size_t i = 0; i < std::max(x.pre.size(), y.pre.size()); ++i) {
    if (i >= x.pre.size()) return -1;
    if (i >= y.pre.size()) return 1;
    const std::string &p = x.pre[i], &q = y.pre[i];
    if (p == q) continue;
    const bool dp = digits(p), dq = digits(q);
    if (dp && dq) {
      // For digit texts without leading zeros the longer one is the larger number, so nothing is
      // converted and nothing can overflow: "2" against "10" gives -1, where plain text order
      // would give 1.
      if (p.size() != q.size()) return p.size() < q.size() ? -1 : 1;
      return p < q ? -1 : 1;
    }
    // A numeric part ranks below one with letters: 1.0.0-1 comes before 1.0.0-alpha.
    if (dp != dq) return dp ? -1 : 1;
    return p < q ? -1 : 1;
  }
  return 0;
}

// Only a failed request or a status other than 200 and 204 moves on to the next endpoint. The
// first 200 or 204 ends the search, so a malformed answer throws and a version that is not newer
// gives nullopt without asking the rest.
std::optional<Offer> Updater::check() const {
  std::string last_failure = "no update endpoint is configured";
  for (size_t i = 0; i < config_.urls.size(); ++i) {
    Fetched answer;
    try {
      answer = fetch_small(config_.urls[i], config_.limits);
    } catch (const FetchError& e) {
      last_failure = e.what();
      logger()->warn("[updater] update endpoint {} failed: {}", i + 1, e.what());
      continue;
    }
    if (answer.status == 204) return std::nullopt;
    if (answer.status != 200) {
      last_failure = "the update server answered status " + std::to_string(answer.status);
      logger()->warn("[updater] update endpoint {} answered status {}", i + 1, answer.status);
      continue;
    }
    Offer offer = offer_from(answer.body, config_.platform);
    if (compare_versions(offer.version, config_.current_version) <= 0) {
      logger()->info("[updater] offered version {} is not newer than {}; ignored", offer.version,
                     config_.current_version);
      return std::nullopt;
    }
    return offer;
  }
  throw UpdateError("Could not reach the update server: " + last_failure);
}

fs::path Updater::download(const Offer& offer, const std::function<void(uint64_t)>& on_start,
                           const std::function<void(uint64_t)>& on_chunk) const {
  if (!fetch_allowed(offer.url)) throw UpdateError("update packages must be downloaded over https");
  const fs::path folder = private_folder(config_.downloads, "download-");
  const fs::path file = folder / "package.tar.gz";
  int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) throw UpdateError(std::string("cannot store the download: ") + std::strerror(errno));
  try {
    fetch_stream(offer.url, config_.limits, on_start, [&](std::string_view chunk) {
      // write may take only part of a chunk, so the rest is tried again from done; EINTR means
      // nothing was written and the call is repeated.
      for (size_t done = 0; done < chunk.size();) {
        ssize_t n = ::write(fd, chunk.data() + done, chunk.size() - done);
        if (n < 0 && errno == EINTR) continue;
        // on_body catches this and aborts the transfer, then fetch_stream throws it again as a
        // FetchError with the same text.
        if (n <= 0) throw UpdateError(std::string("cannot store the download: ") + std::strerror(errno));
        done += size_t(n);
      }
      on_chunk(chunk.size());
    });
    if (::fsync(fd) != 0) throw UpdateError("cannot store the download");
    ::close(fd);
  } catch (const std::exception& e) {
    ::close(fd);
    std::error_code ec;
    fs::remove_all(folder, ec);
    throw UpdateError(e.what());
  }
  return file;
}

namespace {

// The version a verified package names for itself: the one line of its "version" file.
// The folder it is installed as comes from here, never from the server's answer, which
// nothing signs.
std::string signed_version_of(const fs::path& unpacked) {
  std::error_code ec;
  const fs::path file = unpacked / kPackageVersionFile;
  // file_size answers the largest possible value on an error, so a file whose size cannot be read
  // is refused by the same test as one over 64 bytes.
  if (fs::is_symlink(fs::symlink_status(file, ec)) || !fs::is_regular_file(file, ec) || fs::file_size(file, ec) > 64)
    throw PackageError("the update package does not name its version");
  std::ifstream in(file, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  try {
    parse_version(text);
  } catch (const std::invalid_argument&) { throw PackageError("the update package does not name its version"); }
  if (text.starts_with("v")) text.erase(0, 1);
  return text;
}

} // namespace

void Updater::install(const Offer& offer, const fs::path& package) const {
  const fs::path download_folder = package.parent_path();
  auto drop_download = [&] {
    std::error_code ec;
    // Removes the folder only when it sits directly in downloads, so a package passed from
    // elsewhere does not take its folder with it.
    if (download_folder.parent_path() == config_.downloads) fs::remove_all(download_folder, ec);
  };
  if (compare_versions(offer.version, config_.current_version) <= 0) {
    drop_download();
    throw UpdateError("the update is not newer than this version");
  }
  try {
    verify_package_signature(config_.pubkey, offer.signature, package); // before anything of it is used
  } catch (const Error& e) {
    drop_download();
    throw UpdateError(e.what());
  }
  const fs::path versions = config_.root / "versions";
  std::error_code ec;
  // Staging lies under root so that the later move into versions need not cross file systems,
  // which rename cannot do.
  const fs::path staging = private_folder(config_.root, ".incoming-");
  std::string version;
  try {
    unpack_package(package, staging);
    version = signed_version_of(staging);
    // The signed version decides: an older package announced as newer is a rollback,
    // and one announced under another version than its own was renamed.
    if (compare_versions(version, config_.current_version) <= 0)
      throw PackageError("the update package holds version " + version + ", not newer than " + config_.current_version);
    // compare_versions ignores the build part, so a package naming 1.3.0+5 matches an offer of
    // 1.3.0, and its folder is then called 1.3.0+5.
    if (compare_versions(version, offer.version) != 0)
      throw PackageError("the update package holds version " + version + ", not the offered " + offer.version);
    if (!fs::is_regular_file(staging / "korvel", ec) || ::access((staging / "korvel").c_str(), X_OK) != 0)
      throw PackageError("the update package holds no program");
    const fs::path final_dir = versions / version;
    if (fs::is_directory(final_dir, ec)) {
      fs::remove_all(staging, ec); // installed before, from a package verified the same way
    } else {
      ::chmod(staging.c_str(), 0755);
      fs::create_directories(versions, ec);
      if (::rename(staging.c_str(), final_dir.c_str()) != 0)
        throw UpdateError(std::string("cannot install the new version: ") + std::strerror(errno));
    }
  } catch (const Error& e) {
    fs::remove_all(staging, ec);
    drop_download();
    logger()->warn("[updater] refused the update: {}", e.what());
    throw UpdateError(e.what());
  }
  // Comes last, when the version folder is complete. If the switch fails, that folder stays and a
  // later install of the same version reuses it.
  switch_current(config_.root, version);
  drop_download();
  logger()->info("[updater] installed version {}", version);
}

std::optional<fs::path> newer_installed_program(const fs::path& root, std::string_view own_version) {
  std::error_code ec;
  const fs::path link = fs::read_symlink(root / "current", ec);
  if (ec) return std::nullopt;
  // The link's target looks like versions/1.3.0, so its last part is the version; a name that does
  // not parse as one ends in nullopt below.
  const std::string version = link.filename().string();
  try {
    if (compare_versions(version, own_version) <= 0) return std::nullopt;
  } catch (const std::invalid_argument&) { return std::nullopt; }
  const fs::path program = root / "versions" / version / "korvel";
  if (!fs::is_regular_file(program, ec) || ::access(program.c_str(), X_OK) != 0) return std::nullopt;
  return program;
}

fs::path versions_root(const std::string& data_dir) { return fs::path(data_dir) / "Korvel" / "app"; }

UpdaterConfig updater_config(const main::AppContext& context, const std::string& data_dir) {
  UpdaterConfig c;
  c.urls = context.update_urls();
  c.pubkey = context.updater_pubkey();
  c.current_version = context.config.version;
  c.platform = context.update_target + "-" + context.update_arch;
  c.root = versions_root(data_dir);
  c.downloads = fs::path(data_dir) / "Korvel" / "update-downloads";
  return c;
}

} // namespace korvel::updater
