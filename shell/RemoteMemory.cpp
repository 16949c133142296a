/*
 * Opens the process that owns a window for memory access and manages committed blocks inside it,
 * so list-view messages can carry records that lie in that process. A RemoteBlock keeps only the
 * raw process handle and frees its block with it, so its RemoteProcess must outlive it. Write and
 * Read check the range against the block; ReadRemote reads any nonzero address of the opened
 * process.
 */
#include "shell/RemoteMemory.h"

RemoteProcess::RemoteProcess(HWND window) {
  DWORD pid = 0;
  if (!window || !GetWindowThreadProcessId(window, &pid) || pid == 0) return;
  m_Handle = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, pid);
}

RemoteProcess::~RemoteProcess() {
  if (m_Handle) CloseHandle(m_Handle);
}

RemoteBlock::RemoteBlock(const RemoteProcess& process, size_t size)
    : m_Process(process.handle()), m_Size(size) {
  if (m_Process) {
    m_Address = VirtualAllocEx(m_Process, nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
  }
}

RemoteBlock::~RemoteBlock() {
  if (m_Address) VirtualFreeEx(m_Process, m_Address, 0, MEM_RELEASE);
}

bool RemoteBlock::Write(const void* bytes, size_t size, size_t offset) const {
  // Testing offset > m_Size first keeps m_Size - offset from wrapping; with a 16-byte block,
  // offset 12 and size 8 fail because 8 > 4.
  if (!m_Address || offset > m_Size || size > m_Size - offset) return false;
  SIZE_T written = 0;
  return WriteProcessMemory(m_Process, static_cast<char*>(m_Address) + offset, bytes, size,
                            &written) &&
         written == size;
}

bool RemoteBlock::Read(void* bytes, size_t size, size_t offset) const {
  if (!m_Address || offset > m_Size || size > m_Size - offset) return false;
  SIZE_T read = 0;
  return ReadProcessMemory(m_Process, static_cast<char*>(m_Address) + offset, bytes, size, &read) &&
         read == size;
}

bool ReadRemote(const RemoteProcess& process, unsigned long long address, void* out,
                size_t size) {
  if (!process.ok() || address == 0) return false;
  SIZE_T read = 0;
  return ReadProcessMemory(process.handle(), reinterpret_cast<const void*>(address), out, size,
                           &read) &&
         read == size;
}
