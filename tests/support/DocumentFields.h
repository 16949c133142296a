#pragma once
// The field map of a scene document: every field the player reads, in document order, with
// its offset, its length in bytes and what kind of field it is. Mutation tests and tools use
// it to place damage on the fields that matter (counts, string lengths, versions) rather
// than on whatever byte a scan happens to find.
//
// The map is made by reading the document exactly as the loader does (header string,
// scene root, resource store) through a recording archive that forwards every read to the
// player's own archive, so the readers decide what a field is, not a second parser.

#include "core/archive/DS_IOF.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

enum class FieldKind {
  kClass,    // a record's class name (a string read at a record head)
  kVersion,  // the u32 after a class name
  kCount,    // a u32 list count that the reader checks against the bytes left
  kString,   // any other string, marker and length included
  kSize,     // the u32 size of a stored byte block (resource record or named buffer)
  kPayload,  // the bytes of a stored byte block
  kValue,    // any other scalar
};

const char* FieldKindName(FieldKind kind);

struct DocumentField {
  FieldKind kind = FieldKind::kValue;
  size_t offset = 0;
  size_t length = 0;
  const char* type = "";   // kValue: the scalar's type ("uint", "float", ...)
  std::wstring text;       // kClass and kString: the stored text
  size_t lengthOffset = 0;  // kClass and kString: where the length field starts
  size_t lengthBytes = 0;   // kClass and kString: 1, 2 or 4
};

struct DocumentFieldMap {
  std::vector<DocumentField> fields;
  size_t documentSize = 0;
  bool readWhole = false;  // the document read without a format error
};

// The recording archive. Every read is forwarded to the player's archive over the same
// byte source, then recorded from where the source's cursor stood before and after it.
class RecordingArchive final : public DS_IOF_Virtual {
public:
  RecordingArchive(ResourceBuffer& source, const unsigned char* documentStart, std::vector<DocumentField>& fields);

  void WriteResourceRecord(const DS_ResourceRecord&) override {}
  void WriteBuffer(const NamedBuffer&) override {}
  void WriteString(const std::wstring&) override {}
  void WriteInt64(const long long&) override {}
  void WriteFloat(const float&) override {}
  void WritePoint(const POINT&) override {}
  void WriteUInt(const unsigned&) override {}
  void WriteShort(const short&) override {}
  void WriteInt(const int&) override {}
  void WriteChar(const char&) override {}
  void WriteByte(const unsigned char&) override {}
  void WriteLong(const long&) override {}

  void ReadResourceRecord(DS_ResourceRecord& target) override;
  void ReadBuffer(NamedBuffer& target) override;
  void ReadString(std::wstring& target) override;
  void ReadInt64(long long& target) override;
  void ReadFloat(float& target) override;
  void ReadPoint(POINT& target) override;
  void ReadUInt(unsigned& target) override;
  void ReadShort(short& target) override;
  void ReadInt(int& target) override;
  void ReadChar(char& target) override;
  void ReadByte(unsigned char& target) override;
  void ReadLong(long& target) override;

  size_t RemainingBytes() const override;
  bool Failed() const override { return m_Player.Failed(); }
  void MarkFailed() override { m_Player.MarkFailed(); }

  // Offset of the next byte to be read, and the fields recorded so far.
  size_t Offset() const;
  const std::vector<DocumentField>& Fields() const { return m_Fields; }

private:
  template <class T>
  void ReadScalar(void (DS_IOF_R<ResourceBuffer>::*read)(T&), T& target, const char* type);
  void RecordString(FieldKind kind, size_t offset, size_t end);
  void RecordBlock(size_t sizeOffset, size_t end);

  ResourceBuffer& m_Source;
  DS_IOF_R<ResourceBuffer> m_Player;
  const unsigned char* m_Start;
  std::vector<DocumentField>& m_Fields;
  // A u32 read whose next question is RemainingBytes() is a list count (ReadListCount
  // checks the count against the bytes left before any item is read).
  mutable size_t m_LastUIntField = SIZE_MAX;
  // A string read just before a u32 may be a class name; the u32 decides.
  size_t m_LastStringField = SIZE_MAX;
  size_t m_LastFieldCount = 0;
};

// Reads the document as the loader does (the objects read are deleted again, and the
// player's resource store is left alone) and returns its field map.
DocumentFieldMap MapDocumentFields(const unsigned char* bytes, size_t size);

// Empty when the fields cover [0, size) end to end, each starting where the previous one
// ended and none empty; otherwise where the first gap or overlap is.
std::string FieldCoverageFault(const DocumentFieldMap& map);

// Whether the name is a class name in one of the three registries.
bool IsRegisteredClassName(const std::wstring& name);
