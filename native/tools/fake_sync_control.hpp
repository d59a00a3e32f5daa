#pragma once
// The control surface of korvel-fake-sync-server, on its own port under /__control/,
// for the end-to-end suites (JSON in and out):
//   GET  frames       the text frames clients sent
//   GET  files        the cloud's files: {path: {content_hash, size}}
//   GET  uploads      raw uploads taken: [{path, size, new_hash, expected_hash}]
//   GET  upgrades     socket upgrades asked for: [{token, status}] (status 0: accepted)
//   GET  connections  {accepted, live}
//   POST patch        {path, content | content_base64, source?}: stored and pushed
//   POST delete       {path, source?}: removed and pushed
//   POST delay        {path, ms}: get_file of path answered ms later (0 ends it)
//   POST stall        {path}: downloads of path stall halfway
//   POST release      stalled downloads drop
//   POST refuse       {status, times}: the next upgrades are refused with status, and
//                     their tokens stay refused (as expired ones)
#include "support/fake_sync_server.hpp"

#include <memory>

namespace korvel::tools {

// Installs the control handler and an upgrade gate on `server`. `refuse_all` (non-zero)
// refuses every upgrade with that status.
void install_sync_control(korvel::testing::FakeSyncServer& server, int refuse_all);

} // namespace korvel::tools
