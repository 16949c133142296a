// Every scene class a document may hold is damaged by the record mutation test and carried
// through a device loss and reset by the device-life test: each registered object and layer
// reader's class name must appear, as a stored class name, in both sets of documents. A
// class that registers without joining them fails here, by name.
//
// The player's demo scene is the showcase of every class: each registered object, layer and
// slide class appears in it, as a stored class name. The program carries the demo scene as
// its "DDS" resource 107, as the player does.
//
// The program links the scene-object libraries (objects, effects and sounds) and the layers
// whole, so their registries are the ones this test sees. Sounds are not drawn and keep
// their damaged-record tests with the sound objects.
#include "core/archive/ReaderRegistry.h"

#include "device_life_documents.h"
#include "layer_record_fixtures.h"
#include "sprite_record_fixtures.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace {

// A class name as a record stores it: the string marker, a one-byte length and UTF-16LE
// units. The length byte keeps "DS_LightFX" from matching inside "DS_LightFX_II".
std::vector<unsigned char> StoredClassName(const std::wstring& name) {
  std::vector<unsigned char> bytes = {0xFF, 0xFE, 0xFF, static_cast<unsigned char>(name.size())};
  for (wchar_t c : name) {
    bytes.push_back(static_cast<unsigned char>(c & 0xFF));
    bytes.push_back(static_cast<unsigned char>((c >> 8) & 0xFF));
  }
  return bytes;
}

bool Holds(const unsigned char* data, size_t size, const std::vector<unsigned char>& needle) {
  return std::search(data, data + size, needle.begin(), needle.end()) != data + size;
}

bool IsTestName(const std::wstring& name) { return name.rfind(L"DS_Test", 0) == 0; }

// Sounds are neither drawn nor damaged here: the sound objects' own tests cover them.
bool IsSoundName(const std::wstring& name) {
  static const std::set<std::wstring> kSounds = {L"DS_MP3_Constructor", L"DS_WAV_Constructor"};
  return kSounds.count(name) != 0;
}

std::string Narrow(const std::wstring& s) { return std::string(s.begin(), s.end()); }

template <typename Row, size_t N, typename Bytes>
bool AnyRowHolds(const Row (&rows)[N], Bytes bytesOf, const std::vector<unsigned char>& needle) {
  for (const Row& row : rows) {
    auto [data, size] = bytesOf(row);
    if (Holds(data, size, needle)) return true;
  }
  return false;
}

std::string List(const std::vector<std::string>& names) {
  std::string s;
  for (const std::string& n : names) s += "\n  " + n;
  return s;
}

// The names of a registry missing from the mutation rows and from the device-life rows.
template <typename MutationRow, size_t N>
void ExpectEveryClassCovered(const ReaderRegistry& registry, const MutationRow (&mutationRows)[N], const char* what) {
  std::vector<std::string> notMutated, notThroughALoss;
  size_t checked = 0;
  for (const auto& [name, reader] : registry) {
    if (IsTestName(name) || IsSoundName(name)) continue;
    ++checked;
    const std::vector<unsigned char> stored = StoredClassName(name);
    if (!AnyRowHolds(mutationRows, [](const MutationRow& r) { return std::make_pair(r.bytes, r.size); }, stored))
      notMutated.push_back(Narrow(name));
    if (!AnyRowHolds(kLifeDocuments, [](const LifeDocumentRow& r) { return std::make_pair(r.bytes, r.size); }, stored))
      notThroughALoss.push_back(Narrow(name));
  }
  EXPECT_GT(checked, 0u) << "no " << what << " reader registered: the libraries were not linked whole";
  EXPECT_TRUE(notMutated.empty()) << what << " classes without a row in tests/objects/records/make_record_fixtures.py:"
                                  << List(notMutated);
  EXPECT_TRUE(notThroughALoss.empty()) << what
                                       << " classes without a document in tests/layers/make_device_life_documents.py:"
                                       << List(notThroughALoss);
}

// The bytes of the demo scene that the program carries, or none.
std::pair<const unsigned char*, size_t> DemoScene() {
  HRSRC info = FindResourceW(nullptr, MAKEINTRESOURCEW(107), L"DDS");
  HGLOBAL h = info ? LoadResource(nullptr, info) : nullptr;
  const void* p = h ? LockResource(h) : nullptr;
  if (!p) return {nullptr, 0};
  return {static_cast<const unsigned char*>(p), SizeofResource(nullptr, info)};
}

TEST(RegistryCoverage, TheDemoSceneShowsEveryRegisteredClass) {
  const auto [data, size] = DemoScene();
  ASSERT_NE(data, nullptr) << "the demo scene is not linked in as \"DDS\" 107";
  const std::pair<const char*, const ReaderRegistry*> registries[] = {
      {"object", &GetObjectReaderRegistry()}, {"layer", &GetLightReaderRegistry()}, {"slide", &GetSlideReaderRegistry()}};
  std::vector<std::string> missing;
  for (const auto& [what, registry] : registries) {
    size_t checked = 0;
    for (const auto& [name, reader] : *registry) {
      if (IsTestName(name)) continue;
      ++checked;
      if (!Holds(data, size, StoredClassName(name))) missing.push_back(std::string(what) + " " + Narrow(name));
    }
    EXPECT_GT(checked, 0u) << "no " << what << " reader registered: the libraries were not linked whole";
  }
  // A library left out of the link would hide its classes from this check.
  EXPECT_EQ(GetObjectReaderRegistry().count(L"DS_WAV_Constructor"), 1u) << "the sound library is not linked whole";
  EXPECT_TRUE(missing.empty()) << "classes the demo scene (tools/demo/) does not use:" << List(missing);
}

TEST(RegistryCoverage, EveryObjectClassIsInTheMutationAndDeviceLifeDocuments) {
  ExpectEveryClassCovered(GetObjectReaderRegistry(), kRecordFixtures, "scene-object");
}

TEST(RegistryCoverage, EveryLayerClassIsInTheMutationAndDeviceLifeDocuments) {
  ExpectEveryClassCovered(GetLightReaderRegistry(), kLayerRecordFixtures, "layer");
}

}  // namespace
