#pragma once
// ComRef<T>: the one owning COM pointer of the project. It holds at most one reference
// and gives it back exactly once: on Reset, on reassignment and on destruction.
//
// How a raw pointer gets in says what happens to its reference, so there is no
// constructor or assignment from T* (it would leave that open):
//   Assign(p)   takes a reference of its own; the caller keeps the one it had.
//   Attach(p)   takes over the caller's reference (a creation call's result).
//   ReleaseAndGetAddressOf()   for creation calls that write a new pointer into a slot.
// Detach() hands the reference to the caller without releasing it.
//
// The pointer converts to T* implicitly. Many fields that became owning pointers are read
// as plain pointers by drawing code, views and tests (SetStreamSource(0, mesh.vertexBuffer,
// ...), view.texture = quad.texture); the conversion keeps those reads as they were. A
// converted pointer is borrowed: whoever keeps it past the owner's life must AddRef it.
// The name stays clear of the smart pointers in mingw-w64's headers.
#include <unknwn.h>

template <class T>
class ComRef {
public:
  ComRef() noexcept = default;
  ComRef(decltype(nullptr)) noexcept {}
  ComRef(const ComRef& o) noexcept : m_Pointer(o.m_Pointer)
  {
    if (m_Pointer) m_Pointer->AddRef();
  }
  ComRef(ComRef&& o) noexcept : m_Pointer(o.m_Pointer) { o.m_Pointer = nullptr; }
  ~ComRef() { Reset(); }

  ComRef& operator=(const ComRef& o) noexcept
  {
    Assign(o.m_Pointer);
    return *this;
  }
  ComRef& operator=(ComRef&& o) noexcept
  {
    if (this != &o) Attach(o.Detach());
    return *this;
  }
  ComRef& operator=(decltype(nullptr)) noexcept
  {
    Reset();
    return *this;
  }

  T* Get() const noexcept { return m_Pointer; }
  T* operator->() const noexcept { return m_Pointer; }
  operator T*() const noexcept { return m_Pointer; }
  explicit operator bool() const noexcept { return m_Pointer != nullptr; }

  // Releases what is held. The field is null before Release runs, so that a destructor
  // reached from that Release never sees the dying object here.
  void Reset() noexcept
  {
    T* old = m_Pointer;
    m_Pointer = nullptr;
    if (old) old->Release();
  }

  // Holds p with a reference of its own and releases what was held. Holding p already
  // changes nothing, so a texture assigned to its own slot stays alive.
  void Assign(T* p) noexcept
  {
    if (p == m_Pointer) return;
    if (p) p->AddRef();
    T* old = m_Pointer;
    m_Pointer = p;
    if (old) old->Release();
  }

  // Holds p, taking over the reference the caller had, and releases what was held (also
  // when it is p: the caller's reference then replaces the one held).
  void Attach(T* p) noexcept
  {
    T* old = m_Pointer;
    m_Pointer = p;
    if (old) old->Release();
  }

  // Gives the reference to the caller, who must release it; the pointer is empty after.
  T* Detach() noexcept
  {
    T* p = m_Pointer;
    m_Pointer = nullptr;
    return p;
  }

  // For creation calls: releases what is held and returns the empty slot to write into.
  T** ReleaseAndGetAddressOf() noexcept
  {
    Reset();
    return &m_Pointer;
  }

private:
  T* m_Pointer = nullptr;
};
