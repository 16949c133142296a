// docfields DOCUMENT: the field map of a scene document, read as the player reads it.
//
// One line per field, in document order, decimal numbers:
//   KIND OFFSET LENGTH [DETAIL]
// KIND is class, version, count, string, size, payload or value; DETAIL is the class name
// of a class field and the type of a value field. A string's offset is its first byte (the
// marker) and its length the whole encoded string.
//
// Exit code 0 when the document read whole and the fields cover it end to end; 1 when it
// did not read (the fields up to the failure are still printed); 2 on a usage or file error.
#include "tests/support/DocumentFields.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::string Narrow(const std::wstring& text) {
  std::string out;
  for (wchar_t c : text) out.push_back(c < 0x80 && c > 0x20 ? char(c) : '?');
  return out;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: docfields DOCUMENT\n");
    return 2;
  }
  std::ifstream file(argv[1], std::ios::binary);
  if (!file) {
    std::fprintf(stderr, "docfields: cannot open %s\n", Narrow(argv[1]).c_str());
    return 2;
  }
  const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  const DocumentFieldMap map = MapDocumentFields(bytes.data(), bytes.size());

  std::string out;
  out.reserve(map.fields.size() * 32);
  for (const DocumentField& field : map.fields) {
    out += FieldKindName(field.kind);
    out += ' ';
    out += std::to_string(field.offset);
    out += ' ';
    out += std::to_string(field.length);
    if (field.kind == FieldKind::kClass) {
      out += ' ';
      out += Narrow(field.text);
    } else if (field.kind == FieldKind::kValue) {
      out += ' ';
      out += field.type;
    }
    out += '\n';
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  std::fflush(stdout);

  if (!map.readWhole) {
    std::fprintf(stderr, "docfields: the document does not read (format error after %zu fields)\n", map.fields.size());
    return 1;
  }
  const std::string fault = FieldCoverageFault(map);
  if (!fault.empty()) {
    std::fprintf(stderr, "docfields: the fields do not cover the document: %s\n", fault.c_str());
    return 1;
  }
  return 0;
}
