// Placeholder until the HTTP data plane lands: every reference is reported as not
// mirrored, so the page learns the outcome instead of waiting forever.
#include "sync/file_ref_download.hpp"

#include "core/app.hpp"
#include "core/log.hpp"
#include "sync/events.hpp"
#include "sync/session_shared.hpp"

namespace korvel::sync {

void spawn_file_ref_download(App& app, std::shared_ptr<SessionShared> shared, std::shared_ptr<store::Store>,
                             protocol::FileRef ref) {
  log::get("korvel::sync")->warn("[sync] file_ref download not implemented for game={} path={}", shared->game_id,
                                 ref.path);
  FileMirrored result{ref.request_id, ref.path, ref.content_hash, ref.size, false,
                      std::string("file downloads by reference are not implemented yet")};
  emit_file_mirrored(app, shared->game_id, result);
}

} // namespace korvel::sync
