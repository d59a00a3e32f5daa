/*
 * Follows the sync rules from document to answer. parse_spec reads a JSON document into a
 * RulesSpec, SyncRules::from_spec prepares its lists for lookup, and union_of merges two prepared
 * sets. is_sync_readonly, is_protected_path and is_extension_allowed then judge a path by a rule
 * set, an engine or rules built on the spot. The built-in documents are checked first, then the
 * answers for a table of paths, then the helpers for lower case and extensions, and last the
 * reader's errors and limits.
 */
#include "mirror/rules.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace korvel::mirror {
namespace {

// The environment variable, if set, takes the place of the directory compiled in. Binary mode
// keeps line ends as they are, which a byte-for-byte comparison needs. A file that cannot be
// opened reads as an empty string, so it shows up as a failed comparison and not as an exception.
std::string read_source(const std::string& name) {
  const char* dir = std::getenv("KORVEL_SOURCE_DIR");
  std::ifstream in(std::string(dir ? dir : KORVEL_SOURCE_DIR) + "/" + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The program carries its own copy of both documents. A stale copy fails here even if it differs
// only in white space.
TEST(RulesDocuments, EmbeddedBytesEqualTheFiles) {
  EXPECT_EQ(godot_rules_document(), read_source("sync_rules.json"));
  EXPECT_EQ(web_rules_document(), read_source("sync_rules.web.json"));
}

// Adding or removing an entry in one of the counted lists means changing its number here. The
// first and last extension also show that a spec keeps the order of the document.
TEST(RulesDocuments, BuiltInDocumentsReadIntoTheListedValues) {
  auto godot = parse_spec("sync_rules.json", godot_rules_document());
  auto web = parse_spec("sync_rules.web.json", web_rules_document());
  EXPECT_EQ(godot.version, 1u);
  EXPECT_EQ(web.version, 1u);
  // 8388608 is 8 * 1024 * 1024 bytes, or 8 MiB.
  EXPECT_EQ(godot.inline_max_bytes, 8388608u);
  EXPECT_EQ(web.inline_max_bytes, 8388608u);
  EXPECT_EQ(godot.allowed_extensions.size(), 42u);
  EXPECT_EQ(godot.allowed_extensions.front(), "gd");
  EXPECT_EQ(godot.allowed_extensions.back(), "ts");
  EXPECT_EQ(web.allowed_extensions.size(), 44u);
  EXPECT_EQ(web.allowed_extensions.front(), "ts");
  EXPECT_EQ(web.allowed_extensions.back(), "py");
  EXPECT_EQ(godot.allowed_extensionless_files.size(), 6u);
  EXPECT_EQ(web.allowed_extensionless_files.size(), 4u);
  EXPECT_EQ(godot.protected_dirs.size(), 16u);
  EXPECT_EQ(web.protected_dirs.size(), 12u);
  EXPECT_EQ(godot.protected_files.size(), 3u);
  EXPECT_EQ(web.protected_files.size(), 4u);
  // Prefixes still carry their trailing slash at this stage; from_spec trims it.
  EXPECT_EQ(godot.sync_readonly_prefixes, (std::vector<std::string>{"addons/", ".korvel_meta.json", ".korvel/"}));
  EXPECT_EQ(web.sync_readonly_prefixes,
            (std::vector<std::string>{".korvel_meta.json", ".korvel/", "vite.config.ts", "tsconfig.json"}));
  EXPECT_EQ(godot.hidden_file_basenames, (std::vector<std::string>{".gdkeep"}));
  EXPECT_TRUE(web.hidden_file_basenames.empty());
}

TEST(RulesDocuments, UnionHoldsBothEngines) {
  const auto& u = all_rules().union_rules;
  // The two documents list 42 and 44 extensions, 86 together. With 56 left after merging, 30
  // entries were repeats.
  EXPECT_EQ(u.allowed_extensions.size(), 56u);
  EXPECT_EQ(u.inline_max_bytes, 8388608u);
  // The documents say "addons/" and ".korvel/"; lookups need the trimmed form.
  EXPECT_TRUE(u.sync_readonly_prefixes.count("addons"));
  EXPECT_TRUE(u.sync_readonly_prefixes.count(".korvel"));
  EXPECT_TRUE(u.sync_readonly_prefixes.count("vite.config.ts"));
  EXPECT_TRUE(u.protected_dirs.count(".vite"));
  EXPECT_TRUE(u.protected_dirs.count(".prop_orient"));
}

// Lists are joined, but the limit is the lower of the two, so a file small enough for the union is
// small enough for either engine. Here 10 and 7 give 7, while {x} and {y} give two extensions.
TEST(RulesDocuments, UnionTakesTheSmallerInlineLimit) {
  SyncRules a, b;
  a.inline_max_bytes = 10;
  b.inline_max_bytes = 7;
  a.allowed_extensions = {"x"};
  b.allowed_extensions = {"y"};
  auto u = SyncRules::union_of(a, b);
  EXPECT_EQ(u.inline_max_bytes, 7u);
  EXPECT_EQ(u.allowed_extensions.size(), 2u);
}

// ---- the three checks, per selector -------------------------------------------------

struct Expect {
  // The answers of one check for the three selectors. The brace initializers below depend on this
  // order.
  bool godot, web, uni;
};
// One path with its expected answers. The path points at a string literal, so it outlives the
// copies of the case that GoogleTest keeps.
struct CheckCase {
  const char* path;
  Expect readonly, prot, allowed;
};

class RuleChecks : public ::testing::TestWithParam<CheckCase> {};

// Each path goes through nine lookups by rule set and then six by engine.
TEST_P(RuleChecks, AnswerPerSelector) {
  const auto& c = GetParam();
  const Expect got_ro{is_sync_readonly(RuleSet::Godot, c.path), is_sync_readonly(RuleSet::Web, c.path),
                      is_sync_readonly(RuleSet::Union, c.path)};
  const Expect got_pr{is_protected_path(RuleSet::Godot, c.path), is_protected_path(RuleSet::Web, c.path),
                      is_protected_path(RuleSet::Union, c.path)};
  const Expect got_al{is_extension_allowed(RuleSet::Godot, c.path), is_extension_allowed(RuleSet::Web, c.path),
                      is_extension_allowed(RuleSet::Union, c.path)};
  // Expect has no comparison operator, so the members are compared one by one. A failure names the
  // check and the path, but not the selector that differed.
  auto same = [](Expect a, Expect b) { return a.godot == b.godot && a.web == b.web && a.uni == b.uni; };
  EXPECT_TRUE(same(got_ro, c.readonly)) << "readonly " << c.path;
  EXPECT_TRUE(same(got_pr, c.prot)) << "protected " << c.path;
  EXPECT_TRUE(same(got_al, c.allowed)) << "allowed " << c.path;
  // The engine forms choose the same rules as the matching rule sets.
  EXPECT_EQ(is_sync_readonly(EngineKind::Godot, c.path), got_ro.godot);
  EXPECT_EQ(is_sync_readonly(EngineKind::Web, c.path), got_ro.web);
  EXPECT_EQ(is_protected_path(EngineKind::Godot, c.path), got_pr.godot);
  EXPECT_EQ(is_protected_path(EngineKind::Web, c.path), got_pr.web);
  EXPECT_EQ(is_extension_allowed(EngineKind::Godot, c.path), got_al.godot);
  EXPECT_EQ(is_extension_allowed(EngineKind::Web, c.path), got_al.web);
}

// GODOT and WEB are true for the union as well: merging only adds list entries, so whatever one
// engine's rules match, the merged rules match too.
constexpr Expect ALL{true, true, true}, NONE{false, false, false}, GODOT{true, false, true}, WEB{false, true, true};

// Supplies the cases for the parameterized test above. Directory names are compared with their
// case, so node_modules is protected and Node_Modules is not, while icon.PNG is allowed. A
// read-only prefix has to match from the first component: sub/addons, ./addons and /addons do not
// match, but the doubled slash in addons//x.gd makes no difference. Protected names also match
// below the top, as in sub/export_presets.cfg. Only the part after the last dot is the extension,
// so x.gd.local-20250301-091502 is not allowed.
INSTANTIATE_TEST_SUITE_P(
    Table, RuleChecks,
    ::testing::Values(
        //          path                          readonly protected allowed
        CheckCase{"addons/plugin/plugin.gd", GODOT, NONE, GODOT}, CheckCase{"Addons/x.gd", NONE, NONE, GODOT},
        CheckCase{"sub/addons/x.gd", NONE, NONE, GODOT}, CheckCase{"addons", GODOT, NONE, NONE},
        CheckCase{".korvel_meta.json", ALL, NONE, ALL}, CheckCase{"sub/.korvel_meta.json", NONE, NONE, ALL},
        CheckCase{".korvel/state.json", ALL, WEB, ALL}, CheckCase{"./addons/x.gd", NONE, NONE, GODOT},
        CheckCase{"/addons/x.gd", NONE, NONE, GODOT}, CheckCase{"../addons/x.gd", NONE, NONE, GODOT},
        CheckCase{"addons//x.gd", GODOT, NONE, GODOT}, CheckCase{"vite.config.ts", WEB, WEB, ALL},
        CheckCase{"tsconfig.json", WEB, WEB, ALL}, CheckCase{"src/node_modules/pkg/index.js", NONE, ALL, ALL},
        CheckCase{"src/Node_Modules/x.js", NONE, NONE, ALL}, CheckCase{".godot/imported/icon.png", NONE, ALL, ALL},
        CheckCase{"a/.godotrc", NONE, ALL, NONE}, CheckCase{"a/.Godot", NONE, NONE, NONE},
        CheckCase{"export_presets.cfg", NONE, GODOT, GODOT}, CheckCase{"sub/export_presets.cfg", NONE, GODOT, GODOT},
        CheckCase{".git/config", NONE, ALL, NONE}, CheckCase{"x/.build_result.json/y.gd", NONE, ALL, GODOT},
        CheckCase{"icon.PNG", NONE, NONE, ALL}, CheckCase{"Makefile", NONE, NONE, NONE},
        CheckCase{"LICENSE", NONE, NONE, ALL}, CheckCase{"README", NONE, NONE, ALL},
        CheckCase{"README.md", NONE, NONE, ALL}, CheckCase{".gitignore", NONE, NONE, ALL},
        CheckCase{".gdkeep", NONE, NONE, GODOT}, CheckCase{".env", NONE, NONE, NONE},
        CheckCase{"notes.", NONE, NONE, NONE}, CheckCase{"icon.png.import", NONE, NONE, GODOT},
        CheckCase{"scene.tsx", NONE, NONE, WEB}, CheckCase{"scenes/main.tscn", NONE, NONE, GODOT},
        CheckCase{"x.gd.local-20250301-091502", NONE, NONE, NONE}, CheckCase{"scripts/../icon.png", NONE, NONE, ALL},
        CheckCase{"a/..", NONE, NONE, NONE}, CheckCase{"", NONE, NONE, NONE}, CheckCase{"/", NONE, NONE, NONE},
        // A Kelvin sign lower-cases to ASCII "k": "\u212Atx2" reads as "ktx2".
        CheckCase{"tex.\u212ATX2", NONE, NONE, WEB}));

TEST(RuleChecks, NamesThatAreNotUtf8) {
  // An extension that is not UTF-8 falls back to the extension-less list, which a
  // non-UTF-8 name never matches; a valid extension after a bad stem still counts.
  EXPECT_FALSE(is_extension_allowed(RuleSet::Union, "a.p\xffng"));
  EXPECT_TRUE(is_extension_allowed(RuleSet::Union, "\xff.png"));
  // A directory name that is not UTF-8 matches no protected name; the check answers false instead
  // of failing.
  EXPECT_FALSE(is_protected_path(RuleSet::Union, "\xff/x.png"));
}

// A read-only prefix may span several components, and it is matched by whole components, not by
// characters.
TEST(RuleChecks, MultiComponentReadonlyPrefix) {
  RulesSpec spec;
  spec.sync_readonly_prefixes = {"a/b/", "c//"};
  auto rules = SyncRules::from_spec(spec);
  EXPECT_TRUE(rules.sync_readonly_prefixes.count("a/b"));
  EXPECT_TRUE(rules.sync_readonly_prefixes.count("c"));
  EXPECT_TRUE(is_sync_readonly(rules, "a/b"));
  EXPECT_TRUE(is_sync_readonly(rules, "a/b/c.txt"));
  // Doubled slashes and inner single dots are dropped from the path before it is compared, so this
  // reads as a/b/c.txt.
  EXPECT_TRUE(is_sync_readonly(rules, "a//b/./c.txt"));
  // As plain text "a/b" is a prefix of "a/bc.txt", but bc.txt is a different component.
  EXPECT_FALSE(is_sync_readonly(rules, "a/bc.txt"));
  // The parent of a read-only directory is not read-only itself.
  EXPECT_FALSE(is_sync_readonly(rules, "a"));
  EXPECT_TRUE(is_sync_readonly(rules, "c/d"));
  RulesSpec slash;
  slash.sync_readonly_prefixes = {"/"};
  // Trimming a lone slash leaves nothing, and the empty entry is kept in the set rather than
  // dropped.
  EXPECT_TRUE(SyncRules::from_spec(slash).sync_readonly_prefixes.count(""));
}

// The prepared rules treat case differently from list to list. Extensions are stored in lower case
// by the full Unicode mapping, so the Kelvin sign is stored as "k".
TEST(RuleChecks, CompiledListsLowerCaseOnlyExtensions) {
  RulesSpec spec;
  spec.allowed_extensions = {"PNG", "\u212A"};
  spec.allowed_extensionless_files = {"Makefile"};
  spec.protected_dirs = {"Build"};
  auto rules = SyncRules::from_spec(spec);
  EXPECT_TRUE(rules.allowed_extensions.count("png"));
  EXPECT_TRUE(rules.allowed_extensions.count("k"));
  // The list says Makefile, yet MAKEFILE is allowed: names without an extension match in either
  // case. Protected directories do not, as the last two checks show.
  EXPECT_TRUE(is_extension_allowed(rules, "MAKEFILE"));
  EXPECT_TRUE(is_protected_path(rules, "Build/x"));
  EXPECT_FALSE(is_protected_path(rules, "build/x"));
}

TEST(LowerCase, FullUnicodeMappings) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"PNG", "png"},           {"\u212A", "k"},                                          // Kelvin sign
      {"\u0130", "i\u0307"},                                                              // capital I with dot above
      {"\u00C4BC", "\u00E4bc"}, {"\u039F\u0394\u039F\u03A3", "\u03BF\u03B4\u03BF\u03C2"}, // final sigma
      {"\u03A3A", "\u03C3a"},   {"\u1E9E", "\u00DF"},
      {"already", "already"},
  };
  for (const auto& c : cases) EXPECT_EQ(to_lower(c.in), c.out) << c.in;
}

// No extension and an empty extension are different answers: "README" has none, "notes." has an
// empty one. A dot that opens the name does not start an extension, so .gitignore has none while
// .eslintrc.json has json. Dots in parent directories do not count.
TEST(FileNames, ExtensionsFollowTheLastDot) {
  struct Case {
    const char* path;
    std::optional<std::string> ext;
  } cases[] = {
      {"a/b.txt", "txt"},         {"a.b.c", "c"},         {".gitignore", std::nullopt},
      {".eslintrc.json", "json"}, {"notes.", ""},         {"...", ""},
      {"README", std::nullopt},   {"a/..", std::nullopt}, {"dir.d/file", std::nullopt},
  };
  for (const auto& c : cases) {
    auto got = extension_of(c.path);
    // The result is copied into an optional string so that both sides of the comparison have the
    // same type.
    EXPECT_EQ(got ? std::optional<std::string>(std::string(*got)) : std::nullopt, c.ext) << c.path;
  }
}

// ---- reading documents ---------------------------------------------------------------

std::string doc(const std::string& replace_key = "", const std::string& with = "") {
  std::string fields[][2] = {{"version", "1"},
                             {"inline_max_bytes", "8388608"},
                             {"allowed_extensions", "[\"gd\"]"},
                             {"allowed_extensionless_files", "[]"},
                             {"protected_dirs", "[]"},
                             {"protected_files", "[]"},
                             {"sync_readonly_prefixes", "[]"},
                             {"hidden_file_basenames", "[]"}};
  // This member comes first and is always present, so each later field, and a replacement too, has
  // to begin with a comma. Its nested "version" must neither count as a repeat nor replace the
  // top-level one.
  std::string out = "{\"_comment\": {\"nested\": [1, {\"version\": 2}]}";
  for (auto& f : fields) {
    if (f[0] == replace_key) {
      out += with;
      continue;
    }
    out += ", \"" + f[0] + "\": " + f[1];
  }
  return out + "}";
}

// Only top-level keys count, and they are compared after escapes are decoded.
TEST(RulesParse, AcceptsUnknownKeysAndNestedRepeats) {
  auto spec = parse_spec("x.json", doc());
  EXPECT_EQ(spec.allowed_extensions, std::vector<std::string>{"gd"});
  EXPECT_NO_THROW(parse_spec("x.json", doc("", "") + ""));
  // A key spelled with an escape is still that key; a known key inside another value is not top-level.
  auto escaped = doc("version", ", \"vers\\u0069on\": 3");
  EXPECT_EQ(parse_spec("x.json", escaped).version, 3u);
}

TEST(RulesParse, RefusesMalformedDocuments) {
  struct Case {
    std::string text;
    std::string message_part;
  } cases[] = {
      {"not json", "x.json is malformed: "},
      {"[1, 2]", "must be a JSON object"},
      {doc("hidden_file_basenames", ""), "missing key \"hidden_file_basenames\""},
      {doc("version", ", \"version\": -1"), "\"version\""},
      {doc("version", ", \"version\": 4294967296"), "\"version\""},
      {doc("version", ", \"version\": 1.0"), "\"version\""},
      {doc("version", ", \"version\": \"1\""), "\"version\""},
      {doc("inline_max_bytes", ", \"inline_max_bytes\": null"), "\"inline_max_bytes\""},
      {doc("protected_dirs", ", \"protected_dirs\": [\"a\", 1]"), "\"protected_dirs\""},
      {doc("protected_dirs", ", \"protected_dirs\": \"a\""), "\"protected_dirs\""},
      {doc("version", ", \"version\": 1, \"version\": 1"), "key \"version\" appears more than once"},
      {doc("protected_files", ", \"protected_files\": [], \"prot\\u0065cted_files\": []"),
       "key \"protected_files\" appears more than once"},
  };
  for (const auto& c : cases) {
    try {
      parse("x.json", c.text);
      // Records a failure and goes on, so one wrongly accepted document does not hide the cases
      // after it.
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const RulesError& e) {
      // Finding the text at position 0 means the message starts with it: errors have to name the
      // document first.
      EXPECT_EQ(std::string(e.what()).rfind("x.json is malformed: ", 0), 0u) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.message_part), std::string::npos) << e.what();
    }
  }
}

// 18446744073709551615 is 2^64 - 1, which a double cannot hold exactly, so the number has to be
// read as an integer all the way. 4294967295 is the last version accepted; the next value is among
// the refused cases above.
TEST(RulesParse, AcceptsLargestValues) {
  auto spec = parse_spec("x.json", doc("inline_max_bytes", ", \"inline_max_bytes\": 18446744073709551615"));
  EXPECT_EQ(spec.inline_max_bytes, UINT64_MAX);
  EXPECT_EQ(parse_spec("x.json", doc("version", ", \"version\": 4294967295")).version, UINT32_MAX);
}

TEST(RulesText, EngineAndRuleSetNames) {
  EXPECT_EQ(to_string(EngineKind::Godot), "Godot");
  EXPECT_EQ(to_string(EngineKind::Web), "Web");
  EXPECT_EQ(rule_set_of(EngineKind::Web), RuleSet::Web);
  EXPECT_EQ(rule_set_of(EngineKind::Godot), RuleSet::Godot);
}

} // namespace
} // namespace korvel::mirror
