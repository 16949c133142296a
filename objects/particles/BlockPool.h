#pragma once
// Fixed-size block pools for the particles' small objects, and the list allocator over
// them: a frame that makes and erases thousands of particles takes nothing from the heap
// once the pools hold enough blocks.
#include <cstddef>
#include <new>

// Fixed-size blocks for the particles' small objects (processes, list nodes, origin
// particles), by size class of 16 bytes up to kMaxBlockBytes. Freed blocks are handed
// out again, in address order within their chunk so that a list walk stays local;
// chunks are never returned to the heap. The scene runs on one thread; the pools are
// not locked.
class BlockPool {
public:
  static constexpr size_t kMaxBlockBytes = 256;
  // A block of at least `bytes`; larger requests go to the heap.
  static void* Allocate(size_t bytes);
  static void Free(void* block, size_t bytes) noexcept;
  // Chunks taken from the heap so far (a benchmark's steady state takes none).
  static size_t ChunkCount();
};

// An allocator over the block pools, for the particle lists' nodes. Stateless: lists using
// it splice freely.
template <class T>
struct PoolAllocator {
  using value_type = T;
  PoolAllocator() = default;
  template <class U>
  PoolAllocator(const PoolAllocator<U>&) noexcept {}
  T* allocate(size_t n) {
    if (n == 1) return static_cast<T*>(BlockPool::Allocate(sizeof(T)));
    return static_cast<T*>(::operator new(n * sizeof(T)));
  }
  void deallocate(T* p, size_t n) noexcept {
    if (n == 1) BlockPool::Free(p, sizeof(T));
    else ::operator delete(p);
  }
  template <class U>
  bool operator==(const PoolAllocator<U>&) const noexcept { return true; }
  template <class U>
  bool operator!=(const PoolAllocator<U>&) const noexcept { return false; }
};
