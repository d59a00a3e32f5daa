#pragma once
// The sync server's messages in both directions and their JSON forms. Types only: no
// state, no I/O. Every frame is one JSON object tagged by "type".
#include "core/error.hpp"

#include <boost/json/object.hpp>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>

namespace korvel::protocol {

enum class Encoding { Utf8, Base64 };
enum class PatchSource { Agent, User, External };
enum class AgentLifecycle { Idle, Generating };

std::string_view to_word(Encoding e);
std::string_view to_word(PatchSource s);
std::string_view to_word(AgentLifecycle a);
// nullopt for any word that is not exactly one of the listed lower-case words.
std::optional<Encoding> encoding_from_word(std::string_view w);
std::optional<PatchSource> patch_source_from_word(std::string_view w);
std::optional<AgentLifecycle> agent_lifecycle_from_word(std::string_view w);

// ---- program to server ----------------------------------------------------------
struct Subscribe {
  uint32_t protocol_version = 1;
  std::optional<std::string> cursor;
};
struct GetFile {
  std::string request_id;
  std::string path;
};
struct PutFile {
  std::string request_id;
  std::string path;
  std::string content; // the text itself, or Base64 of the bytes
  Encoding encoding = Encoding::Utf8;
  std::optional<std::string> expected_hash;
};
struct DeleteFile {
  std::string request_id;
  std::string path;
  std::optional<std::string> expected_hash;
};
using ClientMessage = std::variant<Subscribe, GetFile, PutFile, DeleteFile>;

// ---- server to program ----------------------------------------------------------
struct SnapshotStart {
  std::string game_name;
  uint32_t protocol_version = 1;
  std::optional<uint32_t> total_entries;
};
struct SnapshotEntry {
  std::string path;
  uint64_t size = 0;
  double mtime = 0;
  std::string content_hash;
  bool is_binary = false;
};
struct SnapshotComplete {};
struct FileContent {
  std::string request_id;
  std::string path;
  std::string content;
  Encoding encoding = Encoding::Utf8;
  std::string content_hash;
  uint64_t size = 0;
  bool is_binary = false;
  bool truncated = false;
};
struct FileRef {
  std::string request_id;
  std::string path;
  uint64_t size = 0;
  std::string content_hash;
  std::string url;
  bool is_binary = false;
};
struct Patch {
  std::string path;
  PatchSource source = PatchSource::Agent;
  std::string content_hash;
  uint64_t size = 0;
  double mtime = 0;
  bool is_binary = false;
};
struct Delete {
  std::string path;
  PatchSource source = PatchSource::Agent;
};
struct Ack {
  std::string request_id;
  std::string path;
  std::optional<std::string> new_hash;
};
struct Conflict {
  std::string request_id;
  std::string path;
  std::string server_hash;
  uint64_t server_size = 0;
  double server_mtime = 0;
};
struct ErrorMessage {
  std::optional<std::string> request_id;
  std::string code;
  std::string message;
};
struct AgentState {
  AgentLifecycle state = AgentLifecycle::Idle;
  std::optional<std::string> session_id;
};
// Any tag this program does not know.
struct Unknown {};

using ServerMessage = std::variant<SnapshotStart, SnapshotEntry, SnapshotComplete, FileContent, FileRef, Patch, Delete,
                                   Ack, Conflict, ErrorMessage, AgentState, Unknown>;

// The "type" tag of a server message ("" for Unknown).
std::string_view tag_of(const ServerMessage& m);
std::string_view tag_of(const ClientMessage& m);

// A frame or value that cannot be read or written; what() names the cause.
class ProtocolError : public Exception {
public:
  using Exception::Exception;
};

// Compact JSON text of an outbound message: "type" first, fields in order, absent
// optional fields left out. Throws ProtocolError when a text field is not valid UTF-8
// (the server would reject such a frame; better to say so here).
std::string write_client_message(const ClientMessage& m);

// Reads one inbound text frame. Unknown tags give Unknown; anything malformed throws
// ProtocolError with "missing field `x`", "duplicate field `x`" or the cause.
ServerMessage read_server_message(std::string_view text);

// The payload form of a server record (no "type"); FileRef and Unknown have none and
// give an empty object.
boost::json::object record_to_json(const ServerMessage& m);

} // namespace korvel::protocol
