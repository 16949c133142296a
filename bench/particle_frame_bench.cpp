// One frame of about 100,000 live particles: the list update that every generator runs
// (an age limit, a fade and a kinetic step per particle, the dead erased and as many
// emitted again in place), then the batch fill (ReserveQuads, LockBatch, the particle
// sprite writer that the generators fill their batches with, UnlockBatch) over the seven
// batches that 100,000 quads need, against a memcpy of the same vertex bytes in the same
// run, and against the floor: a memcpy of every byte the frame must touch (each list node
// read and written by the update, the vertices written by the fill). Also counts the heap
// allocations of a frame once the generator runs in steady state, and prints a hash of
// every vertex and bound that a few hundred frames write into plain memory from a fixed
// seed, so that two builds can be shown to compute the same frames.
//
// The batches are real managed vertex buffers when a device can be made (under Wine with
// a display); otherwise the fill writes the same quads into plain memory the way a locked
// batch is written.
//
// Prints ratios measured within this run; the goals are at most 5x the copy and no
// allocation per frame.
#include "core/render/Device.h"
#include "core/render/QuadList.h"
#include "objects/particles/ParticleGenerator.h"
#include "objects/particles/ParticleSprites.h"
#include "tests/support/TestDevice.h"

#include "bench/BenchSupport.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace {

using bench::Median;
using bench::Now;
using tw_test::g_Allocations;
using tw_test::g_CountingAllocations;

constexpr size_t kParticles = 100000;
constexpr size_t kBatches = (kParticles + kMaxQuadsPerBuffer - 1) / kMaxQuadsPerBuffer;
// A list node as the pools hand it out: the particle and the list's two links, in
// 16-byte granules.
constexpr size_t kNodeBytes = (sizeof(Particle) + 2 * sizeof(void*) + 15) / 16 * 16;
constexpr int kHashFrames = 300;

// A generator whose particles live 2 s, fade out and drift; it keeps its count by
// emitting a new particle in place for every one that died.
class BenchGenerator : public DS_ParticleGenerator {
public:
  BenchGenerator() {
    m_Life.Set(2u);
    m_Speed.Set(80u);
  }
  BenchGenerator(const BenchGenerator& other) = default;
  DS_ParticleGenerator* Clone() override { return new BenchGenerator(*this); }
  void InitRuntime(DS_ParticlesObj& runtime) override { runtime.SetBatchCount(kBatches); }
  void Render(DS_ABRender&, DS_ParticlesObj&) override {}

  void Emit(size_t n, bool spreadAges) {
    for (size_t i = 0; i < n; ++i) {
      const float x = float(std::rand() % 1920), y = float(std::rand() % 1080);
      m_Live.emplace_back(x, y, 0.0f);
      Particle& p = m_Live.back();
      InitParticle(p, p);
      // The first particles' ages are spread over the life, so that about a 120th dies
      // every frame from the start.
      if (spreadAges) p.channels[Particle::kAge] = float(std::rand()) / 32767.0f * 1.9f;
    }
  }
};

// The fill of the real code path: every batch reserved, locked, written and unlocked.
// Without a device (or for the comparison without the buffers' lock and upload), each
// batch is pointed at plain memory instead of a locked buffer and written the same way.
void FillBatches(DS_ParticlesObj& runtime, const ParticleList& particles, const MediaColor& colour,
                 DX_V::PCT* plain) {
  auto it = particles.begin();
  size_t left = particles.size();
  for (size_t b = 0; b < kBatches; ++b) {
    const size_t n = std::min<size_t>(left, kMaxQuadsPerBuffer);
    left -= n;
    runtime.ReserveQuads(b, n);
    const UINT vertexCount = runtime.Batch(b).vertexCount;
    if (plain) {
      runtime.Batch(b).lockPointer = plain + b * kMaxQuadsPerBuffer * 4;
      runtime.Batch(b).vertexCount = UINT(n * 4);
    } else if (!runtime.LockBatch(b)) {
      std::advance(it, n);
      continue;
    }
    const ParticleSpriteWriter writer(runtime, b, colour, 24.0f, 1.0f);
    for (size_t slot = 0; slot < n; ++slot, ++it) writer.Write(*it, slot);
    if (plain) {
      runtime.Batch(b).lockPointer = nullptr;
      runtime.Batch(b).vertexCount = vertexCount;
    } else {
      runtime.UnlockBatch(b);
    }
  }
}

// The running generator with its batches: 100,000 particles emitted from the current seed,
// kept at that count frame after frame, and plain memory for the batches (written once, so
// that first writes to fresh pages weigh on no frame).
struct BenchFrame {
  BenchGenerator description;
  DS_ParticlesObj runtime{description.Clone()};
  BenchGenerator& generator = *static_cast<BenchGenerator*>(runtime.Generator());
  std::vector<DX_V::PCT> plain = std::vector<DX_V::PCT>(kBatches * kMaxQuadsPerBuffer * 4, DX_V::PCT{});
  const MediaColor colour{0x40C0FF, 10};

  BenchFrame() { generator.Emit(kParticles, true); }
  void Update(float dt) {
    DS_ParticleGenerator::UpdateParticleList(generator.m_Live, dt);
    generator.Emit(kParticles - generator.m_Live.size(), false);
  }
  // Into the device's batches, or into plain memory.
  void Fill(bool plainMemory) { FillBatches(runtime, generator.m_Live, colour, plainMemory ? plain.data() : nullptr); }
};

// FNV-1a 64 over 8-byte words rather than single bytes, so that hashing the frames
// takes well under a second.
struct FrameHash {
  unsigned long long value = 14695981039346656037ull;
  void Add(const void* bytes, size_t n) {
    const unsigned char* at = static_cast<const unsigned char*>(bytes);
    for (size_t i = 0; i + 8 <= n; i += 8) {
      unsigned long long word;
      std::memcpy(&word, at + i, 8);
      value = (value ^ word) * 1099511628211ull;
    }
    for (size_t i = n / 8 * 8; i < n; ++i) value = (value ^ at[i]) * 1099511628211ull;
  }
};

// Frames from a fixed seed, filled into plain memory: the hash of every vertex written
// and every bound kept.
unsigned long long HashFrames() {
  std::srand(7);
  BenchFrame frames;
  FrameHash hash;
  for (int frame = 0; frame < kHashFrames; ++frame) {
    frames.Update(1.0f / 60.0f);
    frames.Fill(true);
    for (size_t b = 0; b < kBatches; ++b) {
      const std::vector<DS_BoundsRect>& bounds = frames.runtime.Bounds(b);
      hash.Add(frames.plain.data() + b * kMaxQuadsPerBuffer * 4, bounds.size() * 4 * sizeof(DX_V::PCT));
      hash.Add(bounds.data(), bounds.size() * sizeof(DS_BoundsRect));
    }
  }
  return hash.value;
}

}  // namespace

int main() {
  std::srand(1);
  tw_test::TestDevice device;
  const bool haveDevice = device.Create(64, 64);
  g_Device = haveDevice ? device.device : nullptr;

  BenchFrame frames;

  const size_t bytes = kParticles * 4 * sizeof(DX_V::PCT);
  // The floor: the nodes the update reads and writes, the vertices the fill writes.
  const size_t nodeBytes = kParticles * kNodeBytes;

  const float dt = 1.0f / 60.0f;
  auto update = [&]() { frames.Update(dt); };
  auto fill = [&]() { frames.Fill(!haveDevice); };
  // Warm up for longer than a particle lives: buffers made, pools filled, every lazy
  // allocation done, and the first particles' random ages replaced by the running
  // generator's order of births and deaths.
  for (int i = 0; i < 180; ++i) {
    update();
    fill();
  }

  const int kFrames = 60;
  std::vector<double> frameTimes, updateTimes, fillTimes;
  frameTimes.reserve(kFrames);
  updateTimes.reserve(kFrames);
  fillTimes.reserve(kFrames);
  const size_t chunksBefore = BlockPool::ChunkCount();
  g_Allocations = 0;
  g_CountingAllocations = true;
  for (int i = 0; i < kFrames; ++i) {
    const double a = Now();
    update();
    const double b = Now();
    fill();
    const double c = Now();
    frameTimes.push_back(c - a);
    updateTimes.push_back(b - a);
    fillTimes.push_back(c - b);
  }
  g_CountingAllocations = false;
  const size_t allocations = g_Allocations;
  const size_t chunksAfter = BlockPool::ChunkCount();
  // The same quads into plain memory: the fill without the buffers' lock and upload.
  std::vector<double> plainTimes;
  for (int i = 0; i < kFrames; ++i) {
    const double a = Now();
    frames.Fill(true);
    plainTimes.push_back(Now() - a);
  }
  const bench::CopyYardsticks copies = bench::MeasureCopies(bytes, nodeBytes, kFrames);
  // The same frames with a device or without one.
  g_Device = nullptr;
  const unsigned long long hash = HashFrames();

  const double frame = Median(frameTimes) * 1000.0, copy = copies.vertexCopy, floorMs = copies.floor;
  std::printf("particles: %zu live in %zu batches (at most %u quads each), %zu vertex bytes per frame\n",
              frames.generator.m_Live.size(), kBatches, kMaxQuadsPerBuffer, bytes);
  std::printf("batches: %s\n", haveDevice ? "managed vertex buffers on a device" : "plain memory (no device)");
  std::printf("update + batch fill: %.3f ms per frame (median of %d)\n", frame, kFrames);
  std::printf("memcpy of the same bytes: %.3f ms\n", copy);
  std::printf("floor (memcpy of %zu node bytes and the vertex bytes): %.3f ms\n", nodeBytes, floorMs);
  std::printf("ratio update+fill / memcpy: %.2f (goal: at most 5)\n", frame / copy);
  std::printf("ratio update+fill / floor: %.2f; floor / memcpy: %.2f\n", frame / floorMs, floorMs / copy);
  std::printf("  update alone / memcpy: %.2f, batch fill alone / memcpy: %.2f\n", Median(updateTimes) * 1000.0 / copy,
              Median(fillTimes) * 1000.0 / copy);
  if (haveDevice)
    std::printf("  the same quads into plain memory / memcpy: %.2f\n", Median(plainTimes) * 1000.0 / copy);
  std::printf("heap allocations per frame in steady state: %.2f (goal: 0)\n", double(allocations) / kFrames);
  std::printf("pool chunks taken while measuring: %zu (of %zu)\n", chunksAfter - chunksBefore, chunksAfter);
  std::printf("hash of %d frames' vertices and bounds (plain memory, fixed seed): %016llx\n", kHashFrames, hash);
  g_Device = nullptr;
  return 0;
}
