#pragma once
// The sync rules: which files of a mirror folder take part in sync, which are
// protected (cloud writes and deletes pass them by, nothing is offered for upload or
// reported there) and which are engine-owned ("sync-readonly": never uploaded).
// Compiled once per process from the two rules documents built into the program.
#include "core/error.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace korvel::mirror {

// The engine of a game. Text form (log lines): "Godot" or "Web".
enum class EngineKind { Godot, Web };
std::string_view to_string(EngineKind kind);

// The rules a check uses: one engine's, or the union of both (used where no running
// session tells the engine).
enum class RuleSet { Godot, Web, Union };
RuleSet rule_set_of(EngineKind kind);
std::string_view to_string(RuleSet set);

// A rules document as read, key by key.
struct RulesSpec {
  std::uint32_t version = 0;
  std::uint64_t inline_max_bytes = 0;
  std::vector<std::string> allowed_extensions;
  std::vector<std::string> allowed_extensionless_files;
  std::vector<std::string> protected_dirs;
  std::vector<std::string> protected_files;
  std::vector<std::string> sync_readonly_prefixes;
  std::vector<std::string> hidden_file_basenames;
};

// A set of names that string_views can be looked up in without a copy.
struct NameHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};
using NameSet = std::unordered_set<std::string, NameHash, std::equal_to<>>;

// The compiled rules of one engine, or of the union of both.
struct SyncRules {
  NameSet allowed_extensions;          // lower-cased
  NameSet allowed_extensionless_files; // lower-cased
  NameSet protected_dirs;              // as written
  NameSet protected_files;             // as written
  NameSet sync_readonly_prefixes;      // trailing "/" removed
  std::uint64_t inline_max_bytes = 0;

  static SyncRules from_spec(const RulesSpec& spec);
  // Each set is the union; inline_max_bytes is the smaller of the two.
  static SyncRules union_of(const SyncRules& a, const SyncRules& b);
};

// Reads a document into a RulesSpec. Throws RulesError with "{name} is malformed: {why}"
// when it is not JSON, a key is missing, repeated or of the wrong type.
RulesSpec parse_spec(std::string_view name, std::string_view text);
// parse_spec + SyncRules::from_spec.
SyncRules parse(std::string_view name, std::string_view text);

struct RulesError : Exception {
  using Exception::Exception;
};

struct AllRules {
  SyncRules godot;
  SyncRules web;
  SyncRules union_rules;
};

// The process-wide rules, built on first use from the built-in documents. A malformed
// built-in document is a broken build: the message is logged and the process ends.
const AllRules& all_rules();
const SyncRules& rules_for(RuleSet set);
const SyncRules& rules_for(EngineKind kind);

// The built-in documents' bytes, exactly as embedded.
std::string_view godot_rules_document(); // "sync_rules.json"
std::string_view web_rules_document();   // "sync_rules.web.json"

// The three questions, for a wire path (components joined by "/"). Name checks are
// case-sensitive; extensions and extension-less names compare lower-cased.
bool is_sync_readonly(RuleSet set, std::string_view path);
bool is_sync_readonly(EngineKind kind, std::string_view path);
bool is_protected_path(RuleSet set, std::string_view path);
bool is_protected_path(EngineKind kind, std::string_view path);
bool is_extension_allowed(RuleSet set, std::string_view path);
bool is_extension_allowed(EngineKind kind, std::string_view path);

// The same checks against explicit rules (documents other than the built-in ones).
bool is_sync_readonly(const SyncRules& rules, std::string_view path);
bool is_protected_path(const SyncRules& rules, std::string_view path);
bool is_extension_allowed(const SyncRules& rules, std::string_view path);

// The last component of a wire path when it is a plain name ("a/b.txt" -> "b.txt";
// none for "", "/", "a/.." ...), and that name's extension: the text after its last
// "." (none without a "." or when the only "." leads; "" for a name ending in ".").
std::optional<std::string_view> file_name_of(std::string_view path);
std::optional<std::string_view> extension_of_name(std::string_view name);
std::optional<std::string_view> extension_of(std::string_view path);

// Full Unicode lower-casing of UTF-8 text (invalid sequences become U+FFFD).
std::string to_lower(std::string_view utf8);

} // namespace korvel::mirror
