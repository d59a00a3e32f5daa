// korvel-embed-assets: compresses every file of the built web bundle into the asset
// table that the program embeds (see main/asset_table.hpp).
//
//   korvel-embed-assets <bundle dir> <output file> [--text-quality N] [--media-quality N]
//
// Fails (exit 1, with the file named) when a file's content type cannot be given, so a
// stray file is caught at build time instead of being served as HTML.
#include "main/asset_table.hpp"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using korvel::main::BundleFile;

namespace {

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + p.string());
  std::ostringstream s;
  s << in.rdbuf();
  return std::move(s).str();
}

std::vector<BundleFile> read_bundle(const fs::path& dir) {
  std::vector<BundleFile> files;
  for (const auto& e : fs::recursive_directory_iterator(dir, fs::directory_options::follow_directory_symlink)) {
    if (!e.is_regular_file()) continue;
    auto rel = fs::relative(e.path(), dir).generic_string();
    files.push_back({"/" + rel, read_file(e.path())});
  }
  return files;
}

// Writes only when the bytes differ, so an unchanged bundle relinks nothing.
void write_if_changed(const fs::path& out, const std::string& bytes) {
  if (fs::exists(out) && fs::file_size(out) == bytes.size() && read_file(out) == bytes) return;
  auto tmp = out;
  tmp += ".tmp";
  {
    std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), std::streamsize(bytes.size()));
    if (!f) throw std::runtime_error("cannot write " + tmp.string());
  }
  fs::rename(tmp, out);
}

} // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: korvel-embed-assets <bundle dir> <output file> [--text-quality N] [--media-quality N]\n";
    return 2;
  }
  korvel::main::TableOptions options;
  for (int i = 3; i + 1 < argc; i += 2) {
    std::string flag = argv[i];
    if (flag == "--text-quality") options.text_quality = std::stoi(argv[i + 1]);
    else if (flag == "--media-quality") options.media_quality = std::stoi(argv[i + 1]);
    else {
      std::cerr << "korvel-embed-assets: unknown option " << flag << "\n";
      return 2;
    }
  }
  try {
    auto start = std::chrono::steady_clock::now();
    auto files = read_bundle(argv[1]);
    if (files.empty()) throw std::runtime_error(std::string("no files in ") + argv[1]);
    uint64_t plain = 0;
    for (const auto& f : files) plain += f.bytes.size();
    size_t count = files.size();
    auto table = korvel::main::build_asset_table(std::move(files), options);
    write_if_changed(argv[2], table);
    auto ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::printf("asset table: %zu files, %.1f MB -> %.1f MB in %.0f ms\n", count, plain / 1e6, table.size() / 1e6, ms);
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "korvel-embed-assets: " << e.what() << "\n";
    return 1;
  }
}
