// The path cases in native/sync_rules.cases.json are also run by the web interface's
// rules test; both sides read the same table so that they cannot drift apart.
#include "mirror/rules.hpp"

#include <gtest/gtest.h>
#include <boost/json.hpp>

#include <fstream>
#include <sstream>

using namespace korvel::mirror;
namespace bj = boost::json;

namespace {

bj::array load_cases() {
  std::ifstream in(std::string(KORVEL_SOURCE_DIR) + "/sync_rules.cases.json", std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return bj::parse(text.str()).as_object().at("cases").as_array();
}

// The table's answer for one column, or the native override when the case has one.
bool expected(const bj::object& c, const char* column) {
  if (const auto* native = c.if_contains("native"))
    if (const auto* v = native->as_object().if_contains(column)) return v->as_bool();
  return c.at(column).as_bool();
}

} // namespace

TEST(SharedRuleCases, NativeUnionRulesAnswerTheTable) {
  const bj::array cases = load_cases();
  ASSERT_GT(cases.size(), 10u);
  for (const auto& v : cases) {
    const auto& c = v.as_object();
    const std::string path(c.at("path").as_string());
    EXPECT_EQ(is_protected_path(RuleSet::Union, path), expected(c, "protected")) << "protected " << path;
    EXPECT_EQ(is_sync_readonly(RuleSet::Union, path), expected(c, "readonly")) << "readonly " << path;
  }
}
