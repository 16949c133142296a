// A long run of the showcase: the demo scene (the player's own "DDS" 107, or a document
// given by path) on a real device, driven by the player's frame clock at 30 frames a second
// for a million frames (about nine hours of show time), drawn every hundredth frame.
//
// It reports what a player left running for a working day would suffer from: memory that
// grows, vertices, transforms or shader constants that turn NaN or infinite, a clock that
// drifts, and motion (the mountains' clock hands, the coast's scrolling text) that slows
// down, speeds up or stops as the show time grows. Nothing is asserted: it prints figures,
// each with the start and the end side by side, and a verdict line per check.
//
//   soak_bench.exe [--frames N] [--draw-every K] [--size WxH] [--as-stored] [--silent]
//                  [--start-hours H] [document.dds]
//
// --start-hours lets the player's clock read H hours at the first frame, as in a player
// whose scene was started that long after the clock (a short run then shows what the
// scene's time is like after days).
//
// The MP3 sounds play through DirectShow graphs as in the player; --silent makes none, for
// Wine's gstreamer filters now and then fault in a thread of their own when a graph stops
// (the race the sound tests know), which would end a run of hours for nothing the player
// did. The WAV sounds have no DirectSound device here, as in a player without one.
//
// The showcase's last slide never ends, so as stored the show would sit on it for the
// rest of the run; unless --as-stored is given, the bench lets it advance like the others
// so that every slide keeps coming round.
#include "bench/SoakDeviceHooks.h"

#include "core/document/DocResManager.h"
#include "core/document/TextureCache.h"
#include "core/render/Device.h"
#include "core/render/StageView.h"
#include "layers/DS_SlideShow_Light.h"
#include "layers/DocumentLoader.h"
#include "objects/mesh3d/Clock.h"
#include "objects/text/Texts.h"
#include "platform/ProcessMemory.h"
#include "platform/framework/FrameClock.h"
#include "sound/DS_Sound.h"
#include "sound/MediaGraph.h"
#include "tests/support/HostGlobals.h"

#include <windows.h>
#include <d3d9.h>
#include <psapi.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <malloc.h>
#include <new>
#include <vector>

// The live heap: what new has handed out and delete not yet taken back, in blocks and
// bytes. (BenchSupport.h's allocator only counts allocations, so this one stands instead.)
namespace {
size_t g_LiveBytes = 0;
size_t g_LiveBlocks = 0;
size_t g_Allocations = 0;

void* Allocate(size_t n) {
  void* p = std::malloc(n ? n : 1);
  if (!p) throw std::bad_alloc();
  g_LiveBytes += _msize(p);
  ++g_LiveBlocks;
  ++g_Allocations;
  return p;
}

void Free(void* p) {
  if (!p) return;
  g_LiveBytes -= _msize(p);
  --g_LiveBlocks;
  std::free(p);
}
}  // namespace

void* operator new(size_t n) { return Allocate(n); }
void* operator new[](size_t n) { return Allocate(n); }
void operator delete(void* p) noexcept { Free(p); }
void operator delete[](void* p) noexcept { Free(p); }
void operator delete(void* p, size_t) noexcept { Free(p); }
void operator delete[](void* p, size_t) noexcept { Free(p); }

namespace {

double Now() {
  LARGE_INTEGER c, f;
  QueryPerformanceCounter(&c);
  QueryPerformanceFrequency(&f);
  return double(c.QuadPart) / double(f.QuadPart);
}

struct Options {
  long long frames = 1000000;
  long long drawEvery = 100;
  UINT width = 320;
  UINT height = 200;
  bool asStored = false;
  bool silent = false;
  double startHours = 0.0;
  std::string document;
};

bool ParseOptions(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const bool hasValue = i + 1 < argc;
    if (a == "--frames" && hasValue) {
      o.frames = std::atoll(argv[++i]);
    } else if (a == "--draw-every" && hasValue) {
      o.drawEvery = std::atoll(argv[++i]);
    } else if (a == "--size" && hasValue) {
      unsigned w = 0, h = 0;
      if (std::sscanf(argv[++i], "%ux%u", &w, &h) != 2) return false;
      o.width = w;
      o.height = h;
    } else if (a == "--as-stored") {
      o.asStored = true;
    } else if (a == "--silent") {
      o.silent = true;
    } else if (a == "--start-hours" && hasValue) {
      o.startHours = std::atof(argv[++i]);
    } else if (!a.empty() && a[0] != '-' && o.document.empty()) {
      o.document = a;
    } else {
      return false;
    }
  }
  return o.frames > 0 && o.drawEvery > 0 && o.startHours >= 0.0 && o.startHours < 1e5 && o.width >= 16 && o.height >= 16 && o.width <= 4096 &&
         o.height <= 4096;
}

// ---------------------------------------------------------------------------------------
// Memory

struct MemorySample {
  unsigned long long privateBytes = 0;
  unsigned long long workingSet = 0;
  unsigned long long heapBytes = 0;  // live blocks made by new
  unsigned long long heapBlocks = 0;
};

MemorySample SampleMemory() {
  MemorySample m;
  // Under Wine the private bytes are the committed private regions, as twctl mem and the
  // device tests read them.
  PROCESS_MEMORY_COUNTERS_EX pmc{};
  m.privateBytes = PrivateBytes(GetCurrentProcess(), nullptr, &pmc);
  m.workingSet = pmc.WorkingSetSize;
  m.heapBytes = g_LiveBytes;
  m.heapBlocks = g_LiveBlocks;
  return m;
}

double Mb(unsigned long long bytes) { return double(bytes) / (1024.0 * 1024.0); }

// ---------------------------------------------------------------------------------------
// The clock's time: the local time of a machine whose wall clock runs with the show, so
// that the hands move as far in nine hours of show as in nine hours of a working day.

double g_ShowSeconds = 0.0;
constexpr long long kClockStartSeconds = 10 * 3600;  // the hands start at ten o'clock

bool ShowLocalTime(std::tm& out) {
  const long long s = kClockStartSeconds + (long long)std::floor(g_ShowSeconds);
  out = std::tm{};
  out.tm_sec = int(s % 60);
  out.tm_min = int((s / 60) % 60);
  out.tm_hour = int((s / 3600) % 24);
  out.tm_mday = 1 + int(s / 86400);
  out.tm_year = 126;
  return true;
}

// ---------------------------------------------------------------------------------------
// The device, made with the framework's flags on a hidden window of the back buffer's size.

struct Device {
  IDirect3D9* d3d = nullptr;
  IDirect3DDevice9* device = nullptr;
  HWND window = nullptr;

  bool Create(UINT width, UINT height) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"TwSoakWindow";
    RegisterClassW(&wc);
    window = CreateWindowExW(0, wc.lpszClassName, L"soak", WS_POPUP, 0, 0, int(width), int(height), nullptr,
                             nullptr, wc.hInstance, nullptr);
    d3d = Direct3DCreate9(D3D_SDK_VERSION);
    if (!window || !d3d) return false;
    D3DCAPS9 caps{};
    d3d->GetDeviceCaps(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, &caps);
    const DWORD vertexProcessing = (caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT) ? D3DCREATE_HARDWARE_VERTEXPROCESSING
                                                                                   : D3DCREATE_SOFTWARE_VERTEXPROCESSING;
    D3DPRESENT_PARAMETERS pp{};
    pp.BackBufferWidth = width;
    pp.BackBufferHeight = height;
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    pp.BackBufferCount = 1;
    pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
    pp.hDeviceWindow = window;
    pp.Windowed = TRUE;
    pp.EnableAutoDepthStencil = TRUE;
    pp.AutoDepthStencilFormat = D3DFMT_D24S8;
    // Not the player's vsync: the run would wait on the display instead of measuring.
    pp.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    return SUCCEEDED(d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window, vertexProcessing, &pp, &device));
  }

  ~Device() {
    if (device) device->Release();
    if (d3d) d3d->Release();
    if (window) DestroyWindow(window);
  }
};

// One frame as the host draws it on one monitor (DesktopRenderHost::RenderFrame).
void DrawFrame(IDirect3DDevice9* device, DS_SlideShow_Light& show) {
  if (FAILED(device->BeginScene())) return;
  device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0xFF000000, 1.0f, 0);
  if (g_StageView) g_StageView->SetZoomPan(1.0f, 0.0f, 0.0f);
  show.Render(false);
  device->EndScene();
  device->Present(nullptr, nullptr, nullptr, nullptr);
}

// ---------------------------------------------------------------------------------------
// What moves: the clock's minute hand and the scrolling texts.

struct Watched {
  int clockSlide = -1;
  const DS_Frame* minuteHand = nullptr;
  int scrollSlide = -1;
  DS_ScrollingTextConstructor* scroll = nullptr;
};

Watched FindWatched(const DS_SlideShow_Light& show) {
  Watched w;
  const auto& slides = show.Slides();
  for (size_t i = 0; i < slides.size(); ++i) {
    if (!slides[i].get()) continue;
    for (const auto& o : slides[i].get()->RuntimeObjects()) {
      DS_ABObj* object = o.get();
      if (!object) continue;
      if (auto* array = dynamic_cast<DS_3DObjArray*>(object); array && !w.minuteHand &&
                                                              dynamic_cast<DS_ClockConstructor*>(&array->Object())) {
        for (const DS_Frame* root : array->Instances())
          for (const DS_Frame* hand : root ? root->children : std::list<DS_Frame*>{})
            if (auto* arrow = dynamic_cast<const AC_ClockArrow*>(hand ? hand->animator : nullptr);
                arrow && !arrow->IsHourHand()) {
              w.minuteHand = hand;
              w.clockSlide = int(i);
            }
      }
      if (auto* text = dynamic_cast<DS_ScrollingTextConstructor*>(object->Description()); text && !w.scroll) {
        w.scroll = text;
        w.scrollSlide = int(i);
      }
    }
  }
  return w;
}

// The minute hand's direction on the picture, in degrees: where its own long axis points
// once the whole frame tree has placed it.
double HandDegrees(const DS_Frame& hand) {
  return std::atan2(double(hand.world._32), double(hand.world._31)) * 180.0 / 3.14159265358979;
}

double Wrap(double d, double period) { return d - period * std::round(d / period); }

// One measurement of a motion between two drawn frames of the same visit of its slide.
struct Motion {
  bool taken = false;
  long long fromFrame = 0, toFrame = 0;
  double fromSeconds = 0, toSeconds = 0;
  double moved = 0;      // measured
  double expected = 0;   // worked out from the exact times
  double stepMin = 0, stepMax = 0;  // per-frame motion within the window (scroll only)
};

void PrintMotion(const char* what, const char* unit, const Motion& m) {
  if (!m.taken) {
    std::printf("  %s: not measured (the slide was never drawn twice in one visit)\n", what);
    return;
  }
  std::printf("  %s: frames %lld..%lld (%.3f..%.3f s): moved %.6f %s, expected %.6f", what, m.fromFrame, m.toFrame,
              m.fromSeconds, m.toSeconds, m.moved, unit, m.expected);
  if (m.stepMax > 0) std::printf("; per frame %.7f..%.7f", m.stepMin, m.stepMax);
  std::printf("\n");
}

// The relative difference of two motions (0 when they are the same).
double Relative(double a, double b) {
  const double scale = std::max(std::fabs(a), std::fabs(b));
  return scale > 0 ? std::fabs(std::fabs(a) - std::fabs(b)) / scale : 0.0;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!ParseOptions(argc, argv, options)) {
    std::fprintf(stderr,
                 "usage: soak_bench [--frames N] [--draw-every K] [--size WxH] [--as-stored] [--silent] "
                 "[--start-hours H] [document.dds]\n");
    return 2;
  }
  setvbuf(stdout, nullptr, _IONBF, 0);
  srand(1);

  Device dev;
  if (!dev.Create(options.width, options.height)) {
    std::fprintf(stderr, "no Direct3D device could be made\n");
    return 1;
  }
  tw_test::HostGlobals globals;
  globals.Set(dev.device);
  g_Device->SetRenderState(D3DRS_COLORWRITEENABLE,
                           D3DCOLORWRITEENABLE_RED | D3DCOLORWRITEENABLE_GREEN | D3DCOLORWRITEENABLE_BLUE);

  std::unique_ptr<DS_SlideShow_Light> show;
  try {
    if (options.document.empty()) {
      show.reset(LoadEmbeddedDocument());
    } else {
      std::ifstream in(options.document, std::ios::binary);
      const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      show.reset(LoadDocumentFromMemory(bytes.data(), bytes.size()));
    }
  } catch (unsigned code) {
    std::fprintf(stderr, "the document did not load (0x%08x)\n", code);
    return 1;
  }
  if (!show || show->Slides().empty()) {
    std::fprintf(stderr, "the document has no slides\n");
    return 1;
  }

  const auto& slides = show->Slides();
  double roundSeconds = 0.0;
  int neverEnding = 0;
  for (const auto& s : slides) {
    if (!options.asStored && s->Timing().NeverEnds()) {
      s->mode.Store(0);
      ++neverEnding;
    }
    roundSeconds += s->Timing().Length();
  }
  SetClockTimeSource(&ShowLocalTime);
  if (options.silent) SetSoundGraphFactory([]() { return std::unique_ptr<MediaGraph>(); });
  // As the host starts a scene: every slide's runtime objects, then the picture position.
  for (const auto& s : slides) s->BuildRuntimeObjects();
  show->SetPicturePosition(1);
  const Watched watched = FindWatched(*show);
  if (!SoakInstallDeviceHooks(g_Device)) {
    std::fprintf(stderr, "the device's method tables could not be hooked\n");
    return 1;
  }

  std::printf("soak: %zu slides (a round of %.1f s%s), %lld frames at 1/30 s (%.2f h of show), drawn every %lld, "
              "back buffer %ux%u%s\n",
              slides.size(), roundSeconds,
              neverEnding ? ", the never-ending slide made to advance" : (options.asStored ? ", as stored" : ""),
              options.frames, double(options.frames) / 30.0 / 3600.0, options.drawEvery, options.width,
              options.height, options.silent ? ", MP3 sounds silent" : "");
  std::printf("watching: clock on slide %d, scrolling text on slide %d\n", watched.clockSlide, watched.scrollSlide);

  // The player's clock: the framework reads the performance counter at every timer tick
  // and hands the scene the seconds since start, a double. Here the counter is the one a player
  // ticking exactly 30 times a second would read.
  LARGE_INTEGER frequencyValue, startValue;
  QueryPerformanceFrequency(&frequencyValue);
  QueryPerformanceCounter(&startValue);
  const int64_t frequency = frequencyValue.QuadPart;
  const int64_t counterStart = startValue.QuadPart;
  FrameClock clock;
  clock.Restart(counterStart);
  const int64_t startTicks = int64_t(options.startHours * 3600.0 * double(frequency));
  auto counterAt = [&](long long frame) { return counterStart + startTicks + int64_t(frame) * frequency / 30; };

  MemorySample startMemory, endMemory;
  long long startMemoryFrame = -1;
  size_t startAllocations = 0;
  std::vector<std::pair<long long, MemorySample>> memoryTrail;

  Motion clockStart, clockEnd, scrollStart, scrollEnd;
  // The last drawn frame on each watched slide, with the visit it belonged to.
  long long visit = 0, lastClockFrame = -1, lastClockVisit = -1, lastScrollFrame = -1, lastScrollVisit = -1;
  double lastClockDegrees = 0, lastClockSeconds = 0, lastScrollOffset = 0, lastScrollSeconds = 0;
  double windowStepMin = 1e30, windowStepMax = 0, previousOffset = 0;
  unsigned previousIndex = ~0u;
  long long slideChanges = 0, rounds = 0;
  double firstRoundTime = -1, lastRoundTime = -1;
  double previousTime = 0;
  double timeStepMinStart = 1e30, timeStepMaxStart = 0, timeStepMinEnd = 1e30, timeStepMaxEnd = 0;
  const long long stepWindow = 3000;  // frames at each end over which the show time's steps are watched

  const double wallStart = Now();
  for (long long frame = 1; frame <= options.frames; ++frame) {
    const int64_t counter = counterAt(frame);
    const double seconds = clock.Seconds(counter, frequency);
    g_ShowSeconds = seconds;
    const double t = seconds;  // as the host's frame-move callback passes it
    const bool draw = frame % options.drawEvery == 0;

    SoakSetBucket(int(show->CurrentIndex()));
    SoakSetArmed(draw);
    show->UpdateFrame(t);
    const unsigned index = show->CurrentIndex();
    if (draw) {
      SoakSetBucket(int(index));
      DrawFrame(g_Device, *show);
    }
    SoakSetArmed(0);

    if (frame > 1) {
      const double step = t - previousTime;
      if (frame <= stepWindow) {
        timeStepMinStart = std::min(timeStepMinStart, step);
        timeStepMaxStart = std::max(timeStepMaxStart, step);
      }
      if (frame > options.frames - stepWindow) {
        timeStepMinEnd = std::min(timeStepMinEnd, step);
        timeStepMaxEnd = std::max(timeStepMaxEnd, step);
      }
    }
    previousTime = t;

    if (index != previousIndex) {
      if (previousIndex != ~0u) ++slideChanges;
      ++visit;
      if (index == 0 && previousIndex != ~0u) {
        ++rounds;
        if (firstRoundTime < 0) firstRoundTime = t;
        lastRoundTime = t;
      }
      // The start figures: once the first round of slides is over (or, when the show never
      // comes round, after as long as a round takes).
      if (startMemoryFrame < 0 && index == 0 && previousIndex != ~0u) {
        startMemory = SampleMemory();
        startMemoryFrame = frame;
        startAllocations = g_Allocations;
      }
      previousIndex = index;
      windowStepMin = 1e30;
      windowStepMax = 0;
      previousOffset = watched.scroll ? watched.scroll->m_OffsetX : 0;
    }
    if (startMemoryFrame < 0 && options.asStored && double(frame) / 30.0 > roundSeconds + 1.0) {
      startMemory = SampleMemory();
      startMemoryFrame = frame;
      startAllocations = g_Allocations;
    }

    if (watched.scroll && int(index) == watched.scrollSlide) {
      const double offset = watched.scroll->m_OffsetX;
      const double step = std::fabs(Wrap(offset - previousOffset, 1.0));
      previousOffset = offset;
      windowStepMin = std::min(windowStepMin, step);
      windowStepMax = std::max(windowStepMax, step);
    }

    if (draw && watched.minuteHand && int(index) == watched.clockSlide) {
      const double degrees = HandDegrees(*watched.minuteHand);
      if (lastClockVisit == visit) {
        Motion m;
        m.taken = true;
        m.fromFrame = lastClockFrame;
        m.toFrame = frame;
        m.fromSeconds = lastClockSeconds;
        m.toSeconds = seconds;
        m.moved = Wrap(degrees - lastClockDegrees, 360.0);
        // The minute hand turns 0.1 degree per whole second of the local time.
        m.expected = 0.1 * (std::floor(seconds) - std::floor(lastClockSeconds));
        if (!clockStart.taken) clockStart = m;
        clockEnd = m;
      }
      lastClockVisit = visit;
      lastClockFrame = frame;
      lastClockDegrees = degrees;
      lastClockSeconds = seconds;
    }
    if (draw && watched.scroll && int(index) == watched.scrollSlide) {
      const double offset = watched.scroll->m_OffsetX;
      if (lastScrollVisit == visit) {
        Motion m;
        m.taken = true;
        m.fromFrame = lastScrollFrame;
        m.toFrame = frame;
        m.fromSeconds = lastScrollSeconds;
        m.toSeconds = seconds;
        m.moved = Wrap(offset - lastScrollOffset, 1.0);
        // The offset moves by the frame step (speed / 50 of the time step) over the period.
        m.expected = (seconds - lastScrollSeconds) * double(watched.scroll->m_Speed.Get()) * 0.02 /
                     double(watched.scroll->m_ScrollPeriod.Get());
        m.stepMin = windowStepMin;
        m.stepMax = windowStepMax;
        if (!scrollStart.taken) scrollStart = m;
        scrollEnd = m;
      }
      lastScrollVisit = visit;
      lastScrollFrame = frame;
      lastScrollOffset = offset;
      lastScrollSeconds = seconds;
      windowStepMin = 1e30;
      windowStepMax = 0;
    }

    if (frame % (options.frames / 10 > 0 ? options.frames / 10 : 1) == 0) {
      const MemorySample m = SampleMemory();
      memoryTrail.push_back({frame, m});
      std::printf("  frame %lld: %.1f s of show, slide %u, private %.1f MB, %.0f s of wall time\n", frame, seconds,
                  index, Mb(m.privateBytes), Now() - wallStart);
    }
  }
  const double wall = Now() - wallStart;
  endMemory = SampleMemory();
  const size_t allocations = g_Allocations - startAllocations;

  const double exactSeconds = double(startTicks) / double(frequency) + double(options.frames) / 30.0;
  const double finalTime = clock.Seconds(counterAt(options.frames), frequency);

  std::printf("\nframes: %lld in %.1f s of wall time, %.0f frames per second (%lld drawn)\n", options.frames, wall,
              double(options.frames) / wall, options.frames / options.drawEvery);

  std::printf("clock: show time at the end %.6f s (the scene's %.6f), exact %.6f s\n",
              clock.Seconds(counterAt(options.frames), frequency), finalTime,
              exactSeconds);
  std::printf("  the scene's time step: %.7f..%.7f s over the first %lld frames, %.7f..%.7f s over the last %lld "
              "(exact 1/30 = %.7f)\n",
              timeStepMinStart, timeStepMaxStart, stepWindow, timeStepMinEnd, timeStepMaxEnd, stepWindow, 1.0 / 30.0);
  std::printf("  slide changes %lld, rounds %lld", slideChanges, rounds);
  if (rounds >= 2)
    std::printf(", a round took %.4f s on average (its slides' times add up to %.1f s)",
                double(lastRoundTime - firstRoundTime) / double(rounds - 1), roundSeconds);
  std::printf("\n");

  std::printf("memory (private bytes; working set; live blocks of new):\n");
  if (startMemoryFrame >= 0)
    std::printf("  start, frame %lld: %.2f MB; %.2f MB; %.2f MB in %llu blocks\n", startMemoryFrame,
                Mb(startMemory.privateBytes), Mb(startMemory.workingSet), Mb(startMemory.heapBytes),
                startMemory.heapBlocks);
  std::printf("  end,   frame %lld: %.2f MB; %.2f MB; %.2f MB in %llu blocks\n", options.frames,
              Mb(endMemory.privateBytes), Mb(endMemory.workingSet), Mb(endMemory.heapBytes), endMemory.heapBlocks);
  if (startMemoryFrame >= 0) {
    const long long frames = options.frames - startMemoryFrame;
    std::printf("  growth: private %+.3f MB, heap %+.3f MB (%+lld blocks); %zu heap allocations by new in %lld frames "
                "(%.3f per frame)\n",
                Mb(endMemory.privateBytes) - Mb(startMemory.privateBytes),
                Mb(endMemory.heapBytes) - Mb(startMemory.heapBytes),
                (long long)endMemory.heapBlocks - (long long)startMemory.heapBlocks, allocations, frames,
                frames > 0 ? double(allocations) / double(frames) : 0.0);
  }
  // Wine's and the GL driver's caches fill during the first rounds, so the private bytes are
  // judged over the second half of the run: a leak keeps growing there.
  const MemorySample* half = memoryTrail.size() >= 2 ? &memoryTrail[memoryTrail.size() / 2 - 1].second : nullptr;
  if (half)
    std::printf("  over the second half of the run: private %+.3f MB, live blocks of new %+.3f MB\n",
                Mb(endMemory.privateBytes) - Mb(half->privateBytes), Mb(endMemory.heapBytes) - Mb(half->heapBytes));
  std::printf("  private bytes along the run:");
  for (const auto& p : memoryTrail) std::printf(" %.1f", Mb(p.second.privateBytes));
  std::printf(" MB\n");

  std::printf("floats handed to the device on drawn frames, per slide (vertices checked/bad; transforms; constants):\n");
  SoakFloatCounts total{};
  for (int b = 0; b < kSoakBuckets; ++b) {
    const SoakFloatCounts& c = *SoakCounts(b);
    if (c.vertices + c.matrices + c.constants + c.unknownLayoutBytes == 0) continue;
    const char* name = b < int(slides.size()) ? "" : "(other)";
    std::string slideName = b < int(slides.size()) ? std::string(slides[size_t(b)]->name.Get().begin(),
                                                                 slides[size_t(b)]->name.Get().end())
                                                   : name;
    std::printf("  %2d %-12s %12llu / %llu; %10llu / %llu; %11llu / %llu%s\n", b, slideName.c_str(), c.vertices,
                c.badVertices, c.matrices, c.badMatrices, c.constants, c.badConstants,
                c.unknownLayoutBytes ? " (some bytes of unknown layout unread)" : "");
    total.vertices += c.vertices;
    total.badVertices += c.badVertices;
    total.matrices += c.matrices;
    total.badMatrices += c.badMatrices;
    total.constants += c.constants;
    total.badConstants += c.badConstants;
  }
  std::printf("  all: %llu vertices (%llu bad), %llu transforms (%llu bad), %llu constant registers (%llu bad)\n",
              total.vertices, total.badVertices, total.matrices, total.badMatrices, total.constants,
              total.badConstants);
  DWORD badFvf = 0;
  int badBucket = -1;
  SoakFirstBadVertex(&badFvf, &badBucket);
  if (badBucket >= 0) std::printf("  first bad vertex: FVF 0x%lx on slide %d\n", (unsigned long)badFvf, badBucket);

  std::printf("motion between two drawn frames, near the start and near the end:\n");
  PrintMotion("clock minute hand, start", "degrees", clockStart);
  PrintMotion("clock minute hand, end  ", "degrees", clockEnd);
  PrintMotion("scrolling text, start", "offset units", scrollStart);
  PrintMotion("scrolling text, end  ", "offset units", scrollEnd);

  // The verdicts. The clock's hands follow whole seconds: they must be where the time says.
  // The scroll follows the show time's steps: start and end within half a percent.
  const bool memoryOk = startMemoryFrame >= 0 && half && endMemory.privateBytes <= half->privateBytes + (4u << 20) &&
                        endMemory.heapBytes <= startMemory.heapBytes + (1u << 20);
  const bool floatsOk = total.badVertices + total.badMatrices + total.badConstants == 0 && total.vertices > 0;
  const bool clockOk = clockStart.taken && clockEnd.taken && clockEnd.toFrame > clockStart.toFrame &&
                       std::fabs(std::fabs(clockStart.moved) - clockStart.expected) < 0.01 &&
                       std::fabs(std::fabs(clockEnd.moved) - clockEnd.expected) < 0.01;
  const bool scrollOk = scrollStart.taken && scrollEnd.taken && scrollEnd.toFrame > scrollStart.toFrame &&
                        Relative(scrollStart.moved, scrollEnd.moved) < 0.005 &&
                        Relative(scrollEnd.moved, scrollEnd.expected) < 0.005;
  const bool timeOk = std::fabs(finalTime - exactSeconds) < 0.01;
  // Every update should move the scene by one frame's time, within a percent.
  const double frameStep = 1.0 / 30.0;
  const bool stepsOk = std::max(std::fabs(timeStepMinEnd - frameStep), std::fabs(timeStepMaxEnd - frameStep)) <
                       0.01 * frameStep;
  std::printf("verdicts: memory %s, floats %s, clock hands %s, scrolling %s, show clock %s, its steps %s\n",
              memoryOk ? "steady" : "GREW (or not measured)", floatsOk ? "all finite" : "BAD",
              clockOk ? "moving" : "NOT MOVING AS THE TIME SAYS", scrollOk ? "moving" : "NOT MOVING AS AT THE START",
              timeOk ? "on time" : "DRIFTED", stepsOk ? "even" : "UNEVEN");

  SetClockTimeSource(nullptr);
  show.reset();
  globals.Clear();
  return 0;
}
