#pragma once
// Settings of the process heap (glibc's allocator) that the program's figures rely on.

namespace korvel {

// Whole files (up to 8 MiB inline) pass through a command several times: the request's
// JSON, the decoded bytes, the answer's text. By default glibc maps each such buffer
// fresh and unmaps it on free, so every pass faults its pages in again; measured on a
// virtual machine, a copy of 8 MiB took ~80 ms into fresh memory and under 1 ms into
// reused memory. Freed buffers up to 32 MiB therefore stay in the heap for reuse.
void keep_large_buffers();

} // namespace korvel
