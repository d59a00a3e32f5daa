/*
 * Checks both directions of the sync protocol as exact text. Server frames go through
 * read_server_message, which picks a message type by the "type" key and fills in defaults;
 * record_to_json then writes the record back without its tag, so a single string shows every field
 * that was read. Client messages go the other way through write_client_message. Bad input in
 * either direction ends in a ProtocolError, whose text is compared only where a case gives one.
 */
#include "core/json.hpp"
#include "protocol/messages.hpp"

#include <gtest/gtest.h>

namespace {
using namespace korvel::protocol;

// Returns the error text, or the marker "<read>" when the frame was accepted. The marker differs
// from an empty string so that an error without a message can be told from success.
std::string read_error(std::string_view frame) {
  try {
    read_server_message(frame);
  } catch (const ProtocolError& e) { return e.what(); }
  return "<read>";
}

// The payload is the expected JSON of the record; the tag is checked apart because the payload
// does not contain it.
struct PayloadCase {
  const char* name;
  const char* frame;
  const char* tag;
  const char* payload;
};

// The payload follows the record's own field order, not the frame's, as the entry with its keys
// reversed shows. Unknown keys are dropped, a missing protocol_version becomes 1 and a missing
// is_binary becomes false. Absent optional values are not all written alike: total_entries and the
// error's request_id are left out, while an ack writes "new_hash":null. An mtime of 12 comes back
// as 12.0 because the field is a floating-point number.
TEST(ProtocolReader, FramesReadAndWriteBackAsPayloads) {
  const PayloadCase cases[] = {
      {"start with only game_name", R"({"type":"snapshot_start","game_name":"g"})", "snapshot_start",
       R"({"game_name":"g","protocol_version":1})"},
      {"start with total", R"({"type":"snapshot_start","game_name":"g","protocol_version":2,"total_entries":7})",
       "snapshot_start", R"({"game_name":"g","protocol_version":2,"total_entries":7})"},
      {"start with null total", R"({"type":"snapshot_start","game_name":"g","total_entries":null})", "snapshot_start",
       R"({"game_name":"g","protocol_version":1})"},
      {"entry defaults is_binary, integral mtime",
       R"({"type":"snapshot_entry","path":"a.gd","size":3,"mtime":12,"content_hash":"h"})", "snapshot_entry",
       R"({"path":"a.gd","size":3,"mtime":12.0,"content_hash":"h","is_binary":false})"},
      {"entry large mtime keeps plain form",
       R"({"content_hash":"h","mtime":1700000000.5,"size":0,"path":"p","type":"snapshot_entry"})", "snapshot_entry",
       R"({"path":"p","size":0,"mtime":1700000000.5,"content_hash":"h","is_binary":false})"},
      {"complete", R"({"type":"snapshot_complete","extra":[1,{"a":2}]})", "snapshot_complete", "{}"},
      {"file_content",
       R"({"type":"file_content","request_id":"r","path":"p","content":"\u00e9\n","encoding":"utf-8","content_hash":"h","size":3})",
       "file_content",
       "{\"request_id\":\"r\",\"path\":\"p\",\"content\":\"\xC3\xA9\\n\",\"encoding\":\"utf-8\",\"content_hash\":\"h\","
       "\"size\":3,\"is_binary\":false,\"truncated\":false}"},
      {"patch",
       R"({"type":"patch","path":"p","source":"external","content_hash":"h","size":1,"mtime":1.25,"is_binary":true})",
       "patch", R"({"path":"p","source":"external","content_hash":"h","size":1,"mtime":1.25,"is_binary":true})"},
      {"delete", R"({"type":"delete","path":"p","source":"user"})", "delete", R"({"path":"p","source":"user"})"},
      {"ack without new_hash", R"({"type":"ack","request_id":"r","path":"p"})", "ack",
       R"({"request_id":"r","path":"p","new_hash":null})"},
      {"ack with new_hash", R"({"type":"ack","request_id":"r","path":"p","new_hash":"n"})", "ack",
       R"({"request_id":"r","path":"p","new_hash":"n"})"},
      {"conflict",
       R"({"type":"conflict","request_id":"r","path":"p","server_hash":"s","server_size":9,"server_mtime":3})",
       "conflict", R"({"request_id":"r","path":"p","server_hash":"s","server_size":9,"server_mtime":3.0})"},
      {"error without request id", R"({"type":"error","code":"c","message":"m"})", "error",
       R"({"code":"c","message":"m"})"},
      {"error with null request id", R"({"type":"error","request_id":null,"code":"c","message":"m"})", "error",
       R"({"code":"c","message":"m"})"},
      {"agent_state with unknown keys", R"({"type":"agent_state","state":"idle","x":{"y":[null]},"z":null})",
       "agent_state", R"({"state":"idle"})"},
      {"agent_state with session", R"({"type":"agent_state","state":"generating","session_id":"s"})", "agent_state",
       R"({"state":"generating","session_id":"s"})"},
      {"surrounding whitespace", " \n{\"type\":\"snapshot_complete\"}\t ", "snapshot_complete", "{}"},
      {"escaped key", R"({"t\u0079pe":"delete","path":"p","source":"agent"})", "delete",
       R"({"path":"p","source":"agent"})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ServerMessage m = read_server_message(c.frame);
    EXPECT_EQ(tag_of(m), c.tag);
    EXPECT_EQ(korvel::json::to_text(record_to_json(m)), c.payload);
  }
}

// A tag that is a string but not a known one is no error, so newer message types do not break the
// reader. Tags are compared with their case: "Ack" is unknown, and its numeric request_id is
// therefore not checked either.
TEST(ProtocolReader, UnknownTagsAreCatchAll) {
  for (const char* frame : {R"({"type":"Ack","request_id":1})", R"({"type":"hello"})", R"({"type":""})"}) {
    SCOPED_TRACE(frame);
    EXPECT_TRUE(std::holds_alternative<Unknown>(read_server_message(frame)));
  }
}

TEST(ProtocolReader, FileRefIsRead) {
  auto m = read_server_message(
      R"({"type":"file_ref","request_id":"r","path":"big.bin","size":99,"content_hash":"h","url":"http://x/y"})");
  // std::get throws if the frame was read as another type, which fails the test.
  auto& r = std::get<FileRef>(m);
  EXPECT_EQ(r.url, "http://x/y");
  EXPECT_EQ(r.size, 99u);
  EXPECT_FALSE(r.is_binary);
}

// An exact text is given for missing and repeated fields; for the rest the wording is left open.
struct RejectCase {
  const char* name;
  const char* frame;
  const char* error; // exact text, or "" when only rejection matters
};

TEST(ProtocolReader, MalformedFramesAreRejected) {
  const RejectCase cases[] = {
      {"no type", R"({"path":"p"})", "missing field `type`"},
      {"type twice", R"({"type":"ack","type":"ack","request_id":"r","path":"p"})", "duplicate field `type`"},
      {"type is a number", R"({"type":5})", ""},
      {"type is null", R"({"type":null})", ""},
      {"missing required", R"({"type":"ack","request_id":"r"})", "missing field `path`"},
      {"duplicate known key", R"({"type":"ack","request_id":"r","path":"p","path":"q"})", "duplicate field `path`"},
      {"is_binary null",
       R"({"type":"snapshot_entry","path":"p","size":1,"mtime":1,"content_hash":"h","is_binary":null})", ""},
      {"truncated null",
       R"({"type":"file_content","request_id":"r","path":"p","content":"","encoding":"utf-8","content_hash":"h","size":0,"truncated":null})",
       ""},
      {"protocol_version null", R"({"type":"snapshot_start","game_name":"g","protocol_version":null})", ""},
      {"negative size", R"({"type":"snapshot_entry","path":"p","size":-1,"mtime":1,"content_hash":"h"})", ""},
      {"fractional size", R"({"type":"snapshot_entry","path":"p","size":1.5,"mtime":1,"content_hash":"h"})", ""},
      {"size too large",
       R"({"type":"snapshot_entry","path":"p","size":18446744073709551616,"mtime":1,"content_hash":"h"})", ""},
      {"u32 too large", R"({"type":"snapshot_start","game_name":"g","total_entries":4294967296})", ""},
      {"mtime as text", R"({"type":"patch","path":"p","source":"agent","content_hash":"h","size":1,"mtime":"1"})", ""},
      {"bad agent word", R"({"type":"agent_state","state":"busy"})", ""},
      {"bad encoding word",
       R"({"type":"file_content","request_id":"r","path":"p","content":"","encoding":"UTF-8","content_hash":"h","size":0})",
       ""},
      {"bad source word", R"({"type":"delete","path":"p","source":"robot"})", ""},
      {"string for bool",
       R"({"type":"patch","path":"p","source":"agent","content_hash":"h","size":1,"mtime":1,"is_binary":"true"})", ""},
      {"empty array", "[]", ""},
      {"array", R"(["ack","r","p"])", ""},
      {"null", "null", ""},
      {"number", "12", ""},
      {"string", R"("ack")", ""},
      {"two objects", R"({"type":"snapshot_complete"}{"type":"snapshot_complete"})", ""},
      {"trailing garbage", R"({"type":"snapshot_complete"} x)", ""},
      {"not json", "hello", ""},
      {"empty", "", ""},
      {"truncated", R"({"type":"ack")", ""},
      {"invalid utf-8", "{\"type\":\"delete\",\"path\":\"\xC3\x28\",\"source\":\"agent\"}", ""},
      {"lone surrogate escape", R"({"type":"delete","path":"\ud800","source":"agent"})", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string err = read_error(c.frame);
    // Acceptance and an empty message are separate failures, so even the cases without an exact
    // text must give some explanation.
    EXPECT_NE(err, "<read>");
    EXPECT_FALSE(err.empty());
    if (*c.error) { EXPECT_EQ(err, c.error); }
  }
}

// The brackets sit under an unknown key, so skipping a value needs a depth limit as much as
// reading one does. Recursing once for each of the 100000 levels could use up the stack and end
// the process before any error is raised.
TEST(ProtocolReader, DeepNestingIsAnErrorNotACrash) {
  std::string deep = R"({"type":"snapshot_complete","x":)" + std::string(100000, '[');
  EXPECT_NE(read_error(deep), "<read>");
}

// 8 * 1024 * 1024 is 8388608 bytes, the same number as the size in the frame. A parser may deliver
// a text this long in several pieces, and all of them have to end up in the content.
TEST(ProtocolReader, LargeInlineContentIsKeptWhole) {
  std::string content(8 * 1024 * 1024, 'a');
  content[1000] = '"'; // escapes split the text into parts
  std::string escaped;
  // append_string writes the surrounding quotes as well, which is why the frame below has none
  // around the content.
  korvel::json::append_string(escaped, content);
  std::string frame = R"({"type":"file_content","request_id":"r","path":"p","content":)" + escaped +
                      R"(,"encoding":"utf-8","content_hash":"h","size":8388608})";
  auto m = read_server_message(frame);
  EXPECT_EQ(std::get<FileContent>(m).content, content);
}

// The message is a variant, so one table can hold every kind of client message.
struct WriteCase {
  const char* name;
  ClientMessage message;
  const char* text;
};

// The comparison covers key order and spacing as well as values, with "type" first. A missing
// expected_hash is left out instead of being written as null. Quotes and line breaks are escaped,
// while the two bytes of U+00E9 go out as they are.
TEST(ProtocolWriter, ClientMessagesAreExact) {
  const WriteCase cases[] = {
      {"subscribe", Subscribe{}, R"({"type":"subscribe","protocol_version":1})"},
      {"get_file", GetFile{"req-1-2", "a/b.gd"}, R"({"type":"get_file","request_id":"req-1-2","path":"a/b.gd"})"},
      {"put without hash", PutFile{"r", "p", "x\"\n\xC3\xA9", Encoding::Utf8, std::nullopt},
       "{\"type\":\"put_file\",\"request_id\":\"r\",\"path\":\"p\",\"content\":\"x\\\"\\n\xC3\xA9\",\"encoding\":\"utf-"
       "8\"}"},
      {"put base64 with hash", PutFile{"outbox-3", "i.png", "AAE=", Encoding::Base64, "h"},
       R"({"type":"put_file","request_id":"outbox-3","path":"i.png","content":"AAE=","encoding":"base64","expected_hash":"h"})"},
      {"delete", DeleteFile{"r", "p", std::nullopt}, R"({"type":"delete_file","request_id":"r","path":"p"})"},
      {"delete with hash", DeleteFile{"r", "p", "h"},
       R"({"type":"delete_file","request_id":"r","path":"p","expected_hash":"h"})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(write_client_message(c.message), c.text);
  }
}

// The byte FF does not occur in UTF-8, so this content cannot be put into a JSON string. The
// writer throws rather than replace the byte, which would silently change the file; such content
// has to be sent as base64.
TEST(ProtocolWriter, InvalidUtf8TextIsAnError) {
  EXPECT_THROW(write_client_message(PutFile{"r", "p", "\xFF", Encoding::Utf8, std::nullopt}), ProtocolError);
}

// Turning a word into a value gives nothing for an unknown word instead of throwing. Case counts
// here as well: the reader takes "idle", but "Idle" has no value.
TEST(ProtocolWords, RoundTrip) {
  EXPECT_EQ(encoding_from_word(to_word(Encoding::Base64)), Encoding::Base64);
  EXPECT_EQ(patch_source_from_word("external"), PatchSource::External);
  EXPECT_EQ(agent_lifecycle_from_word("Idle"), std::nullopt);
}

} // namespace
