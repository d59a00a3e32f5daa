/*
 * Turns outbound messages into JSON text and inbound records into JSON objects, and holds the word
 * tables that both directions share. Outbound text is appended piece by piece to one string,
 * without a DOM, so a large file body is not held in a second tree. Inbound records become a
 * boost::json::object instead, built by a visitor with one branch for each record type. The reader
 * uses the word parsers defined here, so a new enum word needs a change in both its to_word and
 * its from_word function.
 */
#include "protocol/messages.hpp"

#include "core/json.hpp"

namespace korvel::protocol {
namespace bj = boost::json;

namespace {

// Joins several lambdas into one callable with all their call operators, so std::visit picks the
// branch by the type held. A message type without a matching branch fails to compile.
template <class... F>
struct Overload : F... {
  using F::operator()...;
};
// Lets Overload{...} work out its types from the lambdas given.
template <class... F>
Overload(F...) -> Overload<F...>;

// Builds one compact object in field order.
class ObjectText {
public:
  // Leaves the object open after the tag. As "type" is always there, each later key can begin with
  // a comma without checking whether it comes first. The tag skips the UTF-8 check because it
  // comes from the fixed table in tag_of.
  explicit ObjectText(std::string_view type) {
    out_ = "{\"type\":";
    json::append_string(out_, type);
  }
  void text(std::string_view key, std::string_view value) {
    // Checked before anything is appended, and the message names the field but not its content.
    if (!json::is_valid_utf8(value)) throw ProtocolError("invalid UTF-8 in field `" + std::string(key) + "`");
    // The parameter hides the method of the same name, hence this->.
    this->key(key);
    json::append_string(out_, value);
  }
  void opt_text(std::string_view key, const std::optional<std::string>& value) {
    if (value) text(key, *value);
  }
  void number(std::string_view key, uint64_t value) {
    this->key(key);
    out_ += std::to_string(value);
  }
  void reserve(std::size_t n) { out_.reserve(n); }
  // Callable only on an rvalue, since it closes the object and gives its buffer away. A GetFile
  // with id 7 and path a.gd ends as {"type":"get_file","request_id":"7","path":"a.gd"}.
  std::string finish() && {
    out_ += '}';
    return std::move(out_);
  }

private:
  void key(std::string_view k) {
    out_ += ',';
    json::append_string(out_, k);
    out_ += ':';
  }
  std::string out_;
};

} // namespace

std::string_view to_word(Encoding e) { return e == Encoding::Base64 ? "base64" : "utf-8"; }

std::string_view to_word(PatchSource s) {
  switch (s) {
    case PatchSource::Agent: return "agent";
    case PatchSource::User: return "user";
    case PatchSource::External: return "external";
  }
  // Reached only by a value outside the enum; the switch covers each named source.
  return "agent";
}

std::string_view to_word(AgentLifecycle a) { return a == AgentLifecycle::Generating ? "generating" : "idle"; }

// The reader passes this function and the two like it to Fields::word, which turns nullopt into a
// ProtocolError.
std::optional<Encoding> encoding_from_word(std::string_view w) {
  if (w == "utf-8") return Encoding::Utf8;
  if (w == "base64") return Encoding::Base64;
  return std::nullopt;
}

std::optional<PatchSource> patch_source_from_word(std::string_view w) {
  if (w == "agent") return PatchSource::Agent;
  if (w == "user") return PatchSource::User;
  if (w == "external") return PatchSource::External;
  return std::nullopt;
}

std::optional<AgentLifecycle> agent_lifecycle_from_word(std::string_view w) {
  if (w == "idle") return AgentLifecycle::Idle;
  if (w == "generating") return AgentLifecycle::Generating;
  return std::nullopt;
}

std::string_view tag_of(const ClientMessage& m) {
  // Indexed by the variant's position, so the order must match ClientMessage: PutFile is
  // alternative 2 and gives "put_file". Reordering one without the other would send wrong tags and
  // still compile.
  static constexpr std::string_view tags[] = {"subscribe", "get_file", "put_file", "delete_file"};
  return tags[m.index()];
}

std::string_view tag_of(const ServerMessage& m) {
  // Same rule, in the order of ServerMessage, with the empty tag last for Unknown. read_record
  // compares against its own literals, so a new record type has to be added there as well.
  static constexpr std::string_view tags[] = {"snapshot_start",
                                              "snapshot_entry",
                                              "snapshot_complete",
                                              "file_content",
                                              "file_ref",
                                              "patch",
                                              "delete",
                                              "ack",
                                              "conflict",
                                              "error",
                                              "agent_state",
                                              ""};
  return tags[m.index()];
}

std::string write_client_message(const ClientMessage& m) {
  ObjectText o(tag_of(m));
  std::visit(Overload{
                 [&](const Subscribe& s) {
                   o.number("protocol_version", s.protocol_version);
                   o.opt_text("cursor", s.cursor);
                 },
                 [&](const GetFile& g) {
                   o.text("request_id", g.request_id);
                   o.text("path", g.path);
                 },
                 [&](const PutFile& p) {
                   // Makes room up front so that a large body does not force repeated regrowth:
                   // the content, an eighth more for escapes and 256 for the other fields. 8000
                   // bytes of content reserve 8000 + 1000 + 256 = 9256. Text with more escapes
                   // still works; the string just grows.
                   o.reserve(p.content.size() + p.content.size() / 8 + 256);
                   o.text("request_id", p.request_id);
                   o.text("path", p.path);
                   // The UTF-8 check applies under either encoding. Base64 text is plain ASCII and
                   // passes, so bytes that are not valid UTF-8 have to be encoded by the caller
                   // beforehand.
                   o.text("content", p.content);
                   o.text("encoding", to_word(p.encoding));
                   o.opt_text("expected_hash", p.expected_hash);
                 },
                 [&](const DeleteFile& d) {
                   o.text("request_id", d.request_id);
                   o.text("path", d.path);
                   o.opt_text("expected_hash", d.expected_hash);
                 },
             },
             m);
  return std::move(o).finish();
}

bj::object record_to_json(const ServerMessage& m) {
  bj::object o;
  // Generic so that one lambda serves the three enums; overload resolution picks the right
  // to_word.
  auto word = [](auto e) { return bj::string(to_word(e)); };
  std::visit(Overload{
                 [&](const SnapshotStart& r) {
                   o["game_name"] = r.game_name;
                   o["protocol_version"] = r.protocol_version;
                   // Left out when absent, as are request_id of an error and session_id of an
                   // agent state.
                   if (r.total_entries) o["total_entries"] = *r.total_entries;
                 },
                 [&](const SnapshotEntry& r) {
                   o["path"] = r.path;
                   o["size"] = r.size;
                   o["mtime"] = r.mtime;
                   o["content_hash"] = r.content_hash;
                   o["is_binary"] = r.is_binary;
                 },
                 [&](const SnapshotComplete&) {},
                 [&](const FileContent& r) {
                   o["request_id"] = r.request_id;
                   o["path"] = r.path;
                   o["content"] = r.content;
                   o["encoding"] = word(r.encoding);
                   o["content_hash"] = r.content_hash;
                   o["size"] = r.size;
                   o["is_binary"] = r.is_binary;
                   o["truncated"] = r.truncated;
                 },
                 [&](const FileRef&) {},
                 [&](const Patch& r) {
                   o["path"] = r.path;
                   o["source"] = word(r.source);
                   o["content_hash"] = r.content_hash;
                   o["size"] = r.size;
                   o["mtime"] = r.mtime;
                   o["is_binary"] = r.is_binary;
                 },
                 [&](const Delete& r) {
                   o["path"] = r.path;
                   o["source"] = word(r.source);
                 },
                 [&](const Ack& r) {
                   o["request_id"] = r.request_id;
                   o["path"] = r.path;
                   // Unlike the other optional fields, this key is present even when the server
                   // gave no hash.
                   o["new_hash"] = json::or_null(r.new_hash);
                 },
                 [&](const Conflict& r) {
                   o["request_id"] = r.request_id;
                   o["path"] = r.path;
                   o["server_hash"] = r.server_hash;
                   o["server_size"] = r.server_size;
                   o["server_mtime"] = r.server_mtime;
                 },
                 [&](const ErrorMessage& r) {
                   if (r.request_id) o["request_id"] = *r.request_id;
                   o["code"] = r.code;
                   o["message"] = r.message;
                 },
                 [&](const AgentState& r) {
                   o["state"] = word(r.state);
                   if (r.session_id) o["session_id"] = *r.session_id;
                 },
                 [&](const Unknown&) {},
             },
             m);
  return o;
}

} // namespace korvel::protocol
