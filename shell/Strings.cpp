/*
 * Finds resources in a requested language, falling back to US English. It also cuts single strings
 * out of the string table's blocks of 16 by hand, so texts follow g_LanguageId rather than the
 * language Windows would pick. GetLocalizedString and LoadLocalizedString pass through
 * LoadModuleString, which gets the block through LoadLocalizedResource.
 */
#include "shell/Strings.h"

WORD g_LanguageId = 1033;

const void* LoadLocalizedResource(HMODULE module, LPCWSTR type, UINT id, WORD language, DWORD* bytes) {
  HRSRC found = FindResourceExW(module, type, MAKEINTRESOURCEW(id), language);
  if (!found) found = FindResourceExW(module, type, MAKEINTRESOURCEW(id), MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
  if (!found) return nullptr;
  HGLOBAL loaded = LoadResource(module, found);
  if (!loaded) return nullptr;
  if (bytes) *bytes = SizeofResource(module, found);
  return LockResource(loaded);
}

bool LoadModuleString(HMODULE module, WORD language, UINT id, wchar_t (&out)[260]) {
  out[0] = L'\0';
  if (!module) module = GetModuleHandleW(nullptr);
  // String ids are grouped 16 to a block numbered from 1. For example, id 35 lies in block 3 as
  // its entry 3.
  const UINT block = id / 16 + 1;
  // Resource ids are 16 bits, so a higher block cannot exist.
  if (block > 0xFFFF) return false;
  DWORD bytes = 0;
  const auto* p = static_cast<const WORD*>(LoadLocalizedResource(module, RT_STRING, block, language, &bytes));
  if (!p) return false;
  // Each of the block's 16 strings is a length and that many UTF-16 units; every step is
  // checked against the resource's size.
  const size_t units = bytes / sizeof(WORD);
  size_t pos = 0;
  for (UINT i = 0; i < id % 16; ++i) {
    if (pos >= units) return false;
    pos += 1 + size_t(p[pos]);
  }
  if (pos >= units) return false;
  size_t length = p[pos];
  // The string must fit in the units that remain after its length word.
  if (length > units - pos - 1) return false;
  // Cut to 259 characters so the terminator always fits in the 260-unit buffer.
  if (length > 259) length = 259;
  for (size_t i = 0; i < length; ++i) out[i] = wchar_t(p[pos + 1 + i]);
  out[length] = L'\0';
  // An empty string reports false, even though it was found.
  return length > 0;
}

bool LoadLocalizedString(UINT id, wchar_t (&out)[260]) {
  return LoadModuleString(nullptr, g_LanguageId, id, out);
}

std::wstring GetLocalizedString(UINT id) {
  wchar_t buf[260];
  LoadLocalizedString(id, buf);
  return buf;
}
