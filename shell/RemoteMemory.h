// Blocks of memory inside another process, for list-view messages whose records must lie in
// the process that owns the list view. Every block is freed when its holder goes, on every
// path, and every copy reports whether it moved all the bytes.
#pragma once

#include <windows.h>

#include <cstddef>

// A process opened for reading and writing its memory; closed on destruction.
class RemoteProcess {
 public:
  // Opens the process that owns `window`. `ok()` is false when the window has no process or
  // the process cannot be opened.
  explicit RemoteProcess(HWND window);
  ~RemoteProcess();
  RemoteProcess(const RemoteProcess&) = delete;
  RemoteProcess& operator=(const RemoteProcess&) = delete;

  bool ok() const { return m_Handle != nullptr; }
  HANDLE handle() const { return m_Handle; }

 private:
  HANDLE m_Handle = nullptr;
};

// A committed read-write block in a remote process; released on destruction.
class RemoteBlock {
 public:
  RemoteBlock(const RemoteProcess& process, size_t size);
  ~RemoteBlock();
  RemoteBlock(const RemoteBlock&) = delete;
  RemoteBlock& operator=(const RemoteBlock&) = delete;

  bool ok() const { return m_Address != nullptr; }
  // The block's address in the remote process, as a message parameter and as a number.
  LPARAM param() const { return reinterpret_cast<LPARAM>(m_Address); }
  unsigned long long address() const { return reinterpret_cast<unsigned long long>(m_Address); }
  size_t size() const { return m_Size; }

  // Copies `size` bytes into / out of the block at `offset`; false unless every byte moved
  // and the range lies inside the block.
  bool Write(const void* bytes, size_t size, size_t offset = 0) const;
  bool Read(void* bytes, size_t size, size_t offset = 0) const;

 private:
  HANDLE m_Process;
  void* m_Address = nullptr;
  size_t m_Size;
};

// Reads `size` bytes at any address of the remote process; false unless all were read.
bool ReadRemote(const RemoteProcess& process, unsigned long long address, void* out, size_t size);
