#pragma once
// Unpacking an update package: a gzip-compressed tar archive (ustar) of the new
// version's files. Every entry is checked before anything is written: only regular
// files and folders, with relative names that stay inside the target (no "..", no
// absolute names); links, devices and any other kind are refused. Nothing in the
// archive is run.
#include "core/error.hpp"

#include <cstdint>
#include <filesystem>

namespace korvel::updater {

class PackageError : public Error {
public:
  using Error::Error;
};

// Unpacks `archive` into the folder `dest`, which must exist and be empty (a fresh
// private folder). Throws PackageError; `dest` may then hold part of the files.
void unpack_package(const std::filesystem::path& archive, const std::filesystem::path& dest,
                    uint64_t max_unpacked_bytes = 2ull << 30);

} // namespace korvel::updater
