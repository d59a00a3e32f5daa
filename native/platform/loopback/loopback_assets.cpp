/*
 * Parses the asset table embedded between two linker symbols on first use and hands out that one
 * copy.
 */
#include "loopback/loopback_assets.hpp"

#include "core/embedded.hpp"

#include <stdexcept>

extern "C" const unsigned char korvel_loopback_asset_table[];
extern "C" const unsigned char korvel_loopback_asset_table_end[];

namespace korvel::loopback {

const main::AssetTable& loopback_assets() {
  static const main::AssetTable table = [] {
    auto parsed = main::AssetTable::parse(embedded_bytes(korvel_loopback_asset_table, korvel_loopback_asset_table_end));
    // A throw leaves the static uninitialised, so the next call parses again.
    if (!parsed) throw std::runtime_error("the embedded loopback asset table is malformed");
    return std::move(*parsed);
  }();
  return table;
}

} // namespace korvel::loopback
