/*
 * Compiles two JSON rules documents into lookup sets and answers, for one wire path, whether it is
 * read-only, protected or of an allowed type. parse_spec checks a document strictly and yields a
 * RulesSpec, from_spec normalises that into sets, and union_of merges the two engines. all_rules
 * does this once per process, and rules_for picks from its result. The path checks walk components
 * through for_each_component, so they agree on what a component is. After the first build the
 * shared rules are only read.
 */
#include "mirror/rules.hpp"

#include "core/embedded.hpp"
#include "core/json.hpp"
#include "core/log.hpp"

#include <boost/json.hpp>
#include <boost/json/basic_parser_impl.hpp>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>

extern "C" {
// Each document is a pair of symbols marking its first byte and the end of its bytes; C linkage
// keeps the names unmangled so they match the embedded data.
extern const unsigned char korvel_sync_rules_godot[];
extern const unsigned char korvel_sync_rules_godot_end[];
extern const unsigned char korvel_sync_rules_web[];
extern const unsigned char korvel_sync_rules_web_end[];
}

namespace korvel::mirror {
namespace bj = boost::json;

std::string_view to_string(EngineKind kind) { return kind == EngineKind::Web ? "Web" : "Godot"; }

RuleSet rule_set_of(EngineKind kind) { return kind == EngineKind::Web ? RuleSet::Web : RuleSet::Godot; }

std::string_view to_string(RuleSet set) {
  switch (set) {
    case RuleSet::Godot: return "Godot";
    case RuleSet::Web: return "Web";
    case RuleSet::Union: return "Union";
  }
  return "Union";
}

std::string_view godot_rules_document() { return embedded_bytes(korvel_sync_rules_godot, korvel_sync_rules_godot_end); }

std::string_view web_rules_document() { return embedded_bytes(korvel_sync_rules_web, korvel_sync_rules_web_end); }

// ---- reading a document ---------------------------------------------------------------

namespace {

// Each key listed here is both required and watched for repetition by parse_spec. A key not listed
// is ignored, so a new one needs an entry here and a read in parse_spec.
constexpr std::array<std::string_view, 8> kKeys = {
    "version",        "inline_max_bytes", "allowed_extensions",     "allowed_extensionless_files",
    "protected_dirs", "protected_files",  "sync_readonly_prefixes", "hidden_file_basenames"};

// Common JSON readers keep the last of two equal keys without a word; a rules document
// with a repeated key is ambiguous, so the top-level keys are seen one by one here.
struct TopLevelKeys {
  static constexpr std::size_t max_object_size = std::size_t(-1);
  static constexpr std::size_t max_array_size = std::size_t(-1);
  static constexpr std::size_t max_key_size = std::size_t(-1);
  static constexpr std::size_t max_string_size = std::size_t(-1);

  // Open objects and arrays. Keys at depth 1 belong to the document itself, so a "version" inside
  // a nested object is not counted.
  int depth = 0;
  // Collects a key the parser may deliver in several pieces: on_key_part adds the early ones,
  // on_key the last.
  std::string key;
  std::array<int, kKeys.size()> seen{};
  std::string repeated;

  bool on_document_begin(bj::error_code&) { return true; }
  bool on_document_end(bj::error_code&) { return true; }
  bool on_object_begin(bj::error_code&) {
    ++depth;
    return true;
  }
  bool on_object_end(std::size_t, bj::error_code&) {
    --depth;
    return true;
  }
  bool on_array_begin(bj::error_code&) {
    ++depth;
    return true;
  }
  bool on_array_end(std::size_t, bj::error_code&) {
    --depth;
    return true;
  }
  bool on_key_part(bj::string_view s, std::size_t, bj::error_code&) {
    if (depth == 1) key.append(s.data(), s.size());
    return true;
  }
  bool on_key(bj::string_view s, std::size_t, bj::error_code&) {
    if (depth != 1) return true;
    key.append(s.data(), s.size());
    for (size_t i = 0; i < kKeys.size(); ++i)
      if (key == kKeys[i] && ++seen[i] == 2 && repeated.empty()) repeated = key;
    key.clear();
    return true;
  }
  bool on_string_part(bj::string_view, std::size_t, bj::error_code&) { return true; }
  bool on_string(bj::string_view, std::size_t, bj::error_code&) { return true; }
  bool on_number_part(bj::string_view, bj::error_code&) { return true; }
  bool on_int64(std::int64_t, bj::string_view, bj::error_code&) { return true; }
  bool on_uint64(std::uint64_t, bj::string_view, bj::error_code&) { return true; }
  bool on_double(double, bj::string_view, bj::error_code&) { return true; }
  bool on_bool(bool, bj::error_code&) { return true; }
  bool on_null(bj::error_code&) { return true; }
  bool on_comment_part(bj::string_view, bj::error_code&) { return true; }
  bool on_comment(bj::string_view, bj::error_code&) { return true; }
};

std::string repeated_key(std::string_view text) {
  bj::basic_parser<TopLevelKeys> p(bj::parse_options{});
  bj::error_code ec;
  // false says no more text follows. The error code goes unread because parse_spec has already
  // parsed the same text successfully.
  p.write_some(false, text.data(), text.size(), ec);
  return p.handler().repeated;
}

[[noreturn]] void malformed(std::string_view name, const std::string& why) {
  throw RulesError(std::string(name) + " is malformed: " + why);
}

std::uint64_t read_unsigned(std::string_view name, const bj::value& v, std::string_view key, std::uint64_t max,
                            std::string_view type) {
  // Boost.JSON stores a parsed integer as int64 when it fits and as uint64 only above that, so
  // both are tried. For a maximum of 4294967295, 7 passes, while 4294967296, -1 and 7.0 end in
  // malformed, which does not return.
  if (v.is_uint64()) {
    if (v.get_uint64() <= max) return v.get_uint64();
  } else if (v.is_int64() && v.get_int64() >= 0 && std::uint64_t(v.get_int64()) <= max) {
    return std::uint64_t(v.get_int64());
  }
  malformed(name, "\"" + std::string(key) + "\" must be " + std::string(type) + ", found " + bj::serialize(v));
}

// Order and duplicates are kept, and an empty list is accepted; one item that is not a string
// refuses the whole document.
std::vector<std::string> read_list(std::string_view name, const bj::value& v, std::string_view key) {
  const auto* arr = v.if_array();
  if (!arr) malformed(name, "\"" + std::string(key) + "\" must be a list of strings");
  std::vector<std::string> out;
  out.reserve(arr->size());
  for (const auto& item : *arr) {
    if (!item.is_string())
      malformed(name, "\"" + std::string(key) + "\" must hold only strings, found " + bj::serialize(item));
    out.emplace_back(item.get_string());
  }
  return out;
}

} // namespace

// The first failing test sets the message: syntax, top-level object, repeated key, missing key,
// then each value's type. The repeat test needs its own pass over the text, since the parsed
// object holds a key just once.
RulesSpec parse_spec(std::string_view name, std::string_view text) {
  bj::error_code ec;
  bj::value doc = bj::parse(bj::string_view(text.data(), text.size()), ec);
  if (ec) malformed(name, ec.message());
  const auto* obj = doc.if_object();
  if (!obj) malformed(name, "the document must be a JSON object");
  if (auto dup = repeated_key(text); !dup.empty()) malformed(name, "key \"" + dup + "\" appears more than once");
  // Checked up front so that the at() calls below cannot miss a key.
  for (auto key : kKeys)
    if (!obj->contains(bj::string_view(key.data(), key.size())))
      malformed(name, "missing key \"" + std::string(key) + "\"");

  auto at = [&](std::string_view key) -> const bj::value& { return obj->at(bj::string_view(key.data(), key.size())); };
  RulesSpec spec;
  spec.version = std::uint32_t(read_unsigned(name, at("version"), "version", UINT32_MAX, "an unsigned 32-bit integer"));
  spec.inline_max_bytes =
      read_unsigned(name, at("inline_max_bytes"), "inline_max_bytes", UINT64_MAX, "an unsigned 64-bit integer");
  spec.allowed_extensions = read_list(name, at("allowed_extensions"), "allowed_extensions");
  spec.allowed_extensionless_files = read_list(name, at("allowed_extensionless_files"), "allowed_extensionless_files");
  spec.protected_dirs = read_list(name, at("protected_dirs"), "protected_dirs");
  spec.protected_files = read_list(name, at("protected_files"), "protected_files");
  spec.sync_readonly_prefixes = read_list(name, at("sync_readonly_prefixes"), "sync_readonly_prefixes");
  spec.hidden_file_basenames = read_list(name, at("hidden_file_basenames"), "hidden_file_basenames");
  return spec;
}

// Normalises once what each lookup relies on: is_extension_allowed lower-cases the path's side
// too, whereas directory and file names stay case-sensitive. version and hidden_file_basenames are
// not carried into SyncRules.
SyncRules SyncRules::from_spec(const RulesSpec& spec) {
  SyncRules r;
  for (const auto& e : spec.allowed_extensions) r.allowed_extensions.insert(to_lower(e));
  for (const auto& e : spec.allowed_extensionless_files) r.allowed_extensionless_files.insert(to_lower(e));
  r.protected_dirs.insert(spec.protected_dirs.begin(), spec.protected_dirs.end());
  r.protected_files.insert(spec.protected_files.begin(), spec.protected_files.end());
  // "addons/" and "addons" become one entry; is_sync_readonly compares against text without a
  // trailing slash. The loop copies each prefix so that it can trim and move it.
  for (auto p : spec.sync_readonly_prefixes) {
    while (!p.empty() && p.back() == '/') p.pop_back();
    r.sync_readonly_prefixes.insert(std::move(p));
  }
  r.inline_max_bytes = spec.inline_max_bytes;
  return r;
}

SyncRules SyncRules::union_of(const SyncRules& a, const SyncRules& b) {
  SyncRules r = a;
  r.allowed_extensions.insert(b.allowed_extensions.begin(), b.allowed_extensions.end());
  r.allowed_extensionless_files.insert(b.allowed_extensionless_files.begin(), b.allowed_extensionless_files.end());
  r.protected_dirs.insert(b.protected_dirs.begin(), b.protected_dirs.end());
  r.protected_files.insert(b.protected_files.begin(), b.protected_files.end());
  r.sync_readonly_prefixes.insert(b.sync_readonly_prefixes.begin(), b.sync_readonly_prefixes.end());
  r.inline_max_bytes = std::min(a.inline_max_bytes, b.inline_max_bytes);
  return r;
}

SyncRules parse(std::string_view name, std::string_view text) { return SyncRules::from_spec(parse_spec(name, text)); }

namespace {

AllRules build_all_rules() {
  try {
    AllRules all;
    all.godot = parse("sync_rules.json", godot_rules_document());
    all.web = parse("sync_rules.web.json", web_rules_document());
    all.union_rules = SyncRules::union_of(all.godot, all.web);
    return all;
  } catch (const RulesError& e) {
    // The documents are part of the build; without them no file decision is sound.
    log::get("korvel::mirror")->critical("{}", e.what());
    std::fprintf(stderr, "%s\n", e.what());
    std::abort();
  }
}

} // namespace

const AllRules& all_rules() {
  static const AllRules rules = build_all_rules(); // built once, concurrent callers wait
  return rules;
}

const SyncRules& rules_for(RuleSet set) {
  const auto& all = all_rules();
  switch (set) {
    case RuleSet::Godot: return all.godot;
    case RuleSet::Web: return all.web;
    case RuleSet::Union: return all.union_rules;
  }
  return all.union_rules;
}

const SyncRules& rules_for(EngineKind kind) { return rules_for(rule_set_of(kind)); }

// ---- path components ----------------------------------------------------------------

namespace {

enum class ComponentKind { Root, Cur, Parent, Name };

// Splits a wire path the way every check reads it: empty components dropped, "."
// dropped unless it is the very first component, a leading "/" a root, ".." a parent.
template <class Fn>
void for_each_component(std::string_view path, Fn&& fn) {
  // fn returns false to stop the walk. The names it gets point into path, so results such as
  // file_name_of's last only as long as the caller's text.
  size_t i = 0;
  if (!path.empty() && path[0] == '/') {
    if (!fn(ComponentKind::Root, std::string_view{})) return;
    i = 1;
  }
  bool first = true;
  while (i <= path.size()) {
    size_t j = path.find('/', i);
    if (j == std::string_view::npos) j = path.size();
    std::string_view c = path.substr(i, j - i);
    i = j + 1;
    if (c.empty()) continue;
    bool at_start = first && path[0] != '/';
    first = false;
    if (c == ".") {
      if (at_start && !fn(ComponentKind::Cur, c)) return;
      continue;
    }
    if (!fn(c == ".." ? ComponentKind::Parent : ComponentKind::Name, c)) return;
  }
}

// A plain name's text for comparisons: invalid UTF-8 sequences read as U+FFFD.
struct NameText {
  explicit NameText(std::string_view raw) : view(raw) {
    if (!json::is_valid_utf8(raw)) {
      owned = json::sanitize_utf8(raw);
      view = owned;
    }
  }
  // Filled only when the raw text is invalid; otherwise view points at the caller's bytes, which
  // must outlive this object.
  std::string owned;
  std::string_view view;
};

bool contains(const NameSet& set, std::string_view s) { return set.find(s) != set.end(); }

} // namespace

// "a/b/" and "a/b/." give "b", because the walk drops the empty and "." parts; "." alone is Cur
// and gives none.
std::optional<std::string_view> file_name_of(std::string_view path) {
  std::optional<std::string_view> last;
  bool last_is_name = false;
  for_each_component(path, [&](ComponentKind k, std::string_view c) {
    last = c;
    last_is_name = k == ComponentKind::Name;
    return true;
  });
  if (!last_is_name) return std::nullopt;
  return last;
}

std::optional<std::string_view> extension_of_name(std::string_view name) {
  // Without this the second dot of ".." would count as an extension separator and give an empty
  // extension.
  if (name == "..") return std::nullopt;
  auto dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  return name.substr(dot + 1);
}

std::optional<std::string_view> extension_of(std::string_view path) {
  auto name = file_name_of(path);
  if (!name) return std::nullopt;
  return extension_of_name(*name);
}

bool is_sync_readonly(const SyncRules& rules, std::string_view path) {
  // A single-name prefix is settled by looking up the first component. If that is not a plain
  // name, as in "/a", "./a" or "../a", or there is none, the answer is false.
  bool first = true, first_is_name = false, matched = false;
  for_each_component(path, [&](ComponentKind k, std::string_view c) {
    first = false;
    first_is_name = k == ComponentKind::Name;
    matched = first_is_name && contains(rules.sync_readonly_prefixes, NameText(c).view);
    return false; // only the first component decides here
  });
  if (matched) return true;
  if (first || !first_is_name) return false;
  // Prefixes of several components compare against the path's plain names joined.
  std::string joined;
  bool joined_built = false;
  for (const auto& prefix : rules.sync_readonly_prefixes) {
    // Single-name prefixes were covered by the lookup above.
    if (prefix.find('/') == std::string::npos) continue;
    if (!joined_built) {
      for_each_component(path, [&](ComponentKind k, std::string_view c) {
        if (k != ComponentKind::Name) return true;
        if (!joined.empty()) joined += '/';
        joined += NameText(c).view;
        return true;
      });
      joined_built = true;
    }
    // The slash test stops partial names: prefix "addons/tool" has 11 characters, so
    // "addons/tool/a.gd" matches with "/" at index 11, while "addons/tools" has "s" there and does
    // not.
    if (joined == prefix || (joined.size() > prefix.size() && joined.compare(0, prefix.size(), prefix) == 0 &&
                             joined[prefix.size()] == '/'))
      return true;
  }
  return false;
}

// A hit at any depth counts, so everything below a protected directory is protected, and a
// protected file name also matches a directory of that name. Root, "." and ".." are skipped.
bool is_protected_path(const SyncRules& rules, std::string_view path) {
  bool hit = false;
  for_each_component(path, [&](ComponentKind k, std::string_view c) {
    if (k != ComponentKind::Name) return true;
    NameText name(c);
    // The first six characters are compared, so ".godot" and ".godot_x" both hit whatever the rule
    // set; substr cuts shorter names without throwing.
    if (name.view.substr(0, 6) == ".godot" || contains(rules.protected_dirs, name.view) ||
        contains(rules.protected_files, name.view))
      hit = true;
    return !hit;
  });
  return hit;
}

bool is_extension_allowed(const SyncRules& rules, std::string_view path) {
  auto name = file_name_of(path);
  if (name) {
    auto ext = extension_of_name(*name);
    // A valid extension alone decides: "README.xyz" never reaches the extensionless list, whereas
    // "README" is looked up there as "readme".
    if (ext && json::is_valid_utf8(*ext)) return contains(rules.allowed_extensions, to_lower(*ext));
  }
  // A name that is not valid UTF-8, or a path with no plain last name, is looked up as the empty
  // string, so it passes only if the list holds one.
  std::string_view plain = (name && json::is_valid_utf8(*name)) ? *name : std::string_view{};
  return contains(rules.allowed_extensionless_files, to_lower(plain));
}

// Each overload only picks the rules; scoped enums do not convert, so the inner call resolves to
// the SyncRules version and does not recurse.
bool is_sync_readonly(RuleSet set, std::string_view path) { return is_sync_readonly(rules_for(set), path); }
bool is_sync_readonly(EngineKind kind, std::string_view path) { return is_sync_readonly(rules_for(kind), path); }
bool is_protected_path(RuleSet set, std::string_view path) { return is_protected_path(rules_for(set), path); }
bool is_protected_path(EngineKind kind, std::string_view path) { return is_protected_path(rules_for(kind), path); }
bool is_extension_allowed(RuleSet set, std::string_view path) { return is_extension_allowed(rules_for(set), path); }
bool is_extension_allowed(EngineKind kind, std::string_view path) {
  return is_extension_allowed(rules_for(kind), path);
}

} // namespace korvel::mirror
