#pragma once
// What the benchmarks share: a wall clock, the median of timed runs, the copies a frame
// is measured against, and the count of heap allocations. Each benchmark is one source file that includes this header once.
#include "tests/support/AllocationCounter.h"

#include <windows.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

namespace bench {

inline double Now() {
  LARGE_INTEGER c, f;
  QueryPerformanceCounter(&c);
  QueryPerformanceFrequency(&f);
  return double(c.QuadPart) / double(f.QuadPart);
}

inline double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// What a frame benchmark divides by, in milliseconds, each the median of `runs` copies
// made in this run: a memcpy of the frame's vertex bytes, and the floor, a memcpy of the
// records the update reads and writes followed by the one of the vertex bytes.
struct CopyYardsticks {
  double vertexCopy = 0.0;
  double floor = 0.0;
};

inline CopyYardsticks MeasureCopies(size_t vertexBytes, size_t recordBytes, int runs) {
  std::vector<unsigned char> vertexSource(vertexBytes, 0x5A), vertexTarget(vertexBytes, 0xA5);
  std::vector<unsigned char> recordSource(recordBytes, 0x3C), recordTarget(recordBytes, 0xC3);
  std::vector<double> copyTimes, floorTimes;
  for (int i = 0; i < runs; ++i) {
    vertexSource[size_t(i) % vertexBytes] ^= 1;  // the copy is not optimised away
    const double a = Now();
    std::memcpy(vertexTarget.data(), vertexSource.data(), vertexBytes);
    copyTimes.push_back(Now() - a);
  }
  for (int i = 0; i < runs; ++i) {
    vertexSource[size_t(i) % vertexBytes] ^= 1;
    recordSource[size_t(i) % recordBytes] ^= 1;
    const double a = Now();
    std::memcpy(recordTarget.data(), recordSource.data(), recordBytes);
    std::memcpy(vertexTarget.data(), vertexSource.data(), vertexBytes);
    floorTimes.push_back(Now() - a);
  }
  volatile unsigned char sink = vertexTarget[vertexBytes / 2] ^ recordTarget[recordBytes / 2];
  (void)sink;
  return {Median(copyTimes) * 1000.0, Median(floorTimes) * 1000.0};
}

}  // namespace bench
