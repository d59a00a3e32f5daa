#pragma once
// The web bundle of the loopback build: the same app built against the local
// development cloud, embedded into korvel-loopback beside the core's own table.
#include "main/asset_table.hpp"

namespace korvel::loopback {

const main::AssetTable& loopback_assets();

} // namespace korvel::loopback
