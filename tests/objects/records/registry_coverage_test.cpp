// Every scene class a document may hold is damaged by the record mutation test and carried
// through a device loss and reset by the device-life test: each registered object and layer
// reader's class name must appear, as a stored class name, in both sets of documents. A
// class that registers without joining them fails here, by name.
//
// The program links the scene-object libraries (objects and effects) and the layers whole,
// so their registries are the ones this test sees. Sounds are not drawn and keep their
// damaged-record tests with the sound objects.
#include "core/archive/ReaderRegistry.h"

#include "device_life_documents.h"
#include "layer_record_fixtures.h"
#include "sprite_record_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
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
    if (IsTestName(name)) continue;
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

TEST(RegistryCoverage, EveryObjectClassIsInTheMutationAndDeviceLifeDocuments) {
  ExpectEveryClassCovered(GetObjectReaderRegistry(), kRecordFixtures, "scene-object");
}

TEST(RegistryCoverage, EveryLayerClassIsInTheMutationAndDeviceLifeDocuments) {
  ExpectEveryClassCovered(GetLightReaderRegistry(), kLayerRecordFixtures, "layer");
}

}  // namespace
