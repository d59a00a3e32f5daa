// korvel-asset-probe: answers app-scheme requests exactly as the program serves them,
// for browser tests that put a real engine in front of the native serving code.
//
//   korvel-asset-probe [table file]
//
// Reads one request path per line on stdin and writes one JSON line per request:
// {"status":200,"contentType":"...","csp":"...","body":"<base64>"}. With a table file
// (written by korvel-embed-assets) it serves that table, else the embedded one; the
// policy is always the program's own.
#include "core/base64.hpp"
#include "core/json.hpp"
#include "main/app_context.hpp"
#include "main/asset_server.hpp"

#include <fstream>
#include <iostream>
#include <sstream>

int main(int argc, char** argv) {
  using namespace korvel::main;
  std::optional<AssetTable> own;
  if (argc > 1) {
    std::ifstream in(argv[1], std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    own = AssetTable::parse_owned(std::move(s).str());
    if (!own) {
      std::cerr << "korvel-asset-probe: " << argv[1] << " is not an asset table\n";
      return 1;
    }
  }
  const AssetTable& table = own ? *own : embedded_assets();
  const std::string& policy = app_context().config.csp;
  std::string line;
  while (std::getline(std::cin, line)) {
    auto r = serve_asset(table, policy, line);
    std::string out = "{\"status\":" + std::to_string(r.status) + ",\"contentType\":";
    korvel::json::append_string(out, r.content_type);
    out += ",\"csp\":";
    korvel::json::append_string(out, r.csp);
    out += ",\"body\":\"" + korvel::base64::encode(r.body) + "\"}\n";
    std::cout << out << std::flush;
  }
  return 0;
}
