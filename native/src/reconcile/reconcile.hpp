#pragma once
// Keeping this computer's unsynced edits before the cloud's version replaces or
// removes a mirror file, and deciding which local files may be offered for upload.
#include "mirror/rules.hpp"

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace korvel::reconcile {
namespace fs = std::filesystem;
using mirror::RuleSet;

// Not protected, not sync-readonly, not an ".import" file, and its extension (or
// extension-less name) allowed.
bool is_uploadable(RuleSet rule_set, std::string_view rel);

// Whether the local file (content hash `disk_hash`) holds edits the cloud has not seen
// and must be kept before `cloud_hash` (none for a delete) replaces it. `synced_hash`
// is the manifest's hash for the file.
bool must_keep_local(RuleSet rule_set, std::string_view rel, std::string_view disk_hash,
                     const std::optional<std::string>& synced_hash, const std::optional<std::string>& cloud_hash);

// Called before a cloud write or delete of `abs` (= safe_join(root, rel)). Keeps a copy
// when the file holds unsynced edits (or cannot be read to tell) and answers the kept
// copy's wire path; none when nothing had to be kept (no regular file there; a
// symbolic link is not followed). Throws korvel::Error "keep local copy of {}: {}"
// when the copy fails: the caller must then leave the file alone. Blocks while hashing.
std::optional<std::string> preserve_unsynced(RuleSet rule_set, std::string_view rel, const fs::path& root,
                                             const fs::path& abs, const std::optional<std::string>& synced_hash,
                                             const std::optional<std::string>& cloud_hash,
                                             std::optional<std::chrono::system_clock::time_point> now = {});

// Copies `abs` beside itself as "{name}.local-{stamp}" ("-2", "-3", ... appended when
// taken; created exclusively, never through a link), content and permission bits, and
// answers the copy's wire path. `now` defaults to the current time.
std::string keep_local_copy(const fs::path& root, const fs::path& abs, std::string_view rel,
                            std::optional<std::chrono::system_clock::time_point> now = {});

// "%Y%m%d-%H%M%S" of `t` in UTC.
std::string local_copy_stamp(std::chrono::system_clock::time_point t);

} // namespace korvel::reconcile
