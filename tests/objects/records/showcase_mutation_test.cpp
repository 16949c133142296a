// The showcase document (the player's demo scene, every registered class) damaged in
// every way that matters and read as the player reads it (LoadDocumentFromMemory): cut at
// every byte of its records and through its pictures, every count, string length and block
// size inflated, every version changed, and a few thousand random corruptions. Each variant
// reads as a whole scene or reports the format error; nothing leaks, no variant allocates
// out of proportion to the document, none hangs, and every registered class's reader is
// reached by damage inside one of its records.
//
// The field map (tests/support/DocumentFields.h) says where the fields are; damage is placed
// on them rather than on bytes a scan happens to find.
//
// TW_SHOWCASE_EXHAUSTIVE=1 adds the exhaustive pass (scripts/showcase-mutation): a cut at
// every offset of the whole document and every byte flipped.
#include "core/archive/ReaderRegistry.h"
#include "core/document/DocResManager.h"
#include "layers/DS_SlideShow_Light.h"
#include "layers/DocumentLoader.h"
#include "tests/support/DocumentFields.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <set>
#include <string>
#include <tuple>
#include <vector>

// ---------------------------------------------------------------------------------------
// Allocation accounting for this program: live bytes and the peak since the last reset.
// Byte blocks (pictures, sounds) are malloc'd by the archive and not seen here; their sizes
// are checked against the bytes left before they are allocated.

namespace {
size_t g_LiveBytes = 0;
size_t g_PeakBytes = 0;
constexpr size_t kHeader = 16;

void* CountedAlloc(size_t n) {
  void* p = std::malloc(n + kHeader);
  if (!p) throw std::bad_alloc();
  *static_cast<size_t*>(p) = n;
  g_LiveBytes += n;
  if (g_LiveBytes > g_PeakBytes) g_PeakBytes = g_LiveBytes;
  return static_cast<char*>(p) + kHeader;
}
void CountedFree(void* p) {
  if (!p) return;
  char* base = static_cast<char*>(p) - kHeader;
  g_LiveBytes -= *reinterpret_cast<size_t*>(base);
  std::free(base);
}
}  // namespace

void* operator new(size_t n) { return CountedAlloc(n); }
void* operator new[](size_t n) { return CountedAlloc(n); }
void operator delete(void* p) noexcept { CountedFree(p); }
void operator delete[](void* p) noexcept { CountedFree(p); }
void operator delete(void* p, size_t) noexcept { CountedFree(p); }
void operator delete[](void* p, size_t) noexcept { CountedFree(p); }

namespace {

std::string Narrow(const std::wstring& s) { return std::string(s.begin(), s.end()); }

// The demo scene the program carries as "DDS" 107, as the player does.
std::pair<const unsigned char*, size_t> ShowcaseDocument() {
  HRSRC info = FindResourceW(nullptr, MAKEINTRESOURCEW(kDocumentResourceId), L"DDS");
  HGLOBAL h = info ? LoadResource(nullptr, info) : nullptr;
  const void* p = h ? LockResource(h) : nullptr;
  if (!p) return {nullptr, 0};
  return {static_cast<const unsigned char*>(p), SizeofResource(nullptr, info)};
}

unsigned U32At(const unsigned char* bytes, size_t at) {
  unsigned v = 0;
  std::memcpy(&v, bytes + at, 4);
  return v;
}

// ---------------------------------------------------------------------------------------
// A variant is read from a copy whose last byte sits just before an inaccessible page, so
// that a read one byte past the end is a crash rather than a silent overread.

class GuardedWindow {
public:
  explicit GuardedWindow(size_t capacity) {
    SYSTEM_INFO system;
    GetSystemInfo(&system);
    const size_t page = system.dwPageSize;
    m_Capacity = (capacity + page - 1) / page * page;
    m_Base = static_cast<unsigned char*>(VirtualAlloc(nullptr, m_Capacity + page, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    DWORD old = 0;
    if (m_Base && !VirtualProtect(m_Base + m_Capacity, page, PAGE_NOACCESS, &old)) m_Base = nullptr;
  }
  ~GuardedWindow() {
    if (m_Base) VirtualFree(m_Base, 0, MEM_RELEASE);
  }
  bool Ready() const { return m_Base != nullptr; }
  const unsigned char* Place(const unsigned char* bytes, size_t n) {
    unsigned char* at = m_Base + m_Capacity - n;
    if (n) std::memmove(at, bytes, n);
    return at;
  }

private:
  unsigned char* m_Base = nullptr;
  size_t m_Capacity = 0;
};

// ---------------------------------------------------------------------------------------
// Readers reached: every registered reader is wrapped by one that notes where in the
// document it was entered. A record of the valid document spans from its class name to
// where its reader returned; a variant reached a class when damage lay inside one of its
// records and its reader was entered at that record's body.

struct ClassTally {
  std::wstring name;
  const char* registry = "";
  size_t reached = 0;
  size_t read = 0;
  size_t rejected = 0;
};

struct ReaderEntry {
  unsigned classIndex;
  size_t position;
};

struct RecordSpan {
  unsigned classIndex;
  size_t head;  // the class name's first byte
  size_t body;  // just after the version
  size_t end;
};

std::vector<ClassTally> g_Classes;
// Entered readers of the variant being read; reserved up front so that noting an entry
// never allocates while a variant's bytes are counted.
std::vector<ReaderEntry> g_Entries;
bool g_EntriesOverflowed = false;
const unsigned char* g_VariantBase = nullptr;
// Set while the field map is made: the spans of the valid document's records.
std::vector<RecordSpan>* g_SpanSink = nullptr;

size_t PositionOf(DS_IOF_Virtual& archive) {
  if (auto* recording = dynamic_cast<RecordingArchive*>(&archive)) return recording->Offset();
  if (auto* player = dynamic_cast<DS_IOF_R<ResourceBuffer>*>(&archive))
    return size_t(player->Source()->Cursor() - g_VariantBase);
  return SIZE_MAX;
}

class CountingReader final : public IOF_Virtual_Reader {
public:
  CountingReader(IOF_Virtual_Reader* inner, unsigned classIndex) : m_Inner(inner), m_ClassIndex(classIndex) {}
  ~CountingReader() = default;

  DS_IOF_Item* Create(DS_IOF_Virtual& archive, unsigned version) override {
    const size_t at = PositionOf(archive);
    if (g_Entries.size() < g_Entries.capacity())
      g_Entries.push_back({m_ClassIndex, at});
    else
      g_EntriesOverflowed = true;
    if (!g_SpanSink) return m_Inner->Create(archive, version);

    size_t head = at;
    if (auto* recording = dynamic_cast<RecordingArchive*>(&archive)) {
      const auto& fields = recording->Fields();
      if (fields.size() >= 2 && fields.back().kind == FieldKind::kVersion) head = fields[fields.size() - 2].offset;
    }
    const size_t index = g_SpanSink->size();
    g_SpanSink->push_back({m_ClassIndex, head, at, at});
    DS_IOF_Item* item = m_Inner->Create(archive, version);
    (*g_SpanSink)[index].end = PositionOf(archive);
    return item;
  }
  IOF_Virtual_Reader* Inner() const { return m_Inner; }

private:
  IOF_Virtual_Reader* m_Inner;
  unsigned m_ClassIndex;
};

// ---------------------------------------------------------------------------------------
// One run of one variant.

enum class VariantKind {
  kTruncateRecord,
  kTruncatePayload,
  kInflateCount,
  kInflateString,
  kInflateSize,
  kVersion,
  kRandom,
  kTruncateEvery,
  kFlipEvery,
  kCount
};

const char* VariantKindName(VariantKind kind) {
  switch (kind) {
    case VariantKind::kTruncateRecord: return "cut in a record";
    case VariantKind::kTruncatePayload: return "cut in a payload";
    case VariantKind::kInflateCount: return "inflated count";
    case VariantKind::kInflateString: return "inflated string length";
    case VariantKind::kInflateSize: return "inflated block size";
    case VariantKind::kVersion: return "changed version";
    case VariantKind::kRandom: return "random corruption";
    case VariantKind::kTruncateEvery: return "cut (every offset)";
    case VariantKind::kFlipEvery: return "flipped byte (every byte)";
    case VariantKind::kCount: break;
  }
  return "?";
}

// Ends the program when one variant runs far longer than any read of this document could:
// a hang would otherwise hold the test until ctest's timeout, naming nothing.
class HangGuard {
public:
  static constexpr DWORD kLimitMs = 60000;

  HangGuard() { m_Thread = CreateThread(nullptr, 0, &HangGuard::Watch, this, 0, nullptr); }
  ~HangGuard() {
    m_Stop = true;
    if (m_Thread) {
      WaitForSingleObject(m_Thread, INFINITE);
      CloseHandle(m_Thread);
    }
  }
  void Arm(const char* what) {
    std::snprintf(m_What, sizeof m_What, "%s", what);
    m_Started = GetTickCount64();
  }
  void Disarm() { m_Started = 0; }

private:
  static DWORD WINAPI Watch(void* self) {
    auto* guard = static_cast<HangGuard*>(self);
    while (!guard->m_Stop) {
      Sleep(200);
      const unsigned long long started = guard->m_Started;
      if (started && GetTickCount64() - started > kLimitMs) {
        std::fprintf(stderr, "hang: one variant has run for over %lu s: %s\n", kLimitMs / 1000, guard->m_What);
        std::fflush(stderr);
        TerminateProcess(GetCurrentProcess(), 3);
      }
    }
    return 0;
  }

  HANDLE m_Thread = nullptr;
  std::atomic<bool> m_Stop{false};
  std::atomic<unsigned long long> m_Started{0};
  char m_What[160] = {};
};

class VariantRunner {
public:
  VariantRunner(const unsigned char* document, size_t size, const std::vector<RecordSpan>& spans)
      : m_Size(size), m_Spans(spans), m_Window(size), m_Scratch(document, document + size) {
    QueryPerformanceFrequency(&m_Frequency);
  }

  bool Ready() const { return m_Window.Ready(); }
  // The valid document, for edits in place; every edit is undone by Restore.
  unsigned char* Scratch() { return m_Scratch.data(); }
  void Restore(size_t at, size_t n, const unsigned char* document) { std::memcpy(&m_Scratch[at], document + at, n); }

  // Reads the n bytes as the player does. `damageAt` is the first damaged offset (for a
  // cut: its length), where readers reached are looked for.
  void Run(VariantKind kind, const unsigned char* bytes, size_t n, size_t damageAt, unsigned long long detail) {
    char what[160];
    std::snprintf(what, sizeof what, "%s at %zu (length %zu, %s %llu)", VariantKindName(kind), damageAt, n,
                  kind == VariantKind::kRandom ? "variant" : "value", detail);
    const unsigned char* placed = m_Window.Place(bytes, n);
    g_VariantBase = placed;
    g_Entries.clear();
    g_EntriesOverflowed = false;

    const size_t before = g_LiveBytes;
    g_PeakBytes = g_LiveBytes;
    LARGE_INTEGER start, stop;
    QueryPerformanceCounter(&start);
    m_Guard.Arm(what);
    bool read = false;
    size_t slides = 0;
    try {
      std::unique_ptr<DS_SlideShow_Light> root(LoadDocumentFromMemory(placed, n));
      read = true;
      slides = root->Slides().size();
      root.reset();
      delete g_DocResManager;
      g_DocResManager = nullptr;
    } catch (unsigned error) {
      if (error != kDocumentFormatError) Fail(what, "threw an error other than the format error");
    } catch (const std::exception& e) {
      Fail(what, (std::string("threw ") + e.what()).c_str());
    } catch (...) {
      Fail(what, "threw something other than the format error");
    }
    m_Guard.Disarm();
    QueryPerformanceCounter(&stop);
    const double seconds = double(stop.QuadPart - start.QuadPart) / double(m_Frequency.QuadPart);
    const size_t peak = g_PeakBytes - before;
    const size_t live = g_LiveBytes;
    // A leak would throw every later variant's figures off: the next variant starts clean.
    if (g_DocResManager) {
      delete g_DocResManager;
      g_DocResManager = nullptr;
    }

    if (live != before) Fail(what, ("leaked " + std::to_string(static_cast<long long>(live - before)) + " bytes").c_str());
    if (read && slides == 0) Fail(what, "read as a scene without slides");
    if (seconds > kSlowSeconds) Fail(what, ("took " + std::to_string(seconds) + " s").c_str());
    if (peak > m_WorstPeak) {
      m_WorstPeak = peak;
      std::snprintf(m_WorstPeakVariant, sizeof m_WorstPeakVariant, "%s", what);
    }
    if (seconds > m_Slowest) {
      m_Slowest = seconds;
      std::snprintf(m_SlowestVariant, sizeof m_SlowestVariant, "%s", what);
    }
    Tally& tally = m_ByKind[size_t(kind)];
    (read ? tally.read : tally.rejected)++;
    NoteReadersReached(damageAt, read);
  }

  void PrintFigures() const {
    std::printf("[ info ] variants by kind: read / rejected\n");
    size_t read = 0, rejected = 0;
    for (size_t k = 0; k < size_t(VariantKind::kCount); ++k) {
      const Tally& t = m_ByKind[k];
      if (t.read + t.rejected == 0) continue;
      std::printf("[ info ]   %-28s %8zu %8zu\n", VariantKindName(VariantKind(k)), t.read, t.rejected);
      read += t.read;
      rejected += t.rejected;
    }
    std::printf("[ info ]   %-28s %8zu %8zu\n", "all", read, rejected);
    std::printf("[ info ] worst peak allocation %zu bytes (document %zu bytes): %s\n", m_WorstPeak, m_Size,
                m_WorstPeakVariant);
    std::printf("[ info ] slowest variant %.3f s: %s\n", m_Slowest, m_SlowestVariant);
    std::fflush(stdout);
  }

  size_t Variants(VariantKind kind) const { return m_ByKind[size_t(kind)].read + m_ByKind[size_t(kind)].rejected; }
  size_t Rejected(VariantKind kind) const { return m_ByKind[size_t(kind)].rejected; }
  size_t WorstPeak() const { return m_WorstPeak; }

  // A variant slower than this is a fault, not a loaded machine: the whole document reads
  // in milliseconds.
  static constexpr double kSlowSeconds = 10.0;

private:
  struct Tally {
    size_t read = 0;
    size_t rejected = 0;
  };

  void Fail(const char* what, const char* fault) {
    // The first faults name their variants; the rest are counted, so that one broken
    // reader does not bury the output.
    if (++m_Faults <= 20) ADD_FAILURE() << what << ": " << fault;
    else if (m_Faults == 21) ADD_FAILURE() << "more faults follow; only the first 20 are named";
  }

  void NoteReadersReached(size_t damageAt, bool read) {
    // Entries are in reading order, so their positions only grow: one search per span.
    std::set<unsigned> counted;
    for (const RecordSpan& span : m_Spans) {
      if (damageAt < span.head || damageAt >= span.end || counted.count(span.classIndex)) continue;
      const auto first = std::lower_bound(g_Entries.begin(), g_Entries.end(), span.body,
                                          [](const ReaderEntry& e, size_t at) { return e.position < at; });
      for (auto e = first; e != g_Entries.end() && e->position == span.body; ++e) {
        if (e->classIndex != span.classIndex) continue;
        counted.insert(span.classIndex);
        ClassTally& tally = g_Classes[span.classIndex];
        ++tally.reached;
        (read ? tally.read : tally.rejected)++;
        break;
      }
    }
  }

  size_t m_Size;
  const std::vector<RecordSpan>& m_Spans;
  GuardedWindow m_Window;
  std::vector<unsigned char> m_Scratch;
  HangGuard m_Guard;
  LARGE_INTEGER m_Frequency;
  Tally m_ByKind[size_t(VariantKind::kCount)];
  size_t m_WorstPeak = 0;
  char m_WorstPeakVariant[160] = "none";
  double m_Slowest = 0;
  char m_SlowestVariant[160] = "none";
  size_t m_Faults = 0;
};

// ---------------------------------------------------------------------------------------
// The fixture: the document, its field map and record spans, and the counting readers.

class ShowcaseMutation : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    std::tie(s_Bytes, s_Size) = ShowcaseDocument();
    if (!s_Bytes) return;
    const std::pair<const char*, ReaderRegistry*> registries[] = {
        {"object", &GetObjectReaderRegistry()}, {"layer", &GetLightReaderRegistry()}, {"slide", &GetSlideReaderRegistry()}};
    for (const auto& [what, registry] : registries) {
      for (auto& [name, reader] : *registry) {
        if (!reader) continue;
        const unsigned index = unsigned(g_Classes.size());
        g_Classes.push_back({name, what});
        s_Wrappers.emplace_back(new CountingReader(reader, index));
        reader = s_Wrappers.back().get();
      }
    }
    g_Entries.reserve(1 << 18);
    s_Spans = new std::vector<RecordSpan>();
    g_SpanSink = s_Spans;
    s_Map = new DocumentFieldMap(MapDocumentFields(s_Bytes, s_Size));
    g_SpanSink = nullptr;
  }

  static void TearDownTestSuite() {
    // The registries outlive this program's tests; their own readers go back.
    for (ReaderRegistry* registry : {&GetObjectReaderRegistry(), &GetLightReaderRegistry(), &GetSlideReaderRegistry()}) {
      for (auto& [name, reader] : *registry) {
        for (const auto& wrapper : s_Wrappers)
          if (reader == wrapper.get()) reader = wrapper->Inner();
      }
    }
    s_Wrappers.clear();
    delete s_Map;
    delete s_Spans;
    s_Map = nullptr;
    s_Spans = nullptr;
  }

  void SetUp() override {
    ASSERT_NE(s_Bytes, nullptr) << "the demo scene is not linked in as \"DDS\" 107";
    ASSERT_TRUE(s_Map->readWhole) << "the showcase document does not read";
    for (ClassTally& tally : g_Classes) tally.reached = tally.read = tally.rejected = 0;
  }

  // A warm read first, so that whatever the readers set up once (function statics) is not
  // taken for a leak of the first variant.
  static void WarmUp() {
    std::unique_ptr<DS_SlideShow_Light> root(LoadDocumentFromMemory(s_Bytes, s_Size));
    delete g_DocResManager;
    g_DocResManager = nullptr;
  }

  // Every count from the document is checked against the bytes left, so a damaged
  // document allocates at most in proportion to its size. The most an item costs per stored
  // byte is a camera key frame's: about 290 bytes of objects (two shared parameters and
  // the list's pointer) for 20 stored bytes, so garbage read as key frames from the first
  // layer on costs about fifteen times the document. Beyond twenty-four times, some count
  // has no such check behind it.
  static void ExpectPeakInProportion(size_t worstPeak) {
    const size_t before = g_LiveBytes;
    g_PeakBytes = g_LiveBytes;
    WarmUp();
    std::printf("[ info ] a whole read of the valid document peaks at %zu bytes\n", g_PeakBytes - before);
    EXPECT_LT(worstPeak, 24 * s_Size);
  }

  static bool IsTestName(const std::wstring& name) { return name.rfind(L"DS_Test", 0) == 0; }

  // Prints the readers-reached table and fails naming every class no damage reached.
  static void ExpectEveryReaderReached() {
    std::printf("[ info ] readers reached by damage inside their records: class, variants, read / rejected\n");
    std::vector<std::string> unreached;
    for (const ClassTally& tally : g_Classes) {
      if (IsTestName(tally.name)) continue;
      std::printf("[ info ]   %-6s %-36s %8zu %8zu %8zu\n", tally.registry, Narrow(tally.name).c_str(), tally.reached,
                  tally.read, tally.rejected);
      if (tally.reached == 0) unreached.push_back(std::string(tally.registry) + " " + Narrow(tally.name));
    }
    std::fflush(stdout);
    std::string list;
    for (const std::string& name : unreached) list += "\n  " + name;
    EXPECT_TRUE(unreached.empty()) << "registered classes that no damaged variant reached:" << list;
  }

  static const unsigned char* s_Bytes;
  static size_t s_Size;
  static DocumentFieldMap* s_Map;
  static std::vector<RecordSpan>* s_Spans;
  static std::vector<std::unique_ptr<CountingReader>> s_Wrappers;
};

const unsigned char* ShowcaseMutation::s_Bytes = nullptr;
size_t ShowcaseMutation::s_Size = 0;
DocumentFieldMap* ShowcaseMutation::s_Map = nullptr;
std::vector<RecordSpan>* ShowcaseMutation::s_Spans = nullptr;
std::vector<std::unique_ptr<CountingReader>> ShowcaseMutation::s_Wrappers;

// ---------------------------------------------------------------------------------------

TEST_F(ShowcaseMutation, TheFieldMapCoversTheDocumentEndToEnd) {
  const DocumentFieldMap& map = *s_Map;
  EXPECT_EQ(FieldCoverageFault(map), "");

  size_t byKind[7] = {};
  size_t bytesByKind[7] = {};
  std::set<std::wstring> classNames;
  for (size_t i = 0; i < map.fields.size(); ++i) {
    const DocumentField& field = map.fields[i];
    ++byKind[size_t(field.kind)];
    bytesByKind[size_t(field.kind)] += field.length;
    if (field.kind == FieldKind::kClass) classNames.insert(field.text);
    // A class name is always followed by its version, and a version always follows one.
    if (field.kind == FieldKind::kClass) {
      EXPECT_TRUE(i + 1 < map.fields.size() && map.fields[i + 1].kind == FieldKind::kVersion) << "field " << i;
    }
    if (field.kind == FieldKind::kVersion) {
      EXPECT_TRUE(i > 0 && map.fields[i - 1].kind == FieldKind::kClass) << "field " << i;
    }
    // A block's size is the length of the payload after it (none for an empty block).
    if (field.kind == FieldKind::kSize && U32At(s_Bytes, field.offset) != 0) {
      EXPECT_TRUE(i + 1 < map.fields.size() && map.fields[i + 1].kind == FieldKind::kPayload &&
                  map.fields[i + 1].length == U32At(s_Bytes, field.offset))
          << "field " << i;
    }
    // A string's length field follows the three marker bytes, and a wider one the 0xFF
    // (and 0xFFFF) that announce it.
    if (field.kind == FieldKind::kString || field.kind == FieldKind::kClass) {
      const size_t expected = field.offset + (field.lengthBytes == 1 ? 3 : field.lengthBytes == 2 ? 4 : 6);
      EXPECT_EQ(field.lengthOffset, expected) << "field " << i;
    }
  }

  // The document begins with its header string, then the root's head and its slide count.
  ASSERT_GE(map.fields.size(), 4u);
  EXPECT_EQ(map.fields[0].kind, FieldKind::kString);
  EXPECT_EQ(map.fields[0].offset, 0u);
  EXPECT_EQ(map.fields[1].kind, FieldKind::kClass);
  EXPECT_EQ(map.fields[2].kind, FieldKind::kVersion);
  EXPECT_EQ(map.fields[3].kind, FieldKind::kCount);
  WarmUp();
  {
    std::unique_ptr<DS_SlideShow_Light> root(LoadDocumentFromMemory(s_Bytes, s_Size));
    delete g_DocResManager;
    g_DocResManager = nullptr;
    EXPECT_EQ(U32At(s_Bytes, map.fields[3].offset), root->Slides().size());
  }

  // Every registered class is named at a record head of the showcase.
  std::vector<std::string> unnamed;
  for (const ClassTally& tally : g_Classes)
    if (!IsTestName(tally.name) && !classNames.count(tally.name)) unnamed.push_back(Narrow(tally.name));
  EXPECT_TRUE(unnamed.empty()) << "registered classes the map found no record head of: " << unnamed.size();

  std::printf("[ info ] %zu fields over %zu bytes: by kind (fields, bytes)\n", map.fields.size(), map.documentSize);
  for (size_t k = 0; k < 7; ++k)
    std::printf("[ info ]   %-8s %8zu %9zu\n", FieldKindName(FieldKind(k)), byKind[k], bytesByKind[k]);
  std::printf("[ info ] record bytes %zu, payload bytes %zu, %zu records read by registered readers\n",
              map.documentSize - bytesByKind[size_t(FieldKind::kPayload)], bytesByKind[size_t(FieldKind::kPayload)],
              s_Spans->size());
  std::fflush(stdout);
}

// Random corruption places most of its damage on the records: pictures take most of the
// document's bytes and a damaged picture byte is only a different colour.
class RecordBytePicker {
public:
  explicit RecordBytePicker(const DocumentFieldMap& map) {
    for (const DocumentField& field : map.fields) {
      if (field.kind == FieldKind::kPayload) continue;
      m_Starts.push_back(field.offset);
      m_Total += field.length;
      m_Cumulative.push_back(m_Total);
      m_Lengths.push_back(field.length);
    }
  }
  // The k-th record byte, k < Total().
  size_t At(size_t k) const {
    const size_t i = size_t(std::upper_bound(m_Cumulative.begin(), m_Cumulative.end(), k) - m_Cumulative.begin());
    const size_t before = m_Cumulative[i] - m_Lengths[i];
    return m_Starts[i] + (k - before);
  }
  size_t Total() const { return m_Total; }

private:
  std::vector<size_t> m_Starts, m_Cumulative, m_Lengths;
  size_t m_Total = 0;
};

TEST_F(ShowcaseMutation, DamagedShowcaseReadsOrReportsTheError) {
  WarmUp();
  const DocumentFieldMap& map = *s_Map;
  const unsigned char* doc = s_Bytes;
  const size_t size = s_Size;
  VariantRunner runner(doc, size, *s_Spans);
  ASSERT_TRUE(runner.Ready());
  unsigned char* scratch = runner.Scratch();
  // Writes `bytes` bytes of value over the scratch copy at `at`, reads it, and undoes it.
  auto overwrite = [&](VariantKind kind, size_t at, size_t bytes, unsigned long long value) {
    std::memcpy(scratch + at, &value, bytes);
    runner.Run(kind, scratch, size, at, value);
    runner.Restore(at, bytes, doc);
  };

  // Cuts at every byte of the records, and at a spread through each payload.
  constexpr size_t kPayloadCuts = 24;
  for (const DocumentField& field : map.fields) {
    if (field.kind != FieldKind::kPayload) {
      for (size_t at = field.offset; at < field.offset + field.length; ++at)
        runner.Run(VariantKind::kTruncateRecord, doc, at, at, 0);
    } else {
      size_t last = SIZE_MAX;
      for (size_t j = 0; j < kPayloadCuts; ++j) {
        const size_t at = field.offset + field.length * j / kPayloadCuts;
        if (at != last) runner.Run(VariantKind::kTruncatePayload, doc, at, at, 0);
        last = at;
      }
    }
  }
  if (size > 0) runner.Run(VariantKind::kTruncatePayload, doc, size - 1, size - 1, 0);

  // Inflated counts, string lengths and block sizes; changed versions.
  std::vector<unsigned char> widened;
  for (const DocumentField& field : map.fields) {
    const size_t left = size - (field.offset + 4);  // bytes after a u32 at the field
    switch (field.kind) {
      case FieldKind::kCount:
      case FieldKind::kSize: {
        const VariantKind kind = field.kind == FieldKind::kCount ? VariantKind::kInflateCount : VariantKind::kInflateSize;
        for (unsigned long long value : {0xFFFFFFFFull, 0x7FFFFFFFull, 0x00010000ull, (unsigned long long)left + 1})
          overwrite(kind, field.offset, 4, value);
        break;
      }
      case FieldKind::kVersion: {
        const unsigned version = U32At(doc, field.offset);
        for (unsigned long long value : {0ull, (unsigned long long)version + 1, 0xFFFFFFFFull})
          if (value != version) overwrite(VariantKind::kVersion, field.offset, 4, value & 0xFFFFFFFFu);
        break;
      }
      case FieldKind::kClass:
      case FieldKind::kString: {
        const size_t at = field.lengthOffset;
        const size_t unitsLeft = (size - (at + field.lengthBytes)) / 2;
        // In place, in the field's own width: the width's largest lengths (the top value
        // of a narrow field switches to the next wider one) and one unit past the end.
        const unsigned long long widest = field.lengthBytes == 4 ? 0xFFFFFFFFull : (1ull << (8 * field.lengthBytes)) - 1;
        std::set<unsigned long long> values = {widest, widest - 1, std::min<unsigned long long>(unitsLeft + 1, widest)};
        if (field.lengthBytes == 4) values.insert({0x7FFFFFFFull, 0x00010000ull});
        for (unsigned long long value : values) overwrite(VariantKind::kInflateString, at, field.lengthBytes, value);
        // A narrow length widened to the 32-bit form, the document growing by the bytes
        // that form takes.
        if (field.lengthBytes < 4) {
          for (unsigned long long value : {0xFFFFFFFFull, 0x7FFFFFFFull, 0x00010000ull, (unsigned long long)unitsLeft + 1}) {
            widened.assign(doc, doc + field.offset + 3);
            const unsigned char extended[] = {0xFF, 0xFF, 0xFF};
            widened.insert(widened.end(), extended, extended + 3);
            const unsigned length32 = unsigned(value);
            widened.insert(widened.end(), reinterpret_cast<const unsigned char*>(&length32),
                           reinterpret_cast<const unsigned char*>(&length32) + 4);
            widened.insert(widened.end(), doc + at + field.lengthBytes, doc + size);
            runner.Run(VariantKind::kInflateString, widened.data(), widened.size(), at, value);
          }
        }
        break;
      }
      default: break;
    }
  }

  // Random corruptions of several bytes at once, some cut short, from a fixed seed.
  const RecordBytePicker records(map);
  unsigned state = 20261212u;
  auto next = [&] { return state = state * 1664525u + 1013904223u; };
  constexpr int kRandomVariants = 3000;
  std::vector<unsigned char> corrupted;
  for (int k = 0; k < kRandomVariants; ++k) {
    corrupted.assign(doc, doc + size);
    // Seven in eight land in the records; the rest anywhere.
    size_t first = next() % 8 ? records.At(next() % records.Total()) : next() % size;
    size_t damageAt = first;
    const int edits = 2 + int(next() % 7);
    for (int e = 0; e < edits; ++e) {
      // Most edits stay near the first, as damage to one field and its neighbours does.
      const size_t at = e == 0 ? first : next() % 4 ? std::min(size - 1, first + next() % 64) : records.At(next() % records.Total());
      corrupted[at] = static_cast<unsigned char>(next() >> 24);
      damageAt = std::min(damageAt, at);
    }
    if (next() % 4 == 0) {
      const size_t cut = first + next() % (size - first);
      corrupted.resize(cut);
      damageAt = std::min(damageAt, cut);
    }
    runner.Run(VariantKind::kRandom, corrupted.data(), corrupted.size(), damageAt, k);
  }

  runner.PrintFigures();
  ExpectEveryReaderReached();
  EXPECT_FALSE(g_EntriesOverflowed);
  // Every cut short of the end loses part of a record, and the loader must see it.
  EXPECT_EQ(runner.Rejected(VariantKind::kTruncateRecord), runner.Variants(VariantKind::kTruncateRecord));
  ExpectPeakInProportion(runner.WorstPeak());
}

TEST_F(ShowcaseMutation, ExhaustiveCutsAndFlips) {
  const char* exhaustive = std::getenv("TW_SHOWCASE_EXHAUSTIVE");
  if (!exhaustive || std::strcmp(exhaustive, "1") != 0)
    GTEST_SKIP() << "the exhaustive pass runs with TW_SHOWCASE_EXHAUSTIVE=1 (scripts/showcase-mutation)";
  WarmUp();
  const unsigned char* doc = s_Bytes;
  const size_t size = s_Size;
  VariantRunner runner(doc, size, *s_Spans);
  ASSERT_TRUE(runner.Ready());
  const ULONGLONG started = GetTickCount64();
  for (size_t at = 0; at < size; ++at) runner.Run(VariantKind::kTruncateEvery, doc, at, at, 0);
  unsigned char* scratch = runner.Scratch();
  for (size_t at = 0; at < size; ++at) {
    scratch[at] ^= 0xFF;
    runner.Run(VariantKind::kFlipEvery, scratch, size, at, doc[at] ^ 0xFFu);
    runner.Restore(at, 1, doc);
  }
  runner.PrintFigures();
  std::printf("[ info ] exhaustive pass: %zu variants in %.1f s\n", 2 * size, (GetTickCount64() - started) / 1000.0);
  ExpectEveryReaderReached();
  EXPECT_FALSE(g_EntriesOverflowed);
  EXPECT_EQ(runner.Rejected(VariantKind::kTruncateEvery), size);
  ExpectPeakInProportion(runner.WorstPeak());
}

}  // namespace
