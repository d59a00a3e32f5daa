/*
 * Builds the address of a raw upload, sends one local file to it with a blocking PUT, and turns
 * each outcome into the server's hash or an Error with readable text. put_raw_file takes a
 * finished address, so raw_upload_address has to run first. An answer outside 200 to 299 goes
 * through refusal_text, which works on the decoded body.
 */
#include "sync/raw_upload.hpp"

#include "core/log.hpp"
#include "core/os_error.hpp"
#include "core/percent_encode.hpp"
#include "mirror/beneath.hpp"
#include "mirror/paths.hpp"
#include "sync/http_transfer.hpp"

#include <fmt/format.h>
#include <sys/stat.h>

namespace korvel::sync {
namespace {

// The first `n` characters (code points) of valid UTF-8 text.
std::string first_chars(std::string_view text, size_t n) {
  size_t i = 0, count = 0;
  while (i < text.size() && count < n) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    // The lead byte gives the sequence length: 0x41 steps 1 byte, 0xC3 steps 2, 0xE2 steps 3, the
    // rest 4. Nothing is validated here, so the text must already be valid UTF-8.
    i += c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : 4;
    ++count;
  }
  return std::string(text.substr(0, std::min(i, text.size())));
}

} // namespace

std::string raw_upload_address(const SyncEndpoint& ep, std::string_view engine_game_name, std::string_view wire_path,
                               const std::optional<std::string>& expected_hash) {
  std::string address = fmt::format("{}/sync/{}/raw?path={}&token={}", ep.http_base, percent_encode(engine_game_name),
                                    percent_encode(wire_path), percent_encode(ep.token));
  if (ep.storage_backend) address += "&storage_backend=" + percent_encode(*ep.storage_backend);
  if (expected_hash) address += "&expected_hash=" + percent_encode(*expected_hash);
  return address;
}

std::string refusal_text(long status, std::string_view body, std::string_view content_type) {
  const std::string whole = decode_body_text(body, content_type);
  const std::string text = first_chars(whole, 300);
  // The code is looked up in the whole body, because the cut at 300 characters could remove what
  // the lookup needs.
  if (auto code = raw_refusal(static_cast<std::uint16_t>(status), whole))
    return fmt::format("{}: HTTP {}: {}", *code, status_text(status), text);
  return fmt::format("HTTP {}: {}", status_text(status), text);
}

std::string put_raw_file(const std::string& address, const std::filesystem::path& root, std::string_view wire_path,
                         const std::string& game_id) {
  const auto abs = mirror::safe_join(root, wire_path);
  mirror::UniqueFd fd;
  try {
    fd = mirror::open_regular_file(root, abs);
  } catch (const mirror::LinkRefused&) { throw; } catch (const korvel::OsError& e) {
    // These codes mean no regular file can be reached at the path: it is missing, is a directory,
    // or has a parent that is not one.
    if (e.code() == ENOENT || e.code() == EISDIR || e.code() == ENOTDIR)
      throw Error(fmt::format("{} does not exist locally", wire_path));
    throw Error(fmt::format("open failed: {}", e.what()));
  }
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) korvel::throw_errno();
  // The size comes from the open descriptor, not the path, so it belongs to the file being sent
  // even if the path is replaced meanwhile.
  const auto size = static_cast<std::uint64_t>(st.st_size);
  log::get("korvel::sync")->info("[sync] raw upload start path={} bytes={} game={}", wire_path, size, game_id);

  PutResult answer;
  try {
    answer = http_put_file(address, fd.get(), size);
  } catch (const TransferError& e) { throw Error(fmt::format("upload failed: {}", e.what())); }
  if (answer.status < 200 || answer.status > 299)
    throw Error(refusal_text(answer.status, answer.body, answer.content_type));
  try {
    return parse_put_resp(answer.body);
  } catch (const Error& e) { throw Error(fmt::format("bad upload response: {}", e.what())); }
}

} // namespace korvel::sync
