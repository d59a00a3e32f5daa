// Strict reader of inbound frames. Uses Boost.JSON's event parser so that a frame is
// scanned once and large texts (inline files of several MiB) are copied once, with no
// DOM built for them.
#include "protocol/messages.hpp"

#include <boost/json/basic_parser_impl.hpp>

#include <vector>

namespace korvel::protocol {
namespace bj = boost::json;

namespace {

// One top-level member of the frame's object. Nested objects and arrays are kept only
// as "composite": no record field has that type, and unknown keys are skipped.
struct Member {
  // The kind tells which value field below is set; the others keep their defaults. The parser
  // reports an integer as signed when it fits int64_t and as unsigned only beyond that, so 5
  // becomes Int and 18446744073709551615 becomes Uint.
  enum Kind { Null, Bool, Int, Uint, Double, String, Composite } kind = Null;
  std::string key;
  bool b = false;
  int64_t i = 0;
  uint64_t u = 0;
  double d = 0;
  std::string s;
};

// Handler the parser calls for each token. depth_ counts the open objects and arrays, and only
// tokens at depth 1 are stored. For {"a":{"b":1},"c":2}, key a adds a member, the inner object
// marks it Composite and raises the depth to 2, b and 1 are dropped, and c becomes the second
// member, Int 2.
class Collector {
public:
  // basic_parser takes these four limits from its handler. The largest size_t sets no limit of our
  // own, so a long inline file is not refused for its length.
  static constexpr std::size_t max_object_size = std::size_t(-1);
  static constexpr std::size_t max_array_size = std::size_t(-1);
  static constexpr std::size_t max_key_size = std::size_t(-1);
  static constexpr std::size_t max_string_size = std::size_t(-1);

  // Kept in order of arrival, repeated keys included; Fields::find rejects repeats of the keys it
  // is asked for.
  std::vector<Member> members;
  bool top_is_object = false;
  bool not_object = false;

  bool on_document_begin(bj::error_code&) { return true; }
  bool on_document_end(bj::error_code&) { return true; }
  bool on_object_begin(bj::error_code&) {
    // The depth is tested before it is raised: 0 is the frame's own object, 1 a member's value.
    if (depth_ == 0) top_is_object = true;
    else if (depth_ == 1) value_at_top(Member::Composite);
    ++depth_;
    return true;
  }
  bool on_object_end(std::size_t, bj::error_code&) {
    --depth_;
    return true;
  }
  bool on_array_begin(bj::error_code& ec) {
    // Refusing a top-level array here means depth 1 can only be the inside of the frame's object,
    // which value_at_top relies on.
    if (depth_ == 0) return not_an_object(ec);
    if (depth_ == 1) value_at_top(Member::Composite);
    ++depth_;
    return true;
  }
  bool on_array_end(std::size_t, bj::error_code&) {
    --depth_;
    return true;
  }
  bool on_key_part(bj::string_view s, std::size_t, bj::error_code&) {
    // A key may come in pieces, for instance when it holds an escape. They gather in key_ until
    // on_key brings the last one.
    if (depth_ == 1) key_.append(s.data(), s.size());
    return true;
  }
  bool on_key(bj::string_view s, std::size_t, bj::error_code&) {
    if (depth_ == 1) {
      key_.append(s.data(), s.size());
      members.emplace_back().key = std::move(key_);
      // A moved-from string has no specified content, so it is emptied before the next key is
      // appended to it.
      key_.clear();
    }
    return true;
  }
  bool on_string_part(bj::string_view s, std::size_t, bj::error_code&) {
    if (depth_ == 1) str_.append(s.data(), s.size());
    return true;
  }
  bool on_string(bj::string_view s, std::size_t, bj::error_code& ec) {
    if (depth_ == 0) return not_an_object(ec);
    if (depth_ == 1) {
      Member& m = value_at_top(Member::String);
      // With nothing gathered, the string came whole and is copied once, straight into the member.
      // Otherwise this call brings the last piece, and the joined text is moved.
      if (str_.empty()) {
        m.s.assign(s.data(), s.size());
      } else {
        str_.append(s.data(), s.size());
        m.s = std::move(str_);
        str_.clear();
      }
    }
    return true;
  }
  // The finished number arrives through on_int64, on_uint64 or on_double, so the pieces of its
  // text are not kept.
  bool on_number_part(bj::string_view, bj::error_code&) { return true; }
  bool on_int64(int64_t v, bj::string_view, bj::error_code& ec) {
    if (depth_ == 0) return not_an_object(ec);
    if (depth_ == 1) value_at_top(Member::Int).i = v;
    return true;
  }
  bool on_uint64(uint64_t v, bj::string_view, bj::error_code& ec) {
    if (depth_ == 0) return not_an_object(ec);
    if (depth_ == 1) value_at_top(Member::Uint).u = v;
    return true;
  }
  bool on_double(double v, bj::string_view, bj::error_code& ec) {
    if (depth_ == 0) return not_an_object(ec);
    if (depth_ == 1) value_at_top(Member::Double).d = v;
    return true;
  }
  bool on_bool(bool v, bj::error_code& ec) {
    if (depth_ == 0) return not_an_object(ec);
    if (depth_ == 1) value_at_top(Member::Bool).b = v;
    return true;
  }
  bool on_null(bj::error_code& ec) {
    if (depth_ == 0) return not_an_object(ec);
    if (depth_ == 1) value_at_top(Member::Null);
    return true;
  }
  bool on_comment_part(bj::string_view, bj::error_code&) { return true; }
  bool on_comment(bj::string_view, bj::error_code&) { return true; }

private:
  // A frame must be one object; stop at once instead of walking any other value.
  bool not_an_object(bj::error_code& ec) {
    // Returning false stops the parser, which needs an error code to go with it. not_object then
    // lets read_server_message report the wrong type instead of a plain syntax error.
    ec = bj::error::syntax;
    not_object = true;
    return false;
  }
  // Needs a member added by on_key: in a JSON object a key precedes each value, so at depth 1 the
  // vector is not empty. The reference holds only until the next key grows the vector.
  Member& value_at_top(Member::Kind k) {
    Member& m = members.back();
    m.kind = k;
    return m;
  }
  int depth_ = 0;
  std::string key_;
  std::string str_;
};

const char* kind_name(const Member& m) {
  switch (m.kind) {
    case Member::Null: return "null";
    case Member::Bool: return "a boolean";
    case Member::Int: return m.i < 0 ? "a negative integer" : "an integer";
    case Member::Uint: return "an integer";
    case Member::Double: return "a floating-point number";
    case Member::String: return "a string";
    case Member::Composite: return "an object or array";
  }
  return "a value";
}

// Being noreturn, it can end a function that returns a value, as in f64 and as_u64.
[[noreturn]] void wrong_type(const Member& m, const char* expected) {
  throw ProtocolError("invalid type for field `" + m.key + "`: " + kind_name(m) + ", expected " + expected);
}

// Reads the fields of one record from the members, rejecting duplicates of known keys.
class Fields {
public:
  // Keeps a reference, so the vector must outlive this object and must not grow while a Member
  // pointer is in use.
  explicit Fields(std::vector<Member>& members) : members_(members) {}

  // The member for `key`, or nullptr; a second occurrence is an error.
  Member* find(std::string_view key) {
    // The scan goes on after a match, because only a full pass can show that the key does not come
    // twice.
    Member* found = nullptr;
    for (Member& m : members_) {
      if (m.key != key) continue;
      if (found) throw ProtocolError("duplicate field `" + std::string(key) + "`");
      found = &m;
    }
    return found;
  }

  // A member holding null counts as present here; the type check of the calling reader then
  // refuses it.
  Member& need(std::string_view key) {
    Member* m = find(key);
    if (!m) throw ProtocolError("missing field `" + std::string(key) + "`");
    return *m;
  }

  std::string text(std::string_view key) { return as_text(need(key)); }
  // Null and absent both give nullopt; any other kind that is not a string still throws.
  std::optional<std::string> opt_text(std::string_view key) {
    Member* m = find(key);
    if (!m || m->kind == Member::Null) return std::nullopt;
    return as_text(*m);
  }
  uint64_t u64(std::string_view key) { return as_u64(need(key)); }
  // Accepts all three number kinds, since a whole-second time such as 1700000000 arrives as Int,
  // not Double. Integers beyond 2^53 may be rounded.
  double f64(std::string_view key) {
    Member& m = need(key);
    switch (m.kind) {
      case Member::Int: return static_cast<double>(m.i);
      case Member::Uint: return static_cast<double>(m.u);
      case Member::Double: return m.d;
      default: wrong_type(m, "a number");
    }
  }
  // Defaulted: absent gives the default, null is a wrong type like any other.
  bool flag(std::string_view key) {
    Member* m = find(key);
    if (!m) return false;
    if (m->kind != Member::Bool) wrong_type(*m, "a boolean");
    return m->b;
  }
  // The fallback stands in only for an absent member; null reaches as_u32 and throws, unlike in
  // opt_u32.
  uint32_t u32_or(std::string_view key, uint32_t fallback) {
    Member* m = find(key);
    return m ? as_u32(*m) : fallback;
  }
  std::optional<uint32_t> opt_u32(std::string_view key) {
    Member* m = find(key);
    if (!m || m->kind == Member::Null) return std::nullopt;
    return as_u32(*m);
  }
  // Reads a required string and maps it through `parse`. A nullopt becomes an error that names the
  // word, the field and the accepted words: "UTF-8" as encoding throws, because the match is
  // exact.
  template <class E>
  E word(std::string_view key, std::optional<E> (*parse)(std::string_view), const char* accepted) {
    Member& m = need(key);
    std::string w = as_text(m);
    auto e = parse(w);
    if (!e) throw ProtocolError("unknown variant `" + w + "` for field `" + m.key + "`, expected one of " + accepted);
    return *e;
  }

private:
  static std::string as_text(Member& m) {
    if (m.kind != Member::String) wrong_type(m, "a string");
    // Moves the text out to spare a copy of large contents, so a field can be read only once; a
    // second read would not find its text.
    return std::move(m.s);
  }
  // Uint is taken as it is and Int only from 0 up. A negative integer gets a message with its
  // value, while 7.0 is a Double and fails as a wrong type.
  static uint64_t as_u64(const Member& m) {
    if (m.kind == Member::Uint) return m.u;
    if (m.kind == Member::Int && m.i >= 0) return static_cast<uint64_t>(m.i);
    if (m.kind == Member::Int)
      throw ProtocolError("invalid value for field `" + m.key + "`: " + std::to_string(m.i) +
                          ", expected an unsigned integer");
    wrong_type(m, "an unsigned integer");
  }
  static uint32_t as_u32(const Member& m) {
    uint64_t v = as_u64(m);
    // 4294967295 still passes; 4294967296 throws instead of being cut to 0 by the cast.
    if (v > 0xFFFFFFFFull)
      throw ProtocolError("invalid value for field `" + m.key + "`: " + std::to_string(v) +
                          ", expected a 32-bit unsigned integer");
    return static_cast<uint32_t>(v);
  }

  std::vector<Member>& members_;
};

// Picks the record by exact tag and pulls its fields through `f`, whose errors pass straight to
// the caller. Members that are not asked for are ignored, so extra fields in a known record do no
// harm.
ServerMessage read_record(std::string_view tag, Fields& f) {
  constexpr const char* kEncodings = "`utf-8`, `base64`";
  constexpr const char* kSources = "`agent`, `user`, `external`";
  constexpr const char* kStates = "`idle`, `generating`";
  // Fields are read in declaration order so that the first missing one is named.
  if (tag == "snapshot_start") {
    SnapshotStart r;
    r.game_name = f.text("game_name");
    r.protocol_version = f.u32_or("protocol_version", 1);
    r.total_entries = f.opt_u32("total_entries");
    return r;
  }
  if (tag == "snapshot_entry") {
    SnapshotEntry r;
    r.path = f.text("path");
    r.size = f.u64("size");
    r.mtime = f.f64("mtime");
    r.content_hash = f.text("content_hash");
    r.is_binary = f.flag("is_binary");
    return r;
  }
  if (tag == "snapshot_complete") return SnapshotComplete{};
  if (tag == "file_content") {
    FileContent r;
    r.request_id = f.text("request_id");
    r.path = f.text("path");
    r.content = f.text("content");
    r.encoding = f.word<Encoding>("encoding", encoding_from_word, kEncodings);
    r.content_hash = f.text("content_hash");
    r.size = f.u64("size");
    r.is_binary = f.flag("is_binary");
    r.truncated = f.flag("truncated");
    return r;
  }
  if (tag == "file_ref") {
    FileRef r;
    r.request_id = f.text("request_id");
    r.path = f.text("path");
    r.size = f.u64("size");
    r.content_hash = f.text("content_hash");
    r.url = f.text("url");
    r.is_binary = f.flag("is_binary");
    return r;
  }
  if (tag == "patch") {
    Patch r;
    r.path = f.text("path");
    r.source = f.word<PatchSource>("source", patch_source_from_word, kSources);
    r.content_hash = f.text("content_hash");
    r.size = f.u64("size");
    r.mtime = f.f64("mtime");
    r.is_binary = f.flag("is_binary");
    return r;
  }
  if (tag == "delete") {
    Delete r;
    r.path = f.text("path");
    r.source = f.word<PatchSource>("source", patch_source_from_word, kSources);
    return r;
  }
  if (tag == "ack") {
    Ack r;
    r.request_id = f.text("request_id");
    r.path = f.text("path");
    r.new_hash = f.opt_text("new_hash");
    return r;
  }
  if (tag == "conflict") {
    Conflict r;
    r.request_id = f.text("request_id");
    r.path = f.text("path");
    r.server_hash = f.text("server_hash");
    r.server_size = f.u64("server_size");
    r.server_mtime = f.f64("server_mtime");
    return r;
  }
  if (tag == "error") {
    ErrorMessage r;
    // An error need not belong to a request, so the id may be absent or null.
    r.request_id = f.opt_text("request_id");
    r.code = f.text("code");
    r.message = f.text("message");
    return r;
  }
  if (tag == "agent_state") {
    AgentState r;
    r.state = f.word<AgentLifecycle>("state", agent_lifecycle_from_word, kStates);
    r.session_id = f.opt_text("session_id");
    return r;
  }
  // The members of an unknown record are not looked at, so neither their types nor repeated keys
  // matter.
  return Unknown{};
}

} // namespace

// Works in two passes: the parser fills a flat list of members, then the tag picks which of them
// to read. This lets "type" stand anywhere in the object, even after a large content field.
ServerMessage read_server_message(std::string_view text) {
  bj::parse_options opts;
  // The limit also covers values under unknown keys: nesting deeper than 64 fails the whole frame
  // although those values would be dropped.
  opts.max_depth = 64;
  bj::basic_parser<Collector> parser(opts);
  bj::error_code ec;
  // The false says that no more input follows, so a frame cut off midway is an error and not a
  // pause.
  std::size_t used = parser.write_some(false, text.data(), text.size(), ec);
  // Must come before the test of ec, which is set in this case too and would give only the general
  // syntax message.
  if (parser.handler().not_object) throw ProtocolError("invalid type: expected a JSON object");
  if (ec) throw ProtocolError(ec.message());
  // write_some stops once the value is complete without an error for what follows, so the count of
  // characters used is what reveals a second value.
  if (used != text.size()) throw ProtocolError("trailing characters after the JSON value");
  Collector& c = parser.handler();
  if (!c.top_is_object) throw ProtocolError("invalid type: expected a JSON object");

  Fields fields(c.members);
  Member* type = fields.find("type");
  if (!type) throw ProtocolError("missing field `type`");
  if (type->kind != Member::String) wrong_type(*type, "a string");
  // An owned string, because read_record only views the tag while it runs.
  std::string tag = std::move(type->s);
  type->key.clear(); // the tag is not a record field
  return read_record(tag, fields);
}

} // namespace korvel::protocol
