// twdoc: gives a copy of the player another document, for scripts that run the real player
// on documents of their own. Output is one line on stdout; the exit code says whether the
// act succeeded.
//
//   twdoc embed EXE DOCUMENT
//       Replaces EXE's "DDS" 107 (the document the player loads) with DOCUMENT's bytes, in
//       place, then reads the resource back from EXE and prints "embedded N bytes" when it
//       holds exactly those bytes. Exit 1: DOCUMENT is empty (a resource of no bytes cannot
//       be stored; tarnwick_nodoc.exe is the player without one), the update failed, or EXE
//       holds other bytes.
//   twdoc dump EXE FILE
//       Writes EXE's "DDS" 107 to FILE and prints "dumped N bytes". Exit 2: EXE has none.
#include <windows.h>

#include "tools/control/ConsoleLine.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using tw_console::Print;

constexpr WORD kDocumentId = 107;
const wchar_t kDocumentType[] = L"DDS";


bool ReadWholeFile(const std::wstring& path, std::vector<BYTE>& bytes) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER size{};
  bool ok = GetFileSizeEx(file, &size) && size.QuadPart < 0x40000000;
  if (ok) {
    bytes.resize(size_t(size.QuadPart));
    DWORD got = 0;
    ok = bytes.empty() ||
         (ReadFile(file, bytes.data(), DWORD(bytes.size()), &got, nullptr) && got == bytes.size());
  }
  CloseHandle(file);
  return ok;
}

bool WriteWholeFile(const std::wstring& path, const void* bytes, DWORD size) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool ok = size == 0 || (WriteFile(file, bytes, size, &written, nullptr) && written == size);
  CloseHandle(file);
  return ok;
}

// The module mapped as data only: no code of it runs and no import is resolved.
HMODULE OpenAsData(const std::wstring& exe) {
  return LoadLibraryExW(exe.c_str(), nullptr,
                        LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
}

BOOL CALLBACK CollectLanguage(HMODULE, LPCWSTR, LPCWSTR, WORD language, LONG_PTR list) {
  reinterpret_cast<std::vector<WORD>*>(list)->push_back(language);
  return TRUE;
}

std::vector<WORD> DocumentLanguages(const std::wstring& exe) {
  std::vector<WORD> languages;
  if (HMODULE module = OpenAsData(exe)) {
    EnumResourceLanguagesW(module, kDocumentType, MAKEINTRESOURCEW(kDocumentId), CollectLanguage,
                           reinterpret_cast<LONG_PTR>(&languages));
    FreeLibrary(module);
  }
  return languages;
}

// The document EXE carries now; false when it has none.
bool ReadDocument(const std::wstring& exe, std::vector<BYTE>& bytes) {
  HMODULE module = OpenAsData(exe);
  if (!module) return false;
  bool found = false;
  if (HRSRC info = FindResourceW(module, MAKEINTRESOURCEW(kDocumentId), kDocumentType)) {
    const DWORD size = SizeofResource(module, info);
    HGLOBAL handle = LoadResource(module, info);
    const void* data = handle ? LockResource(handle) : nullptr;
    if (data) {
      const BYTE* first = static_cast<const BYTE*>(data);
      bytes.assign(first, first + size);
      found = true;
    }
  }
  FreeLibrary(module);
  return found;
}

int EmbedCommand(const std::wstring& exe, const std::wstring& documentPath) {
  std::vector<BYTE> document;
  if (!ReadWholeFile(documentPath, document)) {
    Print(L"cannot read " + documentPath);
    return 1;
  }
  if (document.empty()) {
    Print(L"an empty document cannot be embedded");
    return 1;
  }
  // The player finds the document under any language: the copy keeps the one it had, and
  // any other goes, so that only the new bytes can be found.
  std::vector<WORD> languages = DocumentLanguages(exe);
  const WORD language = languages.empty() ? MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL) : languages[0];
  HANDLE update = BeginUpdateResourceW(exe.c_str(), FALSE);
  if (!update) {
    Print(L"cannot update " + exe);
    return 1;
  }
  bool ok = true;
  for (WORD other : languages)
    if (other != language)
      ok = ok && UpdateResourceW(update, kDocumentType, MAKEINTRESOURCEW(kDocumentId), other,
                                 nullptr, 0);
  ok = ok && UpdateResourceW(update, kDocumentType, MAKEINTRESOURCEW(kDocumentId), language,
                             document.data(), DWORD(document.size()));
  if (!EndUpdateResourceW(update, ok ? FALSE : TRUE) || !ok) {
    Print(L"the update of " + exe + L" failed");
    return 1;
  }
  std::vector<BYTE> stored;
  if (!ReadDocument(exe, stored) || stored != document) {
    Print(L"the copy holds other bytes than " + documentPath);
    return 1;
  }
  Print(L"embedded " + std::to_wstring(document.size()) + L" bytes");
  return 0;
}

int DumpCommand(const std::wstring& exe, const std::wstring& out) {
  std::vector<BYTE> stored;
  if (!ReadDocument(exe, stored)) {
    Print(L"no document in " + exe);
    return 2;
  }
  if (!WriteWholeFile(out, stored.data(), DWORD(stored.size()))) {
    Print(L"cannot write " + out);
    return 1;
  }
  Print(L"dumped " + std::to_wstring(stored.size()) + L" bytes");
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc == 4 && wcscmp(argv[1], L"embed") == 0) return EmbedCommand(argv[2], argv[3]);
  if (argc == 4 && wcscmp(argv[1], L"dump") == 0) return DumpCommand(argv[2], argv[3]);
  Print(L"usage: twdoc embed EXE DOCUMENT | dump EXE FILE");
  return 64;
}
