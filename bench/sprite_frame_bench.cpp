// One frame of 100,000 sprites: every sprite's update plus the vertex fill (in one pass
// where the system allows it), for sprite systems of at most 16,384 sprites each (one
// vertex buffer each), against a memcpy of the same vertex bytes into memory that has
// already been written, and against the floor: a memcpy of the bytes the frame must touch
// (every record read and written by the update, then every vertex written by the fill).
// Also counts the heap allocations of a frame once the systems run in steady state.
//
// Before any timing it runs a few hundred frames from a fixed seed and prints a hash of
// every vertex byte they write and of the next rand draw after them: a change that is to
// leave the output alone must leave this line alone (these two systems compute no bounds).
//
// Prints ratios measured within this run; the goals are at most 3.5x the vertex copy, as
// near the floor as can be, and no allocation per frame.
#include "core/render/QuadList.h"
#include "core/render/StageView.h"
#include "objects/sprites/Flow.h"
#include "objects/sprites/SpriteGeometry.h"
#include "objects/sprites/Swimmers.h"

#include "bench/BenchSupport.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

namespace {

using bench::Median;
using bench::Now;
using tw_test::g_Allocations;
using tw_test::g_CountingAllocations;

// A system under test: its description, its geometry and the vertex array it fills.
struct System {
  std::unique_ptr<DS_ParticleSystemCtrl> description;
  std::unique_ptr<ParticleGeomArray> geometry;
  std::vector<DX_V::PCT> vertices;
  UINT count = 0;
};

// Fish and flows in turn, kTotal sprites in all: a wandering system and one with boundary
// control. The sprites draw from rand as they are made.
std::vector<System> MakeSystems(UINT total) {
  std::vector<System> systems;
  for (UINT left = total, k = 0; left > 0; ++k) {
    System s;
    s.count = std::min<UINT>(left, kMaxQuadsPerBuffer);
    left -= s.count;
    if (k % 2 == 0) {
      auto* fish = new DS_FishConstructor();
      s.description.reset(fish);
    } else {
      auto* flow = new DS_FlowConstructor();
      flow->m_BaseSpeed = 120.0f;
      s.description.reset(flow);
    }
    s.description->m_SpriteSize.Store(24);
    s.description->m_SpriteCount.Store(s.count);
    s.geometry.reset(new ParticleGeomArray());
    s.geometry->m_Description = s.description.get();
    s.geometry->BindCount(s.description->m_SpriteCount);
    s.vertices.assign(size_t(s.count) * 4, DX_V::PCT{});
    systems.push_back(std::move(s));
  }
  return systems;
}

// FNV-1a, 64 bits.
struct Fnv1a {
  unsigned long long value = 1469598103934665603ull;
  void Add(const void* data, size_t n) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < n; ++i) value = (value ^ p[i]) * 1099511628211ull;
  }
};

}  // namespace

int main() {
  g_ScreenLayout.pictureWidth = 1920;
  g_ScreenLayout.pictureHeight = 1080;
  const UINT kTotal = 100000;

  // The output: every vertex of kHashFrames frames from a fixed seed, in plain memory.
  {
    const int kHashFrames = 300;
    srand(1);
    std::vector<System> systems = MakeSystems(kTotal);
    Fnv1a hash;
    float t = 0.0f;
    for (int i = 0; i < kHashFrames; ++i) {
      t += 1.0f / 60.0f;
      for (System& s : systems) {
        s.geometry->UpdateAndWriteVertices(t, *s.description, s.vertices.data(), s.count);
        hash.Add(s.vertices.data(), s.vertices.size() * sizeof(DX_V::PCT));
      }
    }
    // The same number of draws from rand, in the same order, leaves the same next draw.
    const int next = rand();
    hash.Add(&next, sizeof next);
    std::printf("output hash (FNV-1a 64 of the vertices of %d frames and the next rand draw): %016llx\n",
                kHashFrames, hash.value);
  }

  srand(1);
  std::vector<System> systems = MakeSystems(kTotal);

  const size_t bytes = size_t(kTotal) * 4 * sizeof(DX_V::PCT);
  // The floor's other half: the records, which the update reads and writes.
  const size_t recordBytes = size_t(kTotal) * sizeof(DS_SpriteState);

  float t = 0.0f;
  auto frame = [&]() {
    t += 1.0f / 60.0f;
    for (System& s : systems) s.geometry->UpdateAndWriteVertices(t, *s.description, s.vertices.data(), s.count);
  };
  // Warm up: the first frames set the timing and make every lazy allocation.
  for (int i = 0; i < 20; ++i) frame();

  const int kFrames = 60;
  std::vector<double> frameTimes;
  frameTimes.reserve(kFrames);  // the measurement itself allocates nothing while it counts
  g_Allocations = 0;
  g_CountingAllocations = true;
  for (int i = 0; i < kFrames; ++i) {
    const double a = Now();
    frame();
    frameTimes.push_back(Now() - a);
  }
  g_CountingAllocations = false;
  const size_t allocations = g_Allocations;
  // The two halves apart, one after the other as before they went in one pass: where the
  // time goes.
  std::vector<double> updateTimes, fillTimes;
  for (int i = 0; i < kFrames; ++i) {
    t += 1.0f / 60.0f;
    const double a = Now();
    for (System& s : systems) s.geometry->Update(t);
    const double b = Now();
    for (System& s : systems) s.geometry->WriteVertices(*s.description, s.vertices.data(), s.count);
    updateTimes.push_back(b - a);
    fillTimes.push_back(Now() - b);
  }
  const bench::CopyYardsticks copies = bench::MeasureCopies(bytes, recordBytes, kFrames);

  const double update = Median(frameTimes) * 1000.0, copy = copies.vertexCopy, floorCopy = copies.floor;
  std::printf("sprites: %u in %zu systems (at most %u each), %zu vertex bytes per frame\n", kTotal, systems.size(),
              kMaxQuadsPerBuffer, bytes);
  std::printf("update + vertex fill: %.3f ms per frame (median of %d)\n", update, kFrames);
  std::printf("memcpy of the same bytes: %.3f ms\n", copy);
  std::printf("floor (memcpy of %zu record bytes, %zu bytes a record, and of the vertex bytes): %.3f ms\n",
              recordBytes, sizeof(DS_SpriteState), floorCopy);
  std::printf("ratio update+fill / memcpy: %.2f (goal: at most 3.5)\n", update / copy);
  std::printf("ratio update+fill / floor: %.2f; the floor is %.2fx the memcpy\n", update / floorCopy, floorCopy / copy);
  std::printf("  update alone / memcpy: %.2f, vertex fill alone / memcpy: %.2f\n", Median(updateTimes) * 1000.0 / copy,
              Median(fillTimes) * 1000.0 / copy);
  std::printf("heap allocations per frame in steady state: %.2f (goal: 0)\n", double(allocations) / kFrames);
  return 0;
}
