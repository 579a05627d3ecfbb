#pragma once

// After a burst of work (a storm of bulletins: clips decoded, speech passed
// through, the map redrawn) glibc keeps the freed pages, and nothing hands
// them back while memory is plentiful. Both the host and the web process
// check now and then and give them back.
#include <glib.h>
#include <malloc.h>

#include <cstddef>

namespace tremora::util {

constexpr guint kAllocatorCheckSeconds = 30;

// Trimmed chunks stay free in the allocator's lists, so once a storm has left
// more than `kept_bytes` free this trims every time; pages already given back
// make that a walk over the lists, not new work for the system.
inline gboolean give_back_free_pages(gpointer kept_bytes) {
  if (mallinfo2().fordblks > GPOINTER_TO_SIZE(kept_bytes)) malloc_trim(0);
  return G_SOURCE_CONTINUE;
}

// Free memory up to `kept_bytes` stays with the allocator for the next allocations.
inline void start_giving_back_free_pages(std::size_t kept_bytes) {
  g_timeout_add_seconds(kAllocatorCheckSeconds, give_back_free_pages, GSIZE_TO_POINTER(kept_bytes));
}

}  // namespace tremora::util
