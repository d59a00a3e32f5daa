// The command dispatcher: name matching, the argument and state errors in the
// order the handlers read their parameters, and exactly one answer per call.
#include "main/dispatcher.hpp"

#include <gtest/gtest.h>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/json.hpp>

#include <future>

using namespace korvel;
using namespace korvel::main;
namespace bj = boost::json;
using namespace std::chrono_literals;

namespace {

// Registers small coroutine handlers in a Dispatcher and checks the text each call is answered
// with. Most tests go through call(), which packs a name and payload with an answer callback,
// passes them to dispatch() and waits on a future. Handlers read their parameters from the
// CommandContext, where a failed read ends the handler and becomes the error text. FakeStore is an
// empty type that only has to be found, so a test that needs arguments to be reached registers it
// in the app first.
struct FakeStore {};

// Reads its parameters the way the real read_local_file handler does: the store,
// then gameId and path.
boost::asio::awaitable<bj::value> read_like(CommandContext& ctx) {
  // The order of these three reads decides which error is reported, as the first failure leaves
  // the coroutine and the later parameters are not looked at.
  auto store = ctx.state<FakeStore>("store");
  auto game = ctx.str("gameId");
  auto path = ctx.str("path");
  co_return bj::value(game + ":" + path);
}

boost::asio::awaitable<bj::value> reveal_like(CommandContext& ctx) {
  auto game = ctx.str("gameId");
  // Empty both for a missing key and for null, which are answered alike with JSON null; a value of
  // another type is still an error.
  auto path = ctx.opt_str("path");
  co_return path ? bj::value(*path) : bj::value(nullptr);
}

boost::asio::awaitable<bj::value> list_like(CommandContext& ctx) {
  auto game = ctx.str("gameId");
  auto paths = ctx.str_array("cloudPaths");
  co_return bj::value(static_cast<int64_t>(paths.size()));
}

struct Dispatching : ::testing::Test {
  std::unique_ptr<App> app = std::make_unique<App>(Ports{}, 2);
  Dispatcher d;

  Dispatching() {
    d.set("read_local_file", read_like);
    d.set("reveal_local_folder", reveal_like);
    d.set("new_local_files", list_like);
  }

  // Dispatches and waits for the one answer (time-out: the test fails, not hangs).
  CommandAnswer call(std::string name, std::variant<bj::value, RawBytes> payload) {
    // The counter and the promise are shared with the callback because an answer may come after
    // the wait below has given up and this function has returned.
    auto answers = std::make_shared<std::atomic<int>>(0);
    auto promise = std::make_shared<std::promise<CommandAnswer>>();
    auto fut = promise->get_future();
    CommandCall c{std::move(name), std::move(payload), [answers, promise](CommandAnswer a) {
                    // Only the first answer sets the promise, as setting it twice would throw
                    // inside the callback. A second one shows up in the count checked below.
                    if (answers->fetch_add(1) == 0) promise->set_value(std::move(a));
                  }};
    // An unknown name makes dispatch() return false and no answer follows, so waiting would only
    // run into the time-out.
    if (!d.dispatch(*app, std::move(c))) return {false, "<not handled>"};
    if (fut.wait_for(20s) != std::future_status::ready) throw std::runtime_error("no answer");
    EXPECT_EQ(answers->load(), 1);
    return fut.get();
  }
  CommandAnswer call(std::string name, const char* args) { return call(std::move(name), bj::parse(args)); }
};

TEST_F(Dispatching, OnlyTheExactNamesAreCommands) {
  for (const char* name : {"READ_LOCAL_FILE", "Read_local_file", "read_local_file ", " read_local_file", "read_local",
                           "read_local_file_x", "", "nope"}) {
    // Case, blanks and partial names all matter: "read_local_file " with its trailing blank is
    // another name.
    EXPECT_EQ(call(name, "{}").text, "<not handled>") << name;
  }
  EXPECT_EQ(Dispatcher::command_not_found_text("nope"), "command nope not found");
}

TEST_F(Dispatching, EveryNameIsRoutedAndUnbuiltOnesSaySo) {
  Dispatcher fresh;
  for (auto name : kCommandNames) {
    // call() works on d, so the dispatcher without handlers takes its place for the call. The
    // fixture's own would run read_like for read_local_file and complain about gameId instead.
    std::swap(d, fresh);
    auto a = call(std::string(name), "{}");
    std::swap(d, fresh);
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(a.text, "not implemented: " + std::string(name));
  }
  // Pins the size of the table, so adding or removing a command means changing this number too.
  EXPECT_EQ(kCommandNames.size(), 28u);
}

TEST_F(Dispatching, ArgumentAndStateErrorsInReadingOrder) {
  // Without it every case below would end in the state error before any argument is read.
  app->state().manage(std::make_shared<FakeStore>());
  struct Case {
    const char* args;
    bool ok;
    const char* text;
  };
  // A successful answer is JSON text, hence the quotes within "7:a.txt", while an error is plain
  // text. Keys are matched by exact case: "gameid" is ignored as an extra key, and "GameId" leaves
  // gameId missing.
  const Case cases[] = {
      {R"({"gameId":"7","path":"a.txt"})", true, R"("7:a.txt")"},
      {R"({"gameId":"7","path":"a.txt","extra":1,"gameid":2})", true, R"("7:a.txt")"},
      {R"({"path":"a.txt"})", false, "command read_local_file missing required key gameId"},
      {R"({"gameId":7,"path":"a.txt"})", false,
       "invalid argument gameId of command read_local_file: expected a string, found a number"},
      {R"({"gameId":null,"path":"a.txt"})", false,
       "invalid argument gameId of command read_local_file: expected a string, found null"},
      {R"({"gameId":["7"]})", false,
       "invalid argument gameId of command read_local_file: expected a string, found an array"},
      // Two bad parameters: the first one read is named.
      {R"({"path":5})", false, "command read_local_file missing required key gameId"},
      {R"({"gameId":"7"})", false, "command read_local_file missing required key path"},
      {R"({"gameId":"7","path":{}})", false,
       "invalid argument path of command read_local_file: expected a string, found an object"},
      {R"({"GameId":"7","path":"a"})", false, "command read_local_file missing required key gameId"},
  };
  for (const auto& c : cases) {
    auto a = call("read_local_file", c.args);
    EXPECT_EQ(a.ok, c.ok) << c.args;
    EXPECT_EQ(a.text, c.text) << c.args;
  }
}

TEST_F(Dispatching, MissingStateIsReportedBeforeAnyArgument) {
  // The number is a wrong gameId as well, but the store is read first and its error wins.
  auto a = call("read_local_file", R"({"gameId":7})");
  EXPECT_FALSE(a.ok);
  EXPECT_EQ(a.text, "state not managed for parameter store of command read_local_file");
}

TEST_F(Dispatching, BytesPayloadNamesTheFirstKey) {
  app->state().manage(std::make_shared<FakeStore>());
  // Bytes have no keys to look up, so the first str() call fails and names its key; the store is
  // registered so that the handler gets that far.
  auto a = call("read_local_file", RawBytes{"\x01\x02"});
  EXPECT_FALSE(a.ok);
  EXPECT_EQ(a.text, "command read_local_file expected a value for key gameId but the call used a bytes payload");
}

TEST_F(Dispatching, OptionalAndArrayArguments) {
  struct Case {
    const char* cmd;
    const char* args;
    bool ok;
    const char* text;
  };
  // The array error tells a wrong value from a wrong element: "a" is "found a string", while the 1
  // in ["a",1] is "found a number in it".
  const Case cases[] = {
      {"reveal_local_folder", R"({"gameId":"7"})", true, "null"},
      {"reveal_local_folder", R"({"gameId":"7","path":null})", true, "null"},
      {"reveal_local_folder", R"({"gameId":"7","path":"sub/dir"})", true, R"("sub/dir")"},
      {"reveal_local_folder", R"({"gameId":"7","path":false})", false,
       "invalid argument path of command reveal_local_folder: expected a string, found a boolean"},
      {"new_local_files", R"({"gameId":"7","cloudPaths":["a","b"]})", true, "2"},
      {"new_local_files", R"({"gameId":"7","cloudPaths":[]})", true, "0"},
      {"new_local_files", R"({"gameId":"7"})", false, "command new_local_files missing required key cloudPaths"},
      {"new_local_files", R"({"gameId":"7","cloudPaths":"a"})", false,
       "invalid argument cloudPaths of command new_local_files: expected an array of strings, found a string"},
      {"new_local_files", R"({"gameId":"7","cloudPaths":["a",1]})", false,
       "invalid argument cloudPaths of command new_local_files: expected an array of strings, found a number in it"},
  };
  for (const auto& c : cases) {
    auto a = call(c.cmd, c.args);
    EXPECT_EQ(a.ok, c.ok) << c.cmd << " " << c.args;
    EXPECT_EQ(a.text, c.text) << c.cmd << " " << c.args;
  }
}

TEST_F(Dispatching, FailuresInsideHandlersAreAnsweredOnce) {
  struct Case {
    std::function<void()> fail;
    const char* text;
  };
  // An Error is meant for the user and passes through word for word, other standard exceptions get
  // the "internal error: " prefix, and a thrown 42 carries no text, so a fixed one is used.
  const Case cases[] = {
      {[] { throw Error("Game 7 is not linked to a local folder"); }, "Game 7 is not linked to a local folder"},
      {[] { throw std::runtime_error("boom"); }, "internal error: boom"},
      {[] { throw 42; }, "internal error: unknown failure"},
  };
  for (const auto& c : cases) {
    // Setting the same name again replaces the handler. The captured function lives in the lambda
    // and not in the coroutine frame, so the lambda must last while the coroutine runs; call()
    // waits for the answer before the next round replaces it.
    d.set("stop_sync", [fail = c.fail](CommandContext&) -> boost::asio::awaitable<bj::value> {
      fail();
      co_return nullptr;
    });
    auto a = call("stop_sync", "{}");
    EXPECT_FALSE(a.ok);
    EXPECT_EQ(a.text, c.text);
  }
}

TEST_F(Dispatching, ResultsAreWrittenAsOrderedJson) {
  d.set("write_local_mirror_file", [](CommandContext&) -> boost::asio::awaitable<bj::value> {
    // Keys are written in the order of insertion; sorted, skipped_reason would come first.
    bj::object o;
    o["wrote"] = true;
    o["skipped_reason"] = nullptr;
    co_return o;
  });
  auto a = call("write_local_mirror_file", "{}");
  EXPECT_TRUE(a.ok);
  EXPECT_EQ(a.text, R"({"wrote":true,"skipped_reason":null})");
}

TEST_F(Dispatching, CallsRunConcurrently) {
  // The first call waits until the second has run: with serialised calls it never would.
  auto second_ran = std::make_shared<std::promise<void>>();
  auto gate = second_ran->get_future().share();
  d.set("stop_sync", [gate](CommandContext& ctx) -> boost::asio::awaitable<bj::value> {
    boost::asio::steady_timer t(co_await boost::asio::this_coro::executor);
    // The wait suspends on a timer instead of blocking a thread. It gives up after 2000 rounds of
    // 5 ms, about 10 s, so serialised calls yield "false" within the 20 s allowed below.
    for (int i = 0; i < 2000 && gate.wait_for(0s) != std::future_status::ready; ++i) {
      t.expires_after(5ms);
      co_await t.async_wait(boost::asio::use_awaitable);
    }
    co_return bj::value(gate.wait_for(0s) == std::future_status::ready);
  });
  d.set("start_sync", [second_ran](CommandContext&) -> boost::asio::awaitable<bj::value> {
    second_ran->set_value();
    co_return nullptr;
  });
  std::promise<CommandAnswer> first;
  auto first_answer = first.get_future();
  // Dispatched directly, because call() would block on this answer and the second command could
  // never be sent.
  d.dispatch(*app, CommandCall{"stop_sync", bj::object{}, [&first](CommandAnswer a) { first.set_value(a); }});
  EXPECT_TRUE(call("start_sync", "{}").ok);
  ASSERT_EQ(first_answer.wait_for(20s), std::future_status::ready);
  EXPECT_EQ(first_answer.get().text, "true");
}

TEST_F(Dispatching, ACallDroppedAtShutdownStillAnswers) {
  d.set("start_sync", [](CommandContext&) -> boost::asio::awaitable<bj::value> {
    // Long enough that the coroutine is certainly still suspended when the app goes away.
    boost::asio::steady_timer t(co_await boost::asio::this_coro::executor, std::chrono::hours(1));
    co_await t.async_wait(boost::asio::use_awaitable);
    co_return nullptr;
  });
  std::vector<CommandAnswer> answers;
  std::mutex m;
  d.dispatch(*app, CommandCall{"start_sync", bj::object{}, [&](CommandAnswer a) {
                                 std::lock_guard l(m);
                                 answers.push_back(a);
                               }});
  std::this_thread::sleep_for(50ms); // let the task reach its timer
  // Destroys the waiting coroutine. Its answer must have been given by the time reset() returns,
  // since the vector is read right after without the lock.
  app.reset();
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_FALSE(answers[0].ok);
  EXPECT_EQ(answers[0].text, "internal error: the command ended without an answer");
}

// The one wire form both backends answer in: a value goes in as JSON text, an error as
// a JSON string (escaped, invalid UTF-8 repaired), after the call's own id.
TEST(AnswerText, ValuesAndErrorsAfterTheCallsId) {
  struct Case {
    const char* id;
    bool ok;
    std::string body;
    const char* want;
  };
  // The id is already JSON text and is copied as it stands, so 7 stays a number and "x-1" brings
  // its own quotes. In the raw strings \n is a backslash and an n, the escaped form of the real
  // newline in the body.
  const Case cases[] = {
      {"7", true, R"({"a":[1,2]})", R"({"id":7,"ok":true,"value":{"a":[1,2]}})"},
      {R"("x-1")", true, "null", R"({"id":"x-1","ok":true,"value":null})"},
      {"null", false, "invalid request", R"({"id":null,"ok":false,"error":"invalid request"})"},
      {"3", false, "say \"no\"\nthen stop", R"({"id":3,"ok":false,"error":"say \"no\"\nthen stop"})"},
      {"4", false, "bad \xff byte", "{\"id\":4,\"ok\":false,\"error\":\"bad \xef\xbf\xbd byte\"}"},
  };
  for (const auto& c : cases) EXPECT_EQ(answer_text(c.id, c.ok, c.body), c.want) << c.body;
}

} // namespace
