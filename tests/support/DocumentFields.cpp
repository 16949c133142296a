/*
 * Builds a byte-exact field map of a scene document by replaying the loader's reads through
 * RecordingArchive. The archive forwards each read to a player archive over the same
 * ResourceBuffer and records the cursor before and after. Every scalar starts as kValue and is
 * reclassified by what follows it: a uint right after a string that looks like a class name makes
 * the pair kClass and kVersion, and a uint followed at once by a RemainingBytes query becomes
 * kCount. Strings and byte blocks are split into their parts by decoding length prefixes from the
 * raw bytes. FieldCoverageFault then checks that the fields tile the document.
 */
#include "tests/support/DocumentFields.h"

#include "core/archive/ReaderRegistry.h"
#include "core/document/DocResManager.h"
#include "layers/DS_SlideShow_Light.h"
#include "layers/DocumentLoader.h"

#include <cstring>
#include <memory>

const char* FieldKindName(FieldKind kind) {
  switch (kind) {
    case FieldKind::kClass: return "class";
    case FieldKind::kVersion: return "version";
    case FieldKind::kCount: return "count";
    case FieldKind::kString: return "string";
    case FieldKind::kSize: return "size";
    case FieldKind::kPayload: return "payload";
    case FieldKind::kValue: return "value";
  }
  // Reached only for a value outside the enum.
  return "?";
}

bool IsRegisteredClassName(const std::wstring& name) {
  return GetObjectReaderRegistry().count(name) || GetLightReaderRegistry().count(name) ||
         GetSlideReaderRegistry().count(name);
}

namespace {

// Where a stored string's length field sits and how long the whole string is, from the
// bytes at `at` (which the player has just read successfully, so they are all there).
struct StringLayout {
  size_t lengthOffset = 0;
  size_t lengthBytes = 0;
  size_t encodedBytes = 0;
};

// Three bytes come before the length byte. 0xFF there means a 16-bit length follows, and 0xFFFF
// there means a 32-bit length follows. For example, a length byte of 5 gives lengthOffset at+3, 1
// byte and 4+10=14 encoded bytes, while 0xFF followed by 300 gives at+4, 2 bytes and 6+600=606.
StringLayout LayoutOfStringAt(const unsigned char* start, size_t at) {
  const unsigned char* p = start + at;
  StringLayout layout{at + 3, 1, 4};
  unsigned length = p[3];
  if (length == 0xFF) {
    unsigned short length16 = 0;
    std::memcpy(&length16, p + 4, 2);
    layout = {at + 4, 2, 6};
    length = length16;
    if (length16 == 0xFFFF) {
      unsigned length32 = 0;
      std::memcpy(&length32, p + 6, 4);
      layout = {at + 6, 4, 10};
      length = length32;
    }
  }
  layout.encodedBytes += size_t(length) * 2;
  return layout;
}

// Record heads name C++ classes: a base part's head ("DS_TexParticleGenerator") is read
// without a registry, so a registry alone does not know every class name.
bool LooksLikeClassName(const std::wstring& text) {
  // Accepts only ASCII identifiers of at least two characters that start with a letter or
  // underscore.
  if (text.size() < 2) return false;
  if (!(iswalpha(text[0]) || text[0] == L'_')) return false;
  for (wchar_t c : text)
    if (!(c < 0x80 && (iswalnum(c) || c == L'_'))) return false;
  return true;
}

}  // namespace

RecordingArchive::RecordingArchive(ResourceBuffer& source, const unsigned char* documentStart,
                                   std::vector<DocumentField>& fields)
    : m_Source(source), m_Player(&source), m_Start(documentStart), m_Fields(fields) {}

size_t RecordingArchive::Offset() const { return static_cast<size_t>(m_Source.Cursor() - m_Start); }

size_t RecordingArchive::RemainingBytes() const {
  // When the field recorded last is a uint still marked kValue, the reader is checking it against
  // the bytes left, so it is a list count. The field can be changed from a const method because
  // m_Fields is a reference.
  if (m_LastUIntField != SIZE_MAX && m_LastUIntField + 1 == m_Fields.size() &&
      m_Fields[m_LastUIntField].kind == FieldKind::kValue) {
    m_Fields[m_LastUIntField].kind = FieldKind::kCount;
    m_Fields[m_LastUIntField].type = "";
  }
  return m_Player.RemainingBytes();
}

template <class T>
void RecordingArchive::ReadScalar(void (DS_IOF_R<ResourceBuffer>::*read)(T&), T& target, const char* type) {
  // Taking the offset before the read lets the recorded length be exactly the number of bytes the
  // player consumed.
  const size_t offset = Offset();
  (m_Player.*read)(target);
  // Every read clears both pending marks, so only directly consecutive reads can pair up.
  m_LastUIntField = SIZE_MAX;
  m_LastStringField = SIZE_MAX;
  // A failed read records nothing, so the map ends at the failure.
  if (m_Source.Failed()) return;
  DocumentField field;
  field.kind = FieldKind::kValue;
  field.offset = offset;
  field.length = Offset() - offset;
  field.type = type;
  m_Fields.push_back(field);
}

void RecordingArchive::ReadInt64(long long& target) { ReadScalar(&DS_IOF_R<ResourceBuffer>::ReadInt64, target, "int64"); }
void RecordingArchive::ReadFloat(float& target) { ReadScalar(&DS_IOF_R<ResourceBuffer>::ReadFloat, target, "float"); }
void RecordingArchive::ReadPoint(POINT& target) { ReadScalar(&DS_IOF_R<ResourceBuffer>::ReadPoint, target, "point"); }
void RecordingArchive::ReadShort(short& target) { ReadScalar(&DS_IOF_R<ResourceBuffer>::ReadShort, target, "short"); }
void RecordingArchive::ReadInt(int& target) { ReadScalar(&DS_IOF_R<ResourceBuffer>::ReadInt, target, "int"); }
void RecordingArchive::ReadChar(char& target) { ReadScalar(&DS_IOF_R<ResourceBuffer>::ReadChar, target, "char"); }
void RecordingArchive::ReadByte(unsigned char& target) { ReadScalar(&DS_IOF_R<ResourceBuffer>::ReadByte, target, "byte"); }
void RecordingArchive::ReadLong(long& target) { ReadScalar(&DS_IOF_R<ResourceBuffer>::ReadLong, target, "long"); }

void RecordingArchive::ReadUInt(unsigned& target) {
  // A record head is a class name read at once followed by its version.
  const size_t headName = m_LastStringField;
  ReadScalar(&DS_IOF_R<ResourceBuffer>::ReadUInt, target, "uint");
  if (m_Source.Failed()) return;
  DocumentField& field = m_Fields.back();
  // headName + 2 == size means the string is the field right before the uint just pushed.
  if (headName != SIZE_MAX && headName + 2 == m_Fields.size()) {
    DocumentField& name = m_Fields[headName];
    if (IsRegisteredClassName(name.text) || LooksLikeClassName(name.text)) {
      name.kind = FieldKind::kClass;
      field.kind = FieldKind::kVersion;
      field.type = "";
      return;
    }
  }
  // Only a uint that was not taken as a version can later turn into a count.
  m_LastUIntField = m_Fields.size() - 1;
}

void RecordingArchive::RecordString(FieldKind kind, size_t offset, size_t end) {
  const StringLayout layout = LayoutOfStringAt(m_Start, offset);
  DocumentField field;
  field.kind = kind;
  field.offset = offset;
  field.length = end - offset;
  field.lengthOffset = layout.lengthOffset;
  field.lengthBytes = layout.lengthBytes;
  // The stored units, cut at a zero unit as the player cuts them.
  for (size_t at = layout.lengthOffset + layout.lengthBytes; at + 1 < end; at += 2) {
    const wchar_t unit = wchar_t(m_Start[at] | (m_Start[at + 1] << 8));
    if (unit == 0) break;
    field.text.push_back(unit);
  }
  m_Fields.push_back(field);
}

void RecordingArchive::ReadString(std::wstring& target) {
  const size_t offset = Offset();
  m_Player.ReadString(target);
  m_LastUIntField = SIZE_MAX;
  m_LastStringField = SIZE_MAX;
  if (m_Source.Failed()) return;
  RecordString(FieldKind::kString, offset, Offset());
  m_LastStringField = m_Fields.size() - 1;
}

// u32 size, the bytes, then the name: the layout after a resource record's id and module.
void RecordingArchive::RecordBlock(size_t sizeOffset, size_t end) {
  unsigned n = 0;
  std::memcpy(&n, m_Start + sizeOffset, 4);
  DocumentField size;
  size.kind = FieldKind::kSize;
  size.offset = sizeOffset;
  size.length = 4;
  m_Fields.push_back(size);
  if (n > 0) {
    DocumentField payload;
    payload.kind = FieldKind::kPayload;
    payload.offset = sizeOffset + 4;
    payload.length = n;
    m_Fields.push_back(payload);
  }
  RecordString(FieldKind::kString, sizeOffset + 4 + n, end);
}

void RecordingArchive::ReadResourceRecord(DS_ResourceRecord& target) {
  const size_t offset = Offset();
  m_Player.ReadResourceRecord(target);
  m_LastUIntField = SIZE_MAX;
  m_LastStringField = SIZE_MAX;
  if (m_Source.Failed()) return;
  DocumentField id;
  id.kind = FieldKind::kValue;
  id.offset = offset;
  id.length = 4;
  id.type = "int";
  m_Fields.push_back(id);
  // The module's end comes from its own length prefix, because the player reads the whole record
  // in one call.
  const size_t module = offset + 4;
  const size_t moduleEnd = module + LayoutOfStringAt(m_Start, module).encodedBytes;
  RecordString(FieldKind::kString, module, moduleEnd);
  RecordBlock(moduleEnd, Offset());
}

void RecordingArchive::ReadBuffer(NamedBuffer& target) {
  const size_t offset = Offset();
  m_Player.ReadBuffer(target);
  m_LastUIntField = SIZE_MAX;
  m_LastStringField = SIZE_MAX;
  if (m_Source.Failed()) return;
  RecordBlock(offset, Offset());
}

DocumentFieldMap MapDocumentFields(const unsigned char* bytes, size_t size) {
  DocumentFieldMap map;
  map.documentSize = size;
  // Null or empty input gives an empty map with readWhole false.
  if (!bytes || size == 0) return map;
  ResourceBuffer source(bytes, size);
  RecordingArchive archive(source, bytes, map.fields);
  // The loader reads the header straight from the source; the bytes are the same.
  std::wstring header;
  // Reading the header through the archive records it as a string field.
  archive.ReadString(header);
  // The objects read here are deleted by the unique_ptrs on return.
  std::unique_ptr<DS_SlideShow_Light> root(ReadSceneRoot(archive));
  std::unique_ptr<DS_DocResManager> manager(ReadDocResManager(archive));
  map.readWhole = !archive.Failed() && !source.Failed();
  return map;
}

std::string FieldCoverageFault(const DocumentFieldMap& map) {
  size_t expected = 0;
  for (size_t i = 0; i < map.fields.size(); ++i) {
    const DocumentField& field = map.fields[i];
    // The first field that is empty or does not start where the previous one ended is reported.
    // For example, after [0,4) and [4,10), a field at 12 reports "where 10 was next".
    if (field.length == 0 || field.offset != expected) {
      return "field " + std::to_string(i) + " (" + FieldKindName(field.kind) + ") at " + std::to_string(field.offset) +
             ", length " + std::to_string(field.length) + ", where " + std::to_string(expected) + " was next";
    }
    expected = field.offset + field.length;
  }
  // Bytes past the last field were never read.
  if (expected != map.documentSize)
    return "the fields end at " + std::to_string(expected) + " of " + std::to_string(map.documentSize) + " bytes";
  return std::string();
}
