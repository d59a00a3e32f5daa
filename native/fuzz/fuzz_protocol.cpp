// libFuzzer entry: every inbound frame must either read or be rejected with a
// ProtocolError; a record that reads must write back as a payload without failing.
#include "core/json.hpp"
#include "protocol/messages.hpp"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    auto message = korvel::protocol::read_server_message(text);
    std::string payload = korvel::json::to_text(korvel::protocol::record_to_json(message));
    if (payload.empty() || payload.front() != '{') __builtin_trap();
  } catch (const korvel::protocol::ProtocolError&) {}
  return 0;
}
