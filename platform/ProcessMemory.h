// A process's private bytes, for the tools and long runs that watch the player's memory.
#pragma once

#include <windows.h>
#include <psapi.h>

// The committed private regions of the process's address space, added up: what its
// private bytes are made of, less the system's own bookkeeping.
inline SIZE_T CommittedPrivateBytes(HANDLE process) {
  SIZE_T total = 0;
  MEMORY_BASIC_INFORMATION region{};
  for (const char* at = nullptr; VirtualQueryEx(process, at, &region, sizeof region) == sizeof region;) {
    if (region.State == MEM_COMMIT && region.Type == MEM_PRIVATE) total += region.RegionSize;
    const char* next = static_cast<const char*>(region.BaseAddress) + region.RegionSize;
    if (next <= at) break;  // the top of the address space wraps round
    at = next;
  }
  return total;
}

// The process's private bytes from its counters. A system that keeps no such figure (Wine
// fills only the base counters) leaves PrivateUsage at 0; no process runs without private
// memory, so the committed private regions are added up instead. `fromRegions` says which.
// The working set goes to `workingSet` when asked for. 0 when the process cannot be read.
inline SIZE_T PrivateBytes(HANDLE process, bool* fromRegions = nullptr, PROCESS_MEMORY_COUNTERS_EX* counters = nullptr) {
  PROCESS_MEMORY_COUNTERS_EX c{};
  c.cb = sizeof c;
  if (!process || !GetProcessMemoryInfo(process, reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&c), sizeof c)) return 0;
  if (counters) *counters = c;
  const bool regions = c.PrivateUsage == 0;
  if (fromRegions) *fromRegions = regions;
  return regions ? CommittedPrivateBytes(process) : c.PrivateUsage;
}
