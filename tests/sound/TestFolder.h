/*
 * Gives a test its own folder under the temp folder, named from a tag and the process id, cleared
 * of leftovers when made and emptied and removed again on destruction. Files lists only plain
 * files, and Wipe deletes each of them before removing the folder itself. The static Write, Read
 * and Exists helpers work on whole files at any path. Copying is deleted, so exactly one object
 * owns each folder's cleanup.
 */
#pragma once
// A fresh folder of the test's own inside the temp folder, emptied and removed at the end.

#include "sound/TempFiles.h"

#include <windows.h>

#include <string>
#include <vector>

class TestFolder {
public:
  explicit TestFolder(const std::wstring& tag) {
    // The process id keeps parallel test processes apart, and the trailing backslash lets file
    // names be appended directly: tag L"mix" in process 1234 gives GetTempFolder() +
    // L"tw_mix_1234\".
    m_Path = GetTempFolder() + L"tw_" + tag + L"_" + std::to_wstring(GetCurrentProcessId()) + L"\\";
    // Wiping first clears whatever a previous run with the same tag and process id left behind;
    // the CreateDirectoryW result is not checked.
    Wipe();
    CreateDirectoryW(m_Path.c_str(), nullptr);
  }
  ~TestFolder() { Wipe(); }
  TestFolder(const TestFolder&) = delete;
  TestFolder& operator=(const TestFolder&) = delete;

  const std::wstring& Path() const { return m_Path; }

  std::vector<std::wstring> Files() const {
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found;
    // The pattern "*" also matches "." and "..", but these are directories and are skipped by the
    // attribute test.
    HANDLE find = FindFirstFileW((m_Path + L"*").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) return names;
    do {
      if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.push_back(found.cFileName);
    } while (FindNextFileW(find, &found));
    FindClose(find);
    return names;
  }

  static bool Write(const std::wstring& file, const std::string& bytes) {
    HANDLE h = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    bool ok = WriteFile(h, bytes.data(), DWORD(bytes.size()), &written, nullptr) && written == bytes.size();
    CloseHandle(h);
    return ok;
  }
  static std::string Read(const std::wstring& file) {
    HANDLE h = CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    // "<missing>" keeps a file that could not be opened apart from an existing empty file, which
    // reads as "".
    if (h == INVALID_HANDLE_VALUE) return "<missing>";
    std::string bytes(GetFileSize(h, nullptr), '\0');
    DWORD got = 0;
    if (!bytes.empty()) ReadFile(h, bytes.data(), DWORD(bytes.size()), &got, nullptr);
    CloseHandle(h);
    return bytes;
  }
  static bool Exists(const std::wstring& file) { return GetFileAttributesW(file.c_str()) != INVALID_FILE_ATTRIBUTES; }

private:
  void Wipe() {
    // RemoveDirectoryW only succeeds on an empty folder, so the files are deleted first.
    for (const std::wstring& name : Files()) DeleteFileW((m_Path + name).c_str());
    RemoveDirectoryW(m_Path.c_str());
  }
  std::wstring m_Path;
};
