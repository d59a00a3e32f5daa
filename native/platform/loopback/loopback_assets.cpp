#include "loopback/loopback_assets.hpp"

#include <stdexcept>

extern "C" const unsigned char korvel_loopback_asset_table[];
extern "C" const unsigned char korvel_loopback_asset_table_end[];

namespace korvel::loopback {

const main::AssetTable& loopback_assets() {
  static const main::AssetTable table = [] {
    std::string_view blob(reinterpret_cast<const char*>(korvel_loopback_asset_table),
                          size_t(korvel_loopback_asset_table_end - korvel_loopback_asset_table));
    auto parsed = main::AssetTable::parse(blob);
    if (!parsed) throw std::runtime_error("the embedded loopback asset table is malformed");
    return std::move(*parsed);
  }();
  return table;
}

} // namespace korvel::loopback
