#pragma once
// Turns one inbound server message into its effects: a few update the store, file_ref
// starts a download, and every other record becomes the event "sync://<tag>".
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

// Never fails: store and emission failures are ignored.
void dispatch_server_message(App& app, const std::shared_ptr<SessionShared>& shared, protocol::ServerMessage message,
                             const std::shared_ptr<store::Store>& store);

} // namespace korvel::sync
