// The player's showcase (its embedded demo scene, every registered class) through a hundred
// device losses on a real device under Wine. Every loss runs in the host's order
// (tests/support/DeviceLife.h does one): the scene and the store give up their device
// objects, Reset must return D3D_OK, and the scene takes them back. The slides must draw
// again after every loss, the process's private bytes must not grow from the tenth cycle to
// the hundredth, and when everything is deleted the device must be left with no objects.
#include "core/document/DocResManager.h"
#include "core/document/TextureCache.h"
#include "core/render/Device.h"
#include "core/render/StageView.h"
#include "layers/DS_MatrixCodeLight.h"
#include "layers/DS_SlideShow_Light.h"
#include "layers/DS_WaterRingLight.h"
#include "layers/DocumentLoader.h"
#include "layers/SceneDeviceCycle.h"
#include "platform/ProcessMemory.h"
#include "sound/DS_Sound.h"
#include "sound/MediaGraph.h"
#include "tests/support/HostGlobals.h"
#include "tests/support/TestDevice.h"

#include <windows.h>
#include <d3d9.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

// The live bytes of this program's C++ heap, for the reading test below: every scene object,
// the store and its records are allocated through it (the records' byte blocks are not).
namespace {
size_t g_LiveHeapBytes = 0;
constexpr size_t kHeapHeader = 16;
// Out of line, so that the compiler does not take the header arithmetic for a mismatched free.
__attribute__((noinline)) void* CountedAlloc(size_t n) {
  void* p = std::malloc(n + kHeapHeader);
  if (!p) throw std::bad_alloc();
  *static_cast<size_t*>(p) = n;
  g_LiveHeapBytes += n;
  return static_cast<char*>(p) + kHeapHeader;
}
__attribute__((noinline)) void CountedFree(void* p) {
  if (!p) return;
  char* base = static_cast<char*>(p) - kHeapHeader;
  g_LiveHeapBytes -= *reinterpret_cast<size_t*>(base);
  std::free(base);
}
}  // namespace
void* operator new(size_t n) { return CountedAlloc(n); }
void operator delete(void* p) noexcept { CountedFree(p); }
void* operator new[](size_t n) { return operator new(n); }
void operator delete[](void* p) noexcept { operator delete(p); }
void operator delete(void* p, size_t) noexcept { operator delete(p); }
void operator delete[](void* p, size_t) noexcept { operator delete(p); }

namespace {

// A small back buffer keeps the hundred cycles cheap; the pictures are fitted to it whole.
constexpr unsigned kWidth = 160, kHeight = 100;
constexpr int kCycles = 100;
// The cycles that draw every slide after their loss; the others draw two (see the test).
constexpr int kFullCycles[] = {1, 10, 50, 100};
// The show's clock moves in steps of a slow frame rate, and each slide is drawn this long
// after its fade-in: its objects have started and the fade is over.
constexpr double kStep = 0.1;
constexpr double kInside = 2.0;
// Private bytes at the hundredth cycle may differ from the tenth by at most this much.
constexpr double kGrowthLimitMb = 4.0;

using Frame = std::vector<D3DCOLOR>;

int Channel(D3DCOLOR c, int i) { return int((c >> (16 - 8 * i)) & 0xFF); }

std::string ProgramResource(const wchar_t* type, int id) {
  HRSRC info = FindResourceW(nullptr, MAKEINTRESOURCEW(id), type);
  if (!info) return std::string();
  const char* p = static_cast<const char*>(LockResource(LoadResource(nullptr, info)));
  return p ? std::string(p, SizeofResource(nullptr, info)) : std::string();
}

// The process's private bytes (under Wine: its committed private regions), as twctl mem
// reads them.
double PrivateMb() { return double(PrivateBytes(GetCurrentProcess())) / (1024.0 * 1024.0); }

// The working set: under Wine, everything the process holds, Wine's native side (the GL
// driver among it) included.
double WorkingSetMb() {
  PROCESS_MEMORY_COUNTERS_EX counters{};
  PrivateBytes(GetCurrentProcess(), nullptr, &counters);
  return double(counters.WorkingSetSize) / (1024.0 * 1024.0);
}

// ---------------------------------------------------------------------------------------
// What counts as "drew again".
//
// Exact: the slide on screen at a loss is drawn once before it and once after the restore,
// with no update in between. Nothing but the device changed, so every pixel must come back
// to within 2 per channel (the device-life fixture's tolerance). Two layers cannot promise
// that and are held to the likeness below instead: the glyph rain moves its columns in
// every draw, and the water ring layer starts a fresh surface with one drop at every reset.
//
// Likeness: a slide the show changes to after a loss is drawn at the same point of the
// slide as in the round before the first loss, but its frame cannot repeat that one pixel
// for pixel: the show's clock has moved on, the objects draw from the shared random
// sequence, and the mountains' camera walks at random. The frame must still show the
// slide's picture where the first round showed it: of the 8 x 5 blocks of 20 x 20 pixels,
// at least a third keep their mean colour within 32 per channel, and the whole frame's mean
// colour stays within 20 per channel. Moving objects, the glass ball and the wandering
// camera change some blocks (up to half of them on the glass ball's slide) but leave the
// picture's colours in place. A frame that stopped drawing (the black clear, the picture
// gone, a layer's target left black) fails both on every slide: the darkest slides (the
// glyph rain, the campfire's night) have a mean above 40 and only a fifth of their blocks
// near black, the others none.
constexpr int kExactTolerance = 2;
constexpr unsigned kBlock = 20;
constexpr int kBlockTolerance = 32;
constexpr double kBlocksKept = 1.0 / 3.0;
constexpr double kMeanTolerance = 20.0;

struct ExactResult {
  unsigned differing = 0;
  int largest = 0;
};

ExactResult CompareExact(const Frame& before, const Frame& after) {
  ExactResult r;
  for (size_t i = 0; i < before.size() && i < after.size(); ++i) {
    int largest = 0;
    for (int c = 0; c < 3; ++c) largest = std::max(largest, std::abs(Channel(before[i], c) - Channel(after[i], c)));
    r.largest = std::max(r.largest, largest);
    if (largest > kExactTolerance) ++r.differing;
  }
  if (before.size() != after.size()) r.differing = unsigned(std::max(before.size(), after.size()));
  return r;
}

struct Likeness {
  double meanShift = 0.0;   // the largest change of a channel's mean over the frame
  double blocksKept = 0.0;  // the share of blocks whose mean colour stayed
  bool Passed() const { return meanShift <= kMeanTolerance && blocksKept >= kBlocksKept; }
};

void BlockMeans(const Frame& f, unsigned bx, unsigned by, double mean[3]) {
  double sum[3] = {0, 0, 0};
  for (unsigned y = by * kBlock; y < (by + 1) * kBlock; ++y)
    for (unsigned x = bx * kBlock; x < (bx + 1) * kBlock; ++x)
      for (int c = 0; c < 3; ++c) sum[c] += Channel(f[size_t(y) * kWidth + x], c);
  for (int c = 0; c < 3; ++c) mean[c] = sum[c] / double(kBlock * kBlock);
}

Likeness CompareLikeness(const Frame& reference, const Frame& frame) {
  Likeness r;
  if (reference.size() != size_t(kWidth) * kHeight || frame.size() != reference.size()) {
    r.meanShift = 255.0;
    return r;
  }
  const unsigned columns = kWidth / kBlock, rows = kHeight / kBlock;
  double total[2][3] = {{0, 0, 0}, {0, 0, 0}};
  unsigned kept = 0;
  for (unsigned by = 0; by < rows; ++by)
    for (unsigned bx = 0; bx < columns; ++bx) {
      double a[3], b[3];
      BlockMeans(reference, bx, by, a);
      BlockMeans(frame, bx, by, b);
      bool same = true;
      for (int c = 0; c < 3; ++c) {
        total[0][c] += a[c];
        total[1][c] += b[c];
        same = same && std::fabs(a[c] - b[c]) <= kBlockTolerance;
      }
      if (same) ++kept;
    }
  for (int c = 0; c < 3; ++c)
    r.meanShift = std::max(r.meanShift, std::fabs(total[0][c] - total[1][c]) / double(columns * rows));
  r.blocksKept = double(kept) / double(columns * rows);
  return r;
}

bool RepeatsItsFrame(const DS_SlideContainer& slide) {
  DS_2D_Light* layer = slide.Layer();
  return !dynamic_cast<DS_MatrixCodeLight*>(layer) && !dynamic_cast<DS_WaterRingLight*>(layer);
}

// The worst of each check per slide, printed at the end so that a run's margins show.
struct SlideRecord {
  std::string name;
  unsigned exactChecks = 0, likenessChecks = 0;
  unsigned worstDiffering = 0;
  double worstMeanShift = 0.0, fewestBlocksKept = 1.0;
};

// ---------------------------------------------------------------------------------------
// The host around the show: the device and the globals the player holds, one frame as
// the host draws it, the loss in the host's order, and the show's clock.

class ShowcaseHost {
public:
  ShowcaseHost() = default;
  ShowcaseHost(const ShowcaseHost&) = delete;
  ShowcaseHost& operator=(const ShowcaseHost&) = delete;
  ~ShowcaseHost() { Finish(); }

  bool Start(const std::string& document, std::string* error) {
    if (tw_test::HostGlobals::Taken()) {
      *error = "the device globals were already set";
      return false;
    }
    if (!m_Device.Create(kWidth, kHeight)) {
      *error = "no device: " + m_Device.error;
      return false;
    }
    m_Globals.Set(m_Device.device);
    try {
      m_Show.reset(LoadDocumentFromMemory(document.data(), document.size()));
    } catch (unsigned code) {
      char buf[64];
      std::snprintf(buf, sizeof buf, "the showcase did not load (0x%08x)", code);
      *error = buf;
      return false;
    }
    for (const auto& slide : m_Show->Slides())
      if (slide.get()) slide.get()->BuildRuntimeObjects();
    m_Show->SetPicturePosition(1);
    return true;
  }

  DS_SlideShow_Light& Show() { return *m_Show; }

  // What a stop and a resume do to the scene: it is deleted (the store stays until the next
  // read replaces it), then read again from the document and built, while the device and
  // the show's clock go on.
  void ReadAgain(const std::string& document) {
    m_Show.reset();
    m_Show.reset(LoadDocumentFromMemory(document.data(), document.size()));
    for (const auto& slide : m_Show->Slides())
      if (slide.get()) slide.get()->BuildRuntimeObjects();
    m_Show->SetPicturePosition(1);
  }

  void Update(double t) {
    m_Time = t;
    m_Show->UpdateFrame(float(t));
  }

  // The show's first update, then its clock on to the point where the slide is drawn.
  void Begin(double t) {
    Update(t);
    WalkIn();
  }

  // From inside the shown slide to its end, where the show changes to the next slide
  // (the outgoing slide is not updated again), then on into the new one.
  void NextSlide() {
    const DS_SlideTiming timing = m_Show->CurrentSlide()->Timing();
    Update(double(m_Show->SlideStartTime()) + timing.Length() + kStep / 2);
    WalkIn();
  }

  bool Draw(Frame* pixels) {
    IDirect3DDevice9* device = m_Device.device;
    if (FAILED(device->BeginScene())) return false;
    device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0xFF000000, 1.0f, 0);
    if (g_StageView) g_StageView->SetZoomPan(1.0f, 0.0f, 0.0f);
    m_Show->Render(false);
    device->EndScene();
    return ReadBack(pixels);
  }

  // The back buffer through one system-memory surface that lives as long as the device (it
  // is not in the DEFAULT pool, so a Reset leaves it be): a surface made for every frame
  // would be a thousand more objects for Wine to make and free.
  bool ReadBack(Frame* pixels) {
    IDirect3DDevice9* device = m_Device.device;
    if (!m_ReadSurface && FAILED(device->CreateOffscreenPlainSurface(kWidth, kHeight, D3DFMT_X8R8G8B8,
                                                                    D3DPOOL_SYSTEMMEM, &m_ReadSurface, nullptr)))
      return false;
    IDirect3DSurface9* back = nullptr;
    if (FAILED(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back))) return false;
    const HRESULT copied = device->GetRenderTargetData(back, m_ReadSurface);
    back->Release();
    D3DLOCKED_RECT locked;
    if (FAILED(copied) || FAILED(m_ReadSurface->LockRect(&locked, nullptr, D3DLOCK_READONLY))) return false;
    pixels->resize(size_t(kWidth) * kHeight);
    for (unsigned y = 0; y < kHeight; ++y)
      std::memcpy(pixels->data() + size_t(y) * kWidth, static_cast<const BYTE*>(locked.pBits) + y * locked.Pitch,
                  kWidth * sizeof(D3DCOLOR));
    m_ReadSurface->UnlockRect();
    return true;
  }

  // The host's loss: the scene, then the store, give their objects up; Reset; then the
  // scene's current layer restores itself and the store's objects.
  HRESULT LoseAndRestore() {
    ReleaseSceneDeviceObjects(m_Show.get());
    const HRESULT hr = m_Device.Reset();
    if (hr == D3D_OK) RestoreSceneDeviceObjects(m_Show.get());
    return hr;
  }

  // Everything the scene and the player hold goes; returns what the device's last
  // Release returned (its objects still alive).
  ULONG Finish() {
    if (!m_Device.device) return 0;
    if (m_ReadSurface) m_ReadSurface->Release();
    m_ReadSurface = nullptr;
    m_Show.reset();
    m_Globals.Clear();
    IDirect3DDevice9* device = m_Device.device;
    m_Device.device = nullptr;
    const ULONG left = device->Release();
    m_Device.Destroy();
    return left;
  }

private:
  void WalkIn() {
    const double target = double(m_Show->SlideStartTime()) + m_Show->CurrentSlide()->Timing().fadeIn + kInside;
    while (m_Time < target) Update(m_Time + kStep);
  }

  tw_test::TestDevice m_Device;
  tw_test::HostGlobals m_Globals;
  std::unique_ptr<DS_SlideShow_Light> m_Show;
  double m_Time = 0.0;
  IDirect3DSurface9* m_ReadSurface = nullptr;
};

// ---------------------------------------------------------------------------------------
// The showcase's last slide never ends. The test lets it end after its show time, so that
// the show comes round to the first slide again and every slide is reached after a loss
// by the show's own change of slide (which restores the slide's objects as it activates
// it), as in a document whose slides all end.
//
// The round before the first loss draws every slide: the references. Then each cycle:
//   - the slide on screen (a different one each cycle) was just drawn; the device is lost,
//     Reset, restored, and the slide is drawn again without an update (exact);
//   - the show goes on to the next slide, which is drawn (likeness), and the next loss
//     comes there. The cycles 1, 10, 50 and 100 go once round the whole show instead,
//     every slide drawn after the loss, and one slide further.
// Drawing every slide in every cycle would take about three times as long as this on a
// loaded two-core machine, with nothing more than the same checks repeated: every slide is
// still lost on screen eight or nine times and changed to after a loss as often.

// The slides' music plays through Wine's media graphs, whose worker threads have been
// seen to fault while graphs start and stop on every change of slide; the sounds have no
// device objects, so the test gives them no graph (they stay silent and write no file).
std::unique_ptr<MediaGraph> NoSoundGraph() { return nullptr; }

TEST(ShowcaseDeviceLoss, EverySlideDrawsAgainThroughAHundredLossesWithoutGrowth) {
  const SoundGraphFactory previousFactory = SetSoundGraphFactory(NoSoundGraph);
  const std::string document = ProgramResource(L"DDS", kDocumentResourceId);
  ASSERT_FALSE(document.empty()) << "the showcase is not embedded";
  const DWORD started = GetTickCount();
  ShowcaseHost host;
  std::string error;
  ASSERT_TRUE(host.Start(document, &error)) << error;
  DS_SlideShow_Light& show = host.Show();
  const size_t slideCount = show.Slides().size();
  ASSERT_GE(slideCount, 2u);
  std::vector<SlideRecord> records(slideCount);
  for (size_t i = 0; i < slideCount; ++i) {
    DS_SlideContainer* slide = show.Slides()[i].get();
    if (slide->Timing().NeverEnds()) slide->mode.Store(0);
    for (wchar_t ch : slide->name.Get()) records[i].name += ch < 128 ? char(ch) : '?';
  }
  const double loadMb = PrivateMb();
  ASSERT_GT(loadMb, 0.0) << "GetProcessMemoryInfo gave no private bytes";

  // The first round.
  std::vector<Frame> references(slideCount);
  Frame frame;
  host.Begin(100.0);
  for (size_t k = 0; k < slideCount; ++k) {
    if (k) host.NextSlide();
    const unsigned index = show.CurrentIndex();
    ASSERT_TRUE(host.Draw(&frame)) << "slide " << index << " could not be read back";
    const Likeness black = CompareLikeness(frame, Frame(frame.size(), 0xFF000000));
    EXPECT_FALSE(black.Passed()) << "slide " << index << " (" << records[index].name
                                 << ") draws nothing but black before any loss";
    references[index] = frame;
  }
  for (size_t i = 0; i < slideCount; ++i) ASSERT_FALSE(references[i].empty()) << "slide " << i << " never shown";

  auto checkLikeness = [&](int cycle, unsigned index, const Frame& f) {
    const Likeness l = CompareLikeness(references[index], f);
    SlideRecord& r = records[index];
    ++r.likenessChecks;
    r.worstMeanShift = std::max(r.worstMeanShift, l.meanShift);
    r.fewestBlocksKept = std::min(r.fewestBlocksKept, l.blocksKept);
    EXPECT_TRUE(l.Passed()) << "cycle " << cycle << ", slide " << index << " (" << r.name
                            << "): mean colour moved by " << l.meanShift << ", " << l.blocksKept * 100.0
                            << "% of the blocks kept";
  };

  double cycle10Mb = 0.0, cycle100Mb = 0.0;
  Frame before = frame, after;
  int failedReset = 0;
  for (int cycle = 1; cycle <= kCycles; ++cycle) {
    const unsigned lost = show.CurrentIndex();
    const HRESULT hr = host.LoseAndRestore();
    if (hr != D3D_OK) {
      failedReset = cycle;
      ADD_FAILURE() << "cycle " << cycle << ": Reset returned 0x" << std::hex << unsigned(hr) << std::dec
                    << " with slide " << lost << " (" << records[lost].name
                    << ") on screen: a DEFAULT-pool object outlived the loss";
      break;
    }
    ASSERT_TRUE(host.Draw(&after)) << "cycle " << cycle << ": no read-back";
    if (RepeatsItsFrame(*show.Slides()[lost].get())) {
      const ExactResult e = CompareExact(before, after);
      SlideRecord& r = records[lost];
      ++r.exactChecks;
      r.worstDiffering = std::max(r.worstDiffering, e.differing);
      EXPECT_EQ(e.differing, 0u) << "cycle " << cycle << ", slide " << lost << " (" << r.name
                                 << "): the frame after the reset differs from the one before it (largest "
                                 << e.largest << ")";
    } else {
      checkLikeness(cycle, lost, after);
    }

    const bool full = std::find(std::begin(kFullCycles), std::end(kFullCycles), cycle) != std::end(kFullCycles);
    const size_t changes = full ? slideCount + 1 : 1;
    for (size_t k = 0; k < changes; ++k) {
      host.NextSlide();
      ASSERT_TRUE(host.Draw(&before)) << "cycle " << cycle << ": no read-back";
      checkLikeness(cycle, show.CurrentIndex(), before);
    }
    if (cycle == 10) cycle10Mb = PrivateMb();
    if (cycle == kCycles) cycle100Mb = PrivateMb();
  }

  std::printf("private bytes: %.2f MB at load, %.2f MB after cycle 10, %.2f MB after cycle %d\n", loadMb, cycle10Mb,
              cycle100Mb, kCycles);
  std::printf("%-3s %-12s %6s %9s %9s %10s %11s\n", "", "slide", "exact", "differing", "likeness", "mean shift",
              "blocks kept");
  for (size_t i = 0; i < slideCount; ++i) {
    const SlideRecord& r = records[i];
    std::printf("%-3u %-12s %6u %9u %9u %10.1f %10.0f%%\n", unsigned(i), r.name.c_str(), r.exactChecks,
                r.worstDiffering, r.likenessChecks, r.worstMeanShift, r.fewestBlocksKept * 100.0);
  }
  if (!failedReset) {
    EXPECT_LE(std::fabs(cycle100Mb - cycle10Mb), kGrowthLimitMb)
        << "private bytes went from " << cycle10Mb << " MB after cycle 10 to " << cycle100Mb << " MB after cycle "
        << kCycles;
  }
  EXPECT_EQ(host.Finish(), 0u) << "device objects still alive after the scene and the store were deleted";
  std::printf("%d cycles in %.1f s\n", failedReset ? failedReset : kCycles, (GetTickCount() - started) / 1000.0);
  SetSoundGraphFactory(previousFactory);
}

// A resume reads the scene again. Thirty stops and resumes, each drawing the first slide:
// the first slide draws as it did at the start, and the private bytes after the thirtieth
// and the C++ heap after the thirtieth are what they were after the tenth (the first ones
// still settle): a scene class that leaks what it builds, or a store that keeps the old
// scene, grows every time.
TEST(ShowcaseDeviceLoss, ReadingTheSceneAgainAfterEachStopLeavesNoGrowth) {
  const SoundGraphFactory previousFactory = SetSoundGraphFactory(NoSoundGraph);
  const std::string document = ProgramResource(L"DDS", kDocumentResourceId);
  ASSERT_FALSE(document.empty()) << "the showcase is not embedded";
  const DWORD started = GetTickCount();
  ShowcaseHost host;
  std::string error;
  ASSERT_TRUE(host.Start(document, &error)) << error;
  Frame first, again;
  double t = 100.0;
  host.Begin(t);
  ASSERT_TRUE(host.Draw(&first));
  constexpr int kReads = 30;
  double read10Mb = 0.0, read30Mb = 0.0;
  size_t read10Heap = 0, read30Heap = 0;
  double read10Working = 0.0, read30Working = 0.0;
  for (int read = 1; read <= kReads; ++read) {
    host.ReadAgain(document);
    t += 60.0;
    host.Begin(t);
    ASSERT_EQ(host.Show().CurrentIndex(), 0u);
    ASSERT_TRUE(host.Draw(&again)) << "read " << read << ": no read-back";
    const Likeness l = CompareLikeness(first, again);
    EXPECT_TRUE(l.Passed()) << "read " << read << ": the first slide's mean colour moved by " << l.meanShift;
    if (read == 10) read10Mb = PrivateMb(), read10Heap = g_LiveHeapBytes, read10Working = WorkingSetMb();
    if (read == kReads) read30Mb = PrivateMb(), read30Heap = g_LiveHeapBytes, read30Working = WorkingSetMb();
  }
  std::printf("after read 10: private %.2f MB, working set %.2f MB, heap %zu bytes; after read %d: private %.2f MB, "
              "working set %.2f MB, heap %zu bytes (%.1f s)\n", read10Mb, read10Working, read10Heap, kReads, read30Mb,
              read30Working, read30Heap, (GetTickCount() - started) / 1000.0);
  // The scene's own objects come back to the byte, give or take a grown container.
  EXPECT_LE(read30Heap, read10Heap + 64 * 1024) << "the C++ heap grew by " << (read30Heap - read10Heap) << " bytes";
  // Wine's side (textures made and freed, the allocator's pages) drifts by about 3 MB over
  // these twenty reads; a store kept per read would add its pictures' 0.6 MB each time.
  EXPECT_LE(read30Mb - read10Mb, 2 * kGrowthLimitMb)
      << "private bytes went from " << read10Mb << " MB after read 10 to " << read30Mb << " MB after read " << kReads;
  EXPECT_EQ(host.Finish(), 0u) << "device objects still alive after the scene and the store were deleted";
  SetSoundGraphFactory(previousFactory);
}

}  // namespace
