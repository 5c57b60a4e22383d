#include "platform/LargeMemory.h"

#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <limits>
#include <mutex>
#include <string>
#include <vector>

namespace platform {

namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;
constexpr std::size_t kPage = 4096;
// The most regions kept for reuse.
constexpr std::size_t kMostKept = 4;

std::size_t RoundUp(std::size_t n, std::size_t to) {
  return (n + to - 1) / to * to;
}

// The length mapped for `bytes`: whole pages, and a whole huge page for a
// tail of half a huge page or more, which small pages would fault in a
// hundred times or more for little memory saved.
std::size_t MappedLength(std::size_t bytes) {
  return bytes % kHugePage >= kHugePage / 2 ? RoundUp(bytes, kHugePage) : RoundUp(bytes, kPage);
}

struct Region {
  void* start;
  std::size_t length;
};

// The regions handed out, and those let go and kept for the next buffer: a
// song's open and save take the same large buffers again and again (a file image,
// the records, the encoded tracks), and memory kept is memory not faulted in
// and cleared again. Never destroyed: buffers that live until the program
// ends still come back.
struct Regions {
  Regions() { kept.reserve(kMostKept + 1); }
  std::mutex mutex;
  std::vector<Region> live;
  std::vector<Region> kept;  // room for one more than are kept
};
Regions& State() {
  static Regions* regions = new Regions;
  return *regions;
}

void* Map(std::size_t length) {
  // Mapped one huge page longer, so that an aligned start lies within; the
  // rest is given back at once.
  void* mapped =
      ::mmap(nullptr, length + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) throw std::bad_alloc();
  const auto start = reinterpret_cast<std::uintptr_t>(mapped);
  const std::uintptr_t aligned = RoundUp(start, kHugePage);
  if (aligned > start) ::munmap(mapped, aligned - start);
  if (const std::size_t tail = start + kHugePage - aligned; tail > 0)
    ::munmap(reinterpret_cast<void*>(aligned + length), tail);
  return reinterpret_cast<void*>(aligned);
}

// Huge pages for the first `length` bytes of the region at `p`: those the
// buffer takes (room beyond them faulted in by small pages, should it ever
// be touched, so that the last huge page of a buffer is not a whole one
// more). A hint: without huge pages the memory works as any other.
void AskForHugePages(void* p, std::size_t length) {
  ::madvise(p, length, MADV_HUGEPAGE);
}

void Unmap(const std::vector<Region>& regions) {
  for (const Region& r : regions) ::munmap(r.start, r.length);
}

}  // namespace

void* AllocateLarge(std::size_t bytes) {
  const std::size_t length = MappedLength(bytes);
  if (length < bytes || length > static_cast<std::size_t>(-1) / 2 - kHugePage) throw std::bad_alloc();
  Regions& regions = State();
  std::vector<Region> unused;  // given back out of the lock
  {
    const std::lock_guard lock(regions.mutex);
    regions.live.reserve(regions.live.size() + 1);
    // The smallest kept region that is long enough.
    auto best = regions.kept.end();
    for (auto it = regions.kept.begin(); it != regions.kept.end(); ++it)
      if (it->length >= length && (best == regions.kept.end() || it->length < best->length)) best = it;
    if (best != regions.kept.end()) {
      const Region region = *best;
      regions.kept.erase(best);
      regions.live.push_back(region);
      AskForHugePages(region.start, length);
      return region.start;
    }
    // None is: all go back before new memory is taken, so that the two are
    // never held at once.
    unused = regions.kept;
    regions.kept.clear();
  }
  Unmap(unused);
  // New memory is mapped with room for half as much again, so that a
  // somewhat larger buffer later fits in it: room costs nothing until it is
  // touched. (A song's working copy, which the save reads, is longer than
  // the song, as it has no running status; its records and image then fit
  // in the memory of the song's.)
  const std::size_t mapped = MappedLength(length + length / 2);
  void* p = Map(mapped);
  AskForHugePages(p, length);
  const std::lock_guard lock(regions.mutex);
  regions.live.push_back({p, mapped});  // room reserved above
  return p;
}

void FreeLarge(void* p, std::size_t) noexcept {
  if (p == nullptr) return;
  Regions& regions = State();
  Region unused{nullptr, 0};
  {
    const std::lock_guard lock(regions.mutex);
    const auto it =
        std::find_if(regions.live.begin(), regions.live.end(), [p](const Region& r) { return r.start == p; });
    if (it == regions.live.end()) return;
    regions.kept.push_back(*it);  // within the room reserved
    regions.live.erase(it);
    if (regions.kept.size() > kMostKept) {
      // The smallest goes back.
      const auto smallest =
          std::min_element(regions.kept.begin(), regions.kept.end(),
                           [](const Region& a, const Region& b) { return a.length < b.length; });
      unused = *smallest;
      regions.kept.erase(smallest);
    }
  }
  if (unused.start != nullptr) ::munmap(unused.start, unused.length);
}

std::uint64_t UsableMemory() {
  std::uint64_t memory = std::numeric_limits<std::uint64_t>::max();
  const long pages = ::sysconf(_SC_PHYS_PAGES);
  const long pageSize = ::sysconf(_SC_PAGESIZE);
  if (pages > 0 && pageSize > 0)
    memory = static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
  for (const int resource : {RLIMIT_AS, RLIMIT_DATA}) {
    rlimit limit{};
    if (::getrlimit(resource, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
      memory = std::min<std::uint64_t>(memory, limit.rlim_cur);
  }
  // The control group's limit, in either hierarchy ("max" when it has none,
  // which reads as no number).
  std::ifstream groups("/proc/self/cgroup");
  for (std::string line; std::getline(groups, line);) {
    std::string file;
    if (line.rfind("0::", 0) == 0)
      file = "/sys/fs/cgroup" + line.substr(3) + "/memory.max";
    else if (const auto at = line.find(":memory:"); at != std::string::npos)
      file = "/sys/fs/cgroup/memory" + line.substr(at + 8) + "/memory.limit_in_bytes";
    std::ifstream max(file);
    if (std::uint64_t limit = 0; !file.empty() && max >> limit) memory = std::min(memory, limit);
  }
  return memory;
}

}  // namespace platform
