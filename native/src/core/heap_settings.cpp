/*
 * Raises glibc's mmap and trim thresholds to 32 MiB, process-wide.
 */
#include "core/heap_settings.hpp"

#include <malloc.h>

namespace korvel {

void keep_large_buffers() {
  mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
  mallopt(M_TRIM_THRESHOLD, 32 * 1024 * 1024);
}

} // namespace korvel
