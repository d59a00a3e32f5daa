/*
 * Packs the web bundle into one binary blob and reads it back. build_asset_table sorts the files,
 * compresses them in parallel and writes the entries, then the hashes of the script files, then
 * the inline script hashes by page. AssetTable::parse reads these sections in the same order and
 * keeps views into the blob, so the writer and the reader must change together. Data stays
 * compressed until decompress_entry is called for an entry.
 */
#include "main/asset_table.hpp"

#include "core/ascii.hpp"
#include "core/base64.hpp"
#include "main/content_type.hpp"

#include <brotli/decode.h>
#include <brotli/encode.h>
#include <openssl/sha.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <exception>
#include <mutex>
#include <thread>

namespace korvel::main {
namespace {

constexpr std::string_view kMagic = "KVASSET1";

// ---- reading -------------------------------------------------------------------------

class Reader {
public:
  explicit Reader(std::string_view b) : b_(b) {}
  bool u32(uint32_t& v) { return fixed(v); }
  bool u64(uint64_t& v) { return fixed(v); }
  bool str(std::string_view& s) {
    uint32_t n = 0;
    // pos_ never passes the end, so the subtraction cannot wrap; testing pos_ + n instead could
    // overflow where size_t is 32 bits. The result is a view into the blob.
    if (!u32(n) || b_.size() - pos_ < n) return false;
    s = b_.substr(pos_, n);
    pos_ += n;
    return true;
  }
  bool magic() {
    if (b_.substr(0, kMagic.size()) != kMagic) return false;
    // Sets an absolute position, so this must be the first read.
    pos_ = kMagic.size();
    return true;
  }
  bool done() const { return pos_ == b_.size(); }

private:
  template <class T>
  bool fixed(T& v) {
    if (b_.size() - pos_ < sizeof(T)) return false;
    v = 0;
    // Least significant byte first, as put_u32 writes it, whatever the machine's byte order: 02 01
    // 00 00 reads as 2 + 256 = 258.
    for (size_t i = 0; i < sizeof(T); ++i) v |= T(static_cast<unsigned char>(b_[pos_ + i])) << (8 * i);
    pos_ += sizeof(T);
    return true;
  }
  std::string_view b_;
  size_t pos_ = 0;
};

bool key_less(const AssetEntry& a, std::string_view key) { return a.key < key; }

// ---- writing -------------------------------------------------------------------------

void put_u32(std::string& out, uint64_t v, size_t bytes = 4) {
  for (size_t i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
void put_u64(std::string& out, uint64_t v) { put_u32(out, v, 8); }
void put_str(std::string& out, std::string_view s) {
  // The length has to fit the four-byte prefix; a truncated one would make the reader misplace
  // everything after it.
  if (s.size() > UINT32_MAX) throw AssetBuildError("asset too large: " + std::string(s.substr(0, 64)));
  put_u32(out, s.size());
  out.append(s);
}

// Fonts, images, clips: brotli gains next to nothing on them, so they get a fast level.
bool already_compressed(std::string_view type) {
  // Tested before the "image/" prefix below, which would otherwise give these types the media
  // quality too.
  if (type == "image/svg+xml" || type == "image/bmp" || type == "image/vnd.microsoft.icon") return false;
  return type.starts_with("image/") || type.starts_with("font/woff") || type.starts_with("video/") ||
         type.starts_with("audio/");
}

std::string compress(std::string_view plain, int quality) {
  size_t size = BrotliEncoderMaxCompressedSize(plain.size());
  // Brotli reports 0 when the bound does not fit size_t. From here on size is the buffer's
  // capacity, and the encoder overwrites it with the length written.
  if (size == 0) size = plain.size() + 1024;
  std::string out(size, '\0');
  int window = BROTLI_DEFAULT_WINDOW;
  if (!BrotliEncoderCompress(quality, window, BROTLI_MODE_GENERIC, plain.size(),
                             reinterpret_cast<const uint8_t*>(plain.data()), &size,
                             reinterpret_cast<uint8_t*>(out.data()))) {
    throw AssetBuildError("brotli could not compress the asset");
  }
  out.resize(size);
  return out;
}

struct Prepared {
  std::string key;
  std::string type;
  std::string data;
  uint64_t plain_size = 0;
  bool script = false;
  std::vector<std::string> inline_hashes;
};

Prepared prepare(const BundleFile& f, const TableOptions& o) {
  auto type = known_content_type(f.key, f.bytes);
  // An unknown type stops the build here, so no entry is written without a content type.
  if (!type) {
    throw AssetBuildError("no content type for \"" + f.key +
                          "\": its extension is not one the app serves and its bytes carry no known signature");
  }
  Prepared p{f.key, std::string(*type), {}, f.bytes.size(), *type == "text/javascript", {}};
  p.data = compress(f.bytes, already_compressed(*type) ? o.media_quality : o.text_quality);
  if (*type == "text/html") {
    // Hashes cover the uncompressed bytes, since the browser hashes the script text it receives.
    for (auto body : inline_scripts(f.bytes)) p.inline_hashes.push_back(script_hash(body));
  }
  return p;
}

// The end of a start tag beginning at `at` ('>' outside quotes), and whether it names
// a src attribute.
size_t scan_tag(std::string_view html, size_t at, bool& has_src) {
  has_src = false;
  char quote = 0;
  for (size_t i = at; i < html.size(); ++i) {
    char c = html[i];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '>') {
      return i;
    } else if (std::isspace(static_cast<unsigned char>(c)) && find_ascii_ci(html.substr(i + 1, 3), "src", 0) == 0) {
      // The character after "src" decides: '=' in src="a.js" counts, the 's' of "srcset" does not.
      // At the end of the text '>' is assumed, but the scan then returns npos anyway.
      char after = i + 4 < html.size() ? html[i + 4] : '>';
      if (after == '=' || after == '>' || after == '/' || std::isspace(static_cast<unsigned char>(after)))
        has_src = true;
    }
  }
  return std::string_view::npos;
}

} // namespace

// The blob must outlive the table, because keys, types, data and hashes are views into it. A short
// read, keys out of order or bytes left over at the end give nullopt, never a partial table.
std::optional<AssetTable> AssetTable::parse(std::string_view blob) {
  Reader r(blob);
  AssetTable t;
  uint32_t n = 0;
  if (!r.magic() || !r.u32(n)) return std::nullopt;
  t.entries_.reserve(n);
  for (uint32_t i = 0; i < n; ++i) {
    AssetEntry e;
    if (!r.str(e.key) || !r.str(e.content_type) || !r.u64(e.plain_size) || !r.str(e.data)) return std::nullopt;
    if (!t.entries_.empty() && !(t.entries_.back().key < e.key)) return std::nullopt; // must be sorted, unique
    t.entries_.push_back(e);
  }
  if (!r.u32(n)) return std::nullopt;
  t.global_.resize(n);
  for (auto& h : t.global_) {
    if (!r.str(h)) return std::nullopt;
  }
  if (!r.u32(n)) return std::nullopt;
  t.pages_.resize(n);
  for (auto& page : t.pages_) {
    uint32_t count = 0;
    // Each hash takes at least its four-byte length, so a count above the blob's size cannot be
    // true and is refused before resize allocates for it.
    if (!r.str(page.key) || !r.u32(count) || count > blob.size()) return std::nullopt;
    page.hashes.resize(count);
    for (auto& h : page.hashes) {
      if (!r.str(h)) return std::nullopt;
    }
  }
  if (!r.done()) return std::nullopt;
  return t;
}

std::optional<AssetTable> AssetTable::parse_owned(std::string blob) {
  // The string goes to its final place on the heap before parsing, since moving a short string
  // afterwards would leave the views dangling. The table then shares ownership of it.
  auto owned = std::make_shared<const std::string>(std::move(blob));
  auto t = parse(*owned);
  if (t) t->owned_ = std::move(owned);
  return t;
}

const AssetEntry* AssetTable::find(std::string_view key) const {
  auto it = std::lower_bound(entries_.begin(), entries_.end(), key, key_less);
  // lower_bound gives the first key not less than the wanted one, so equality must still be
  // checked. The binary search relies on the order that parse enforces.
  return it != entries_.end() && it->key == key ? &*it : nullptr;
}

const std::vector<std::string_view>& AssetTable::page_script_hashes(std::string_view key) const {
  // A static empty list gives pages without inline scripts something the returned reference can
  // refer to.
  static const std::vector<std::string_view> none;
  for (const auto& p : pages_) {
    if (p.key == key) return p.hashes;
  }
  return none;
}

std::optional<std::string> decompress_entry(const AssetEntry& entry) {
  if (entry.plain_size > (uint64_t(1) << 32)) return std::nullopt;
  // One extra byte of room shows a stream that decodes to more than recorded.
  const size_t size = entry.plain_size;
  std::string out(size + 1, '\0');
  size_t room = out.size();
  auto rc = BrotliDecoderDecompress(entry.data.size(), reinterpret_cast<const uint8_t*>(entry.data.data()), &room,
                                    reinterpret_cast<uint8_t*>(out.data()));
  // room goes in as the capacity and comes out as the decoded length. With a recorded size of 10
  // the buffer holds 11, so an 11-byte stream gives 11 and is refused, as is a shorter one.
  if (rc != BROTLI_DECODER_RESULT_SUCCESS || room != size) return std::nullopt;
  out.resize(size);
  return out;
}

std::string script_hash(std::string_view bytes) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
  return "'sha256-" + base64::encode(std::string_view(reinterpret_cast<const char*>(digest), sizeof digest)) + "'";
}

std::vector<std::string_view> inline_scripts(std::string_view html) {
  std::vector<std::string_view> out;
  size_t pos = 0;
  while (pos < html.size()) {
    size_t tag = find_ascii_ci(html, "<script", pos);
    size_t comment = html.find("<!--", pos);
    // A comment that opens before the next script tag is skipped whole, so scripts inside it are
    // not hashed. A "<!--" within a script body is never seen here, because pos jumps past the
    // closing tag.
    if (comment != std::string_view::npos && comment < tag) {
      size_t end = html.find("-->", comment + 4);
      if (end == std::string_view::npos) break;
      pos = end + 3;
      continue;
    }
    if (tag == std::string_view::npos) break;
    size_t after = tag + 7;
    if (after >= html.size()) break;
    char c = html[after];
    // Rejects longer names that merely begin with "script", such as "<scripts>".
    if (c != '>' && c != '/' && !std::isspace(static_cast<unsigned char>(c))) {
      pos = after;
      continue;
    }
    bool has_src = false;
    size_t open_end = scan_tag(html, after, has_src);
    if (open_end == std::string_view::npos) break;
    size_t close = find_ascii_ci(html, "</script", open_end + 1);
    if (close == std::string_view::npos) break;
    // In "<script>a()</script>" the tag ends at 7 and the closing tag starts at 11, so the 3
    // characters from 8 are the body. Scripts with src are left out, as browsers ignore their
    // inline text.
    if (!has_src) out.push_back(html.substr(open_end + 1, close - open_end - 1));
    pos = close + 8;
  }
  return out;
}

std::string build_asset_table(std::vector<BundleFile> files, const TableOptions& options) {
  // parse demands strictly rising keys. Sorting also brings duplicates next to each other, where
  // the loop below finds them.
  std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) { return a.key < b.key; });
  for (size_t i = 1; i < files.size(); ++i) {
    if (files[i].key == files[i - 1].key) throw AssetBuildError("duplicate asset key \"" + files[i].key + "\"");
  }
  // Compress in parallel; every result lands in its own slot, so the output does not
  // depend on scheduling. The largest files go first to balance the threads.
  std::vector<Prepared> done(files.size());
  std::vector<size_t> order(files.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return files[a].bytes.size() > files[b].bytes.size(); });
  std::atomic<size_t> next{0};
  std::exception_ptr failure;
  std::mutex failure_mutex;
  auto work = [&] {
    for (size_t k; (k = next.fetch_add(1)) < order.size();) {
      try {
        done[order[k]] = prepare(files[order[k]], options);
      } catch (...) {
        std::lock_guard lock(failure_mutex);
        if (!failure) failure = std::current_exception();
        // Makes the other threads stop taking files; those already in progress finish. The first
        // failure is kept and rethrown after the joins, as an exception leaving a thread would end
        // the process.
        next = order.size();
      }
    }
  };
  unsigned threads = options.threads ? options.threads : std::max(1u, std::thread::hardware_concurrency());
  std::vector<std::thread> pool;
  // Starts at 1 because the calling thread works too: 8 threads and 3 files give 2 extra threads.
  for (unsigned i = 1; i < std::min<size_t>(threads, files.size()); ++i) pool.emplace_back(work);
  work();
  for (auto& t : pool) t.join();
  if (failure) std::rethrow_exception(failure);

  std::string out(kMagic);
  put_u32(out, done.size());
  for (const auto& p : done) {
    put_str(out, p.key);
    put_str(out, p.type);
    put_u64(out, p.plain_size);
    put_str(out, p.data);
  }
  std::vector<std::string> global;
  for (size_t i = 0; i < done.size(); ++i) {
    // done and files share indexes, since each result was stored under its file's position and not
    // in the order of compression.
    if (done[i].script) global.push_back(script_hash(files[i].bytes));
  }
  put_u32(out, global.size());
  for (const auto& h : global) put_str(out, h);
  // This count must use the same test as the skip in the loop below, or parse would expect the
  // wrong number of pages.
  size_t pages = std::count_if(done.begin(), done.end(), [](const auto& p) { return !p.inline_hashes.empty(); });
  put_u32(out, pages);
  for (const auto& p : done) {
    if (p.inline_hashes.empty()) continue;
    put_str(out, p.key);
    put_u32(out, p.inline_hashes.size());
    for (const auto& h : p.inline_hashes) put_str(out, h);
  }
  return out;
}

} // namespace korvel::main
