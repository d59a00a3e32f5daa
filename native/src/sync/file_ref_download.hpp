#pragma once
// Downloads of files that the server announced by reference (file_ref) over the HTTP
// data plane. Each download is a task of its own that keeps the session's shared data
// alive until it ends and always ends with "sync://file_mirrored".
#include "protocol/messages.hpp"

#include <memory>

namespace korvel {
class App;
}
namespace korvel::store {
class Store;
}

namespace korvel::sync {
class SessionShared;

// Starts the download of `ref` as its own task; never waits for it.
void spawn_file_ref_download(App& app, std::shared_ptr<SessionShared> shared, std::shared_ptr<store::Store> store,
                             protocol::FileRef ref);

} // namespace korvel::sync
