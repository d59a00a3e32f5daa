// Figures of the embedded web bundle: the embed step (compressing the whole built
// bundle into the asset table: time and size) and the time to serve a 1 MB script
// from the table (decompression per request; p50/p99/max). Goal: p99 <= 10 ms.
#include "main/asset_server.hpp"
#include "main/asset_table.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <vector>

namespace fs = std::filesystem;
using namespace korvel::main;
using Clock = std::chrono::steady_clock;

namespace {

// Reads in binary mode so the bytes match the file on disk exactly. A file that cannot be opened
// yields an empty string, not an error.
std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  // Calling str() on an rvalue stream moves the buffer out, which spares a second copy of the
  // file.
  return std::move(s).str();
}

// An empty result means there is no index.html; main takes it as "not built" and skips the embed
// step.
std::vector<BundleFile> read_bundle(const fs::path& dir) {
  std::vector<BundleFile> files;
  if (!fs::exists(dir / "index.html")) return files;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    // Keys are URL paths: dist/assets/app.js becomes "/assets/app.js". generic_string keeps the
    // separators as forward slashes on every platform.
    if (e.is_regular_file()) files.push_back({"/" + fs::relative(e.path(), dir).generic_string(), read_file(e.path())});
  }
  return files;
}

double ms_since(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

// A 1 MiB script that compresses like real bundle code (about 3:1): the bundle's own
// chunks once each, then generated code with varied names and numbers. Repeating the
// same chunk would let brotli reduce it to a back-reference and flatter the figure.
std::string one_megabyte_script(const std::vector<BundleFile>& bundle) {
  std::string js;
  for (const auto& f : bundle) {
    // A chunk that would pass 1 MiB is skipped whole, but a smaller one after it may still fit.
    if (f.key.ends_with(".js") && js.size() + f.bytes.size() <= (1u << 20)) js += f.bytes;
  }
  // A fixed seed gives the same random sequence in every run, so figures stay comparable.
  std::mt19937 rng(42);
  auto word = [&] {
    static const char* parts[] = {"use", "state", "sync", "file", "game", "studio", "render", "load", "map",
                                  "set", "get",   "item", "list", "path", "hash",   "node",   "edit", "view"};
    // 18 is the length of parts, so change both together. A result looks like "syncKload417".
    std::string w = parts[rng() % 18];
    w += char('A' + rng() % 26);
    w += parts[rng() % 18];
    return w + std::to_string(rng() % 1000);
  };
  while (js.size() < (1u << 20)) {
    js += "function " + word() + "(" + word() + ", " + word() + "){const " + word() + "=" +
          std::to_string(rng() % 100000) + ";return " + word() + "." + word() + "(" + word() + ")+\"" + word() +
          "\";}\n";
  }
  // The last generated function usually overshoots, so the text is cut to exactly 1,048,576 bytes,
  // perhaps in the middle of a statement. That does no harm because the script is served and never
  // run.
  js.resize(1u << 20);
  return js;
}

// Needs at least one round, since the percentiles and the maximum index into the samples. The
// printed size is that of the last response.
void serve_figures(const char* label, const AssetTable& table, const char* request, int rounds) {
  std::vector<double> ms;
  ms.reserve(rounds);
  size_t bytes = 0;
  for (int i = 0; i < rounds; ++i) {
    auto t = Clock::now();
    auto r = serve_asset(table, "default-src 'self'; script-src 'self'; style-src 'self'", request);
    // The sample is taken while r is still alive, so freeing the body is not timed.
    ms.push_back(ms_since(t));
    bytes = r.body.size();
  }
  std::sort(ms.begin(), ms.end());
  // Picks from the sorted samples by rank: with 500 rounds, p99 is index 495, leaving four slower
  // samples above it. The min keeps a q of 1.0 inside the vector.
  auto at = [&](double q) { return ms[std::min(ms.size() - 1, size_t(q * ms.size()))]; };
  std::printf("serve %-28s %8zu bytes  p50 %6.3f ms  p99 %6.3f ms  max %6.3f ms  (%d requests)\n", label, bytes,
              at(0.50), at(0.99), ms.back(), rounds);
}

} // namespace

int main() {
  fs::path dist = fs::path(KORVEL_SOURCE_DIR) / ".." / "dist";
  auto bundle = read_bundle(dist);
  if (bundle.empty()) {
    std::printf("embed step: no built bundle in %s (run `npm run build`); skipped\n", dist.c_str());
  } else {
    uint64_t plain = 0;
    for (const auto& f : bundle) plain += f.bytes.size();
    for (unsigned threads : {1u, 0u}) {
      auto t = Clock::now();
      auto table = build_asset_table(bundle, {.text_quality = 11, .media_quality = 4, .threads = threads});
      double ms = ms_since(t);
      std::printf("embed step (%s): %zu files, %.2f MB -> %.2f MB (%.1f %%) in %.0f ms\n",
                  threads == 1 ? "1 thread " : "all cores", bundle.size(), plain / 1e6, table.size() / 1e6,
                  100.0 * table.size() / double(plain), ms);
    }
  }

  auto script = one_megabyte_script(bundle);
  // The entry page must stay second, because the loop below replaces files[1] with the built
  // index.html. Without a bundle this small page is served instead.
  std::vector<BundleFile> files = {{"/assets/big-1mb.js", script},
                                   {"/index.html",
                                    "<!doctype html><style nonce=\"__KORVEL_STYLE_NONCE__\"></style>"
                                    "<script>boot()</script>"}};
  for (const auto& f : bundle) {
    if (f.key == "/index.html") files[1].bytes = f.bytes;
  }
  auto table = AssetTable::parse_owned(build_asset_table(files));
  std::printf("1 MB script stored as %zu bytes\n", table->find("/assets/big-1mb.js")->data.size());
  serve_figures("/assets/big-1mb.js (goal p99 <= 10 ms)", *table, "/assets/big-1mb.js", 500);
  // No key in the table equals this path, so it times a request for an app route, query string
  // included, rather than a direct hit.
  serve_figures("/studio/42 (entry page + CSP)", *table, "/studio/42?tab=files", 2000);
  return 0;
}
