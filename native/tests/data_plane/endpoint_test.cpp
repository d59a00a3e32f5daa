/*
 * Turns literal WebSocket addresses, server answers and file references into data-plane addresses,
 * hashes, refusal codes and status text, and compares the results. There is no server or fixture,
 * so the tests share no state and can run in any order. Failures are expected as korvel::Error,
 * matched by the start of the message where the tables call it a prefix.
 */
#include "sync/endpoint.hpp"
#include "core/error.hpp"
#include "core/percent_encode.hpp"

#include <gtest/gtest.h>

using namespace korvel::sync;

TEST(ParseWsUrl, DerivesBaseTokenAndBackend) {
  struct Case {
    const char* url;
    const char* base;
    const char* token;
    // An absent parameter gives nullopt, while "storage_backend=" gives an empty string, so the
    // two stay distinct.
    std::optional<std::string> backend;
  };
  // The base ends before the last /sync/ segment, so /x/sync/sync/7 keeps /x/sync; with no such
  // segment the path is dropped. A "+" in the token decodes to a space, and the last of two tokens
  // wins.
  const Case cases[] = {
      {"wss://H/base/sync/7/ws?token=T&storage_backend=S", "https://H/base", "T", "S"},
      {"wss://H:8443/base/sync/7/ws?token=T", "https://H:8443/base", "T", std::nullopt},
      {"ws://h.example:80/sync/7?token=a+b%2Bc", "http://h.example", "a b+c", std::nullopt},
      {"wss://h:444/x/sync/sync/7?token=t", "https://h:444/x/sync", "t", std::nullopt},
      {"ws://127.0.0.1:9000/games/ws?token=1&token=2&storage_backend=", "http://127.0.0.1:9000", "2", ""},
      {"WSS://Host/a/sync/1?x=1&token=z#frag", "https://Host/a", "z", std::nullopt},
  };
  for (const auto& c : cases) {
    SyncEndpoint ep = parse_ws_url(c.url);
    EXPECT_EQ(ep.http_base, c.base) << c.url;
    EXPECT_EQ(ep.token, c.token) << c.url;
    EXPECT_EQ(ep.storage_backend, c.backend) << c.url;
  }
}

TEST(ParseWsUrl, RefusesUnusableUrls) {
  struct Case {
    const char* url;
    const char* error_prefix;
  };
  const Case cases[] = {
      {"not a url", "bad ws url: "},
      {"https://h/sync/1?token=t", "unexpected ws scheme https"},
      {"ws:///sync/1?token=t", "ws url has no host"},
      {"ws://h/sync/1", "ws url has no token"},
      {"ws://h/sync/1?token=", "ws url has no token"},
  };
  for (const auto& c : cases) {
    try {
      parse_ws_url(c.url);
      // Reached when the parser returns normally, so a wrongly accepted url cannot pass unnoticed.
      ADD_FAILURE() << c.url << " was accepted";
    } catch (const korvel::Error& e) {
      EXPECT_EQ(std::string(e.what()).rfind(c.error_prefix, 0), 0u) << c.url << " -> " << e.what();
    }
  }
}

TEST(UrlencodingEncode, EncodesEverythingButUnreserved) {
  EXPECT_EQ(korvel::percent_encode("a/b c.gd"), "a%2Fb%20c.gd");
  EXPECT_EQ(korvel::percent_encode(""), "");
  EXPECT_EQ(korvel::percent_encode("A-z_0.9~"), "A-z_0.9~");
  // Encoding goes byte by byte with upper-case hex, so the two-byte character becomes two escapes.
  EXPECT_EQ(korvel::percent_encode("#+&=\xC3\xA9"), "%23%2B%26%3D%C3%A9");
}

TEST(RawRefusal, RecognisesServerCodes) {
  EXPECT_EQ(raw_refusal(409, "anything"), "conflict");
  // For 403 the code must be a string inside a detail object; 409 needs no readable body.
  EXPECT_EQ(raw_refusal(403, R"({"detail": {"code": "write_blocked"}})"), "write_blocked");
  EXPECT_EQ(raw_refusal(403, "<html>"), std::nullopt);
  EXPECT_EQ(raw_refusal(403, R"({"detail": "write_blocked"})"), std::nullopt);
  EXPECT_EQ(raw_refusal(403, R"({"detail": {"code": 5}})"), std::nullopt);
}

TEST(PutResp, RequiresExactlyOneNewHash) {
  EXPECT_EQ(parse_put_resp(R"({"new_hash":"abc","other":1})"), "abc");
  // A nested new_hash does not count towards the one required at the top level.
  EXPECT_EQ(parse_put_resp(R"({"nested":{"new_hash":"x"},"new_hash":"y"})"), "y");
  auto error_of = [](const char* body) {
    try {
      parse_put_resp(body);
    } catch (const korvel::Error& e) { return std::string(e.what()); }
    return std::string("accepted");
  };
  EXPECT_EQ(error_of(R"({"hash":"abc"})"), "missing field `new_hash`");
  EXPECT_EQ(error_of(R"({"new_hash":"a","new_hash":"b"})"), "duplicate field `new_hash`");
  EXPECT_NE(error_of("{"), "accepted");
}

TEST(StatusText, UsesStandardPhrases) {
  EXPECT_EQ(status_text(404), "404 Not Found");
  EXPECT_EQ(status_text(409), "409 Conflict");
  EXPECT_EQ(status_text(500), "500 Internal Server Error");
  EXPECT_EQ(status_text(599), "599 <unknown status code>");
}

TEST(FileRefAddress, StaysOnTheDataPlaneOrigin) {
  SyncEndpoint ep{"https://h:8443/base", "t#k+1", "s3"};
  EXPECT_EQ(file_ref_address(ep, "/sync/7/file?path=a.png"),
            "https://h:8443/base/sync/7/file?path=a.png&token=t%23k%2B1&storage_backend=s3");
  EXPECT_EQ(file_ref_address({"http://h", "t", std::nullopt}, "/blob/1"), "http://h/blob/1?token=t");
  for (const char* hostile : {"@evil.example/x", "//evil.example/x", "https://evil.example/x", "", "x/y",
                              "/\\evil.example", "/a b", "/a#frag"}) {
    EXPECT_THROW(file_ref_address(ep, hostile), korvel::Error) << hostile;
  }
}

TEST(RedactToken, HidesTokenValues) {
  EXPECT_EQ(redact_token("GET /x?path=a&token=secret&storage_backend=s3 failed"),
            "GET /x?path=a&token=[redacted]&storage_backend=[redacted] failed");
}
