// C, so that the method tables are structs with named entries instead of offsets counted
// by hand.
#define CINTERFACE
#define COBJMACROS
#include <windows.h>
#include <d3d9.h>

#include "bench/SoakDeviceHooks.h"

#include <string.h>

// The signatures of the replaced entries, so each hook can forward its call to the saved original
// with the same arguments.
typedef HRESULT(WINAPI* LockFn)(IDirect3DVertexBuffer9*, UINT, UINT, void**, DWORD);
typedef HRESULT(WINAPI* UnlockFn)(IDirect3DVertexBuffer9*);
typedef HRESULT(WINAPI* SetTransformFn)(IDirect3DDevice9*, D3DTRANSFORMSTATETYPE, const D3DMATRIX*);
typedef HRESULT(WINAPI* SetConstantFn)(IDirect3DDevice9*, UINT, const float*, UINT);
typedef HRESULT(WINAPI* DrawUpFn)(IDirect3DDevice9*, D3DPRIMITIVETYPE, UINT, const void*, UINT);
typedef HRESULT(WINAPI* DrawIndexedUpFn)(IDirect3DDevice9*, D3DPRIMITIVETYPE, UINT, UINT, UINT, const void*, D3DFORMAT,
                                         const void*, UINT);

// The original entries, filled by Patch. A non-null s_Lock is also what SoakInstallDeviceHooks
// takes to mean the hooks are already in place.
static LockFn s_Lock;
static UnlockFn s_Unlock;
static SetTransformFn s_SetTransform;
static SetConstantFn s_SetVertexConstants;
static SetConstantFn s_SetPixelConstants;
static DrawUpFn s_DrawUp;
static DrawIndexedUpFn s_DrawIndexedUp;

// While zero, the hooks only forward calls. s_Bucket picks the counts row; any value outside
// 0..kSoakBuckets-1 falls into the last row.
static int s_Armed;
static int s_Bucket;
static SoakFloatCounts s_Counts[kSoakBuckets];
// These stay ~0 and -1 until the first bad vertex, and are written only that once.
static DWORD s_FirstBadFvf = ~0u;
static int s_FirstBadBucket = -1;

// The locks open at once (a layer may fill two buffers in turn before unlocking either).
typedef struct OpenLock {
  IDirect3DVertexBuffer9* buffer;
  BYTE* data;
  UINT offset;
  UINT size;
} OpenLock;
// A lock made while all 64 slots are taken is not recorded, so its vertices are never scanned.
enum { kMaxOpenLocks = 64 };
static OpenLock s_Open[kMaxOpenLocks];

// Tests the bits, since no float comparison is true for NaN. For example, 1.0f is 0x3F800000,
// whose exponent is not all ones, while +infinity is 0x7F800000.
static int IsBad(float f) {
  DWORD bits;
  memcpy(&bits, &f, sizeof bits);
  return (bits & 0x7F800000u) == 0x7F800000u;  // exponent all ones: infinite or NaN
}

static int AnyBad(const float* f, UINT count) {
  int bad = 0;
  for (UINT i = 0; i < count; ++i) bad |= IsBad(f[i]);
  return bad;
}

// Which 4-byte words of an FVF vertex hold floats (a colour is a DWORD, not a float).
// Returns the stride in bytes, 0 for a layout this cannot read.
static UINT FloatWords(DWORD fvf, unsigned char* isFloat, UINT maxWords) {
  // PUT makes FloatWords return 0 once a layout would need more than maxWords words.
  UINT w = 0;
#define PUT(n, value)                                           \
  for (UINT k_ = 0; k_ < (n); ++k_) {                           \
    if (w >= maxWords) return 0;                                \
    isFloat[w++] = (value);                                     \
  }
  // XYZ is three floats. RHW and W add a fourth, and each XYZBn adds n blend weights, so XYZB2 is
  // five words.
  switch (fvf & D3DFVF_POSITION_MASK) {
    case D3DFVF_XYZ: PUT(3, 1); break;
    case D3DFVF_XYZRHW: PUT(4, 1); break;
    case D3DFVF_XYZW: PUT(4, 1); break;
    case D3DFVF_XYZB1: PUT(4, 1); break;
    case D3DFVF_XYZB2: PUT(5, 1); break;
    case D3DFVF_XYZB3: PUT(6, 1); break;
    case D3DFVF_XYZB4: PUT(7, 1); break;
    case D3DFVF_XYZB5: PUT(8, 1); break;
    default: return 0;
  }
  if (fvf & D3DFVF_NORMAL) PUT(3, 1);
  if (fvf & D3DFVF_PSIZE) PUT(1, 1);
  if (fvf & D3DFVF_DIFFUSE) PUT(1, 0);
  if (fvf & D3DFVF_SPECULAR) PUT(1, 0);
  // Each texture set's format sits in two bits at 16 + 2i, and values 0 to 3 mean 2, 3, 4 and 1
  // floats. For example, XYZ|DIFFUSE|TEX1 with format 0 gives the words 1,1,1,0,1,1 and a stride
  // of 24.
  const UINT sets = (fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
  for (UINT i = 0; i < sets; ++i) {
    static const UINT kSize[4] = {2, 3, 4, 1};  // D3DFVF_TEXTUREFORMAT2, 3, 4, 1
    PUT(kSize[(fvf >> (16 + 2 * i)) & 3], 1);
  }
#undef PUT
  return w * 4;
}

// Folds an out-of-range bucket into the last row, as SoakCounts does.
static SoakFloatCounts* Current(void) {
  return &s_Counts[s_Bucket >= 0 && s_Bucket < kSoakBuckets ? s_Bucket : kSoakBuckets - 1];
}

// A strideGiven of 0 means the vertices are packed at the FVF's stride. An FVF of 0, or a given
// stride shorter than the FVF's, counts the bytes as unknown layout.
static void ScanVertices(DWORD fvf, const BYTE* data, UINT bytes, UINT strideGiven) {
  unsigned char isFloat[64];
  SoakFloatCounts* c = Current();
  const UINT stride = fvf ? FloatWords(fvf, isFloat, 64) : 0;
  if (stride == 0 || (strideGiven && strideGiven < stride)) {
    c->unknownLayoutBytes += bytes;
    return;
  }
  const UINT step = strideGiven ? strideGiven : stride;
  const UINT words = stride / 4;
  // A trailing partial vertex is not read. 100 bytes at a stride of 24 scan 4 vertices and skip 4
  // bytes.
  for (UINT at = 0; at + stride <= bytes; at += step) {
    const BYTE* v = data + at;
    int bad = 0;
    for (UINT i = 0; i < words; ++i) {
      // Colour DWORDs are skipped, so a colour whose bits look like NaN is not counted.
      if (!isFloat[i]) continue;
      float f;
      memcpy(&f, v + 4 * i, sizeof f);
      bad |= IsBad(f);
    }
    ++c->vertices;
    if (bad) {
      ++c->badVertices;
      if (s_FirstBadBucket < 0) {
        s_FirstBadFvf = fvf;
        s_FirstBadBucket = s_Bucket;
      }
    }
  }
}

// The original runs first so that *data holds the locked pointer. Read-only locks are not tracked,
// since nothing is written through them.
static HRESULT WINAPI HookLock(IDirect3DVertexBuffer9* b, UINT offset, UINT size, void** data, DWORD flags) {
  const HRESULT hr = s_Lock(b, offset, size, data, flags);
  if (!s_Armed || FAILED(hr) || !data || !*data || (flags & D3DLOCK_READONLY)) return hr;
  for (int i = 0; i < kMaxOpenLocks; ++i) {
    if (s_Open[i].buffer) continue;
    s_Open[i].buffer = b;
    s_Open[i].data = (BYTE*)*data;
    s_Open[i].offset = offset;
    s_Open[i].size = size;
    break;
  }
  return hr;
}

// Scans before the original unlock, while the pointer recorded at lock time is still the one to
// read. Armed is checked only at lock time.
static HRESULT WINAPI HookUnlock(IDirect3DVertexBuffer9* b) {
  for (int i = 0; i < kMaxOpenLocks; ++i) {
    if (s_Open[i].buffer != b) continue;
    D3DVERTEXBUFFER_DESC desc;
    if (SUCCEEDED(IDirect3DVertexBuffer9_GetDesc(b, &desc)) && s_Open[i].offset <= desc.Size) {
      // A lock size of 0 covers the rest of the buffer. Size 960 at offset 240 scans 720 bytes.
      const UINT bytes = s_Open[i].size ? s_Open[i].size : desc.Size - s_Open[i].offset;
      ScanVertices(desc.FVF, s_Open[i].data, bytes, 0);
    }
    // The slot is freed even when GetDesc fails or the offset lies past the buffer, so it can be
    // reused.
    s_Open[i].buffer = NULL;
    break;
  }
  return s_Unlock(b);
}

static HRESULT WINAPI HookSetTransform(IDirect3DDevice9* d, D3DTRANSFORMSTATETYPE state, const D3DMATRIX* m) {
  if (s_Armed && m) {
    SoakFloatCounts* c = Current();
    ++c->matrices;
    // The sixteen matrix floats are read as one array starting at _11.
    if (AnyBad(&m->_11, 16)) ++c->badMatrices;
  }
  return s_SetTransform(d, state, m);
}

// Counts each four-float register once, bad when any of its floats is.
static void CountConstants(const float* data, UINT registers) {
  if (!s_Armed || !data) return;
  SoakFloatCounts* c = Current();
  for (UINT r = 0; r < registers; ++r) {
    ++c->constants;
    if (AnyBad(data + 4 * r, 4)) ++c->badConstants;
  }
}

static HRESULT WINAPI HookSetVertexConstants(IDirect3DDevice9* d, UINT start, const float* data, UINT registers) {
  CountConstants(data, registers);
  return s_SetVertexConstants(d, start, data, registers);
}

static HRESULT WINAPI HookSetPixelConstants(IDirect3DDevice9* d, UINT start, const float* data, UINT registers) {
  CountConstants(data, registers);
  return s_SetPixelConstants(d, start, data, registers);
}

// Gives 0 for an unknown type, so nothing is scanned or counted. A strip of 10 triangles uses 12
// vertices.
static UINT VerticesOf(D3DPRIMITIVETYPE type, UINT primitives) {
  switch (type) {
    case D3DPT_POINTLIST: return primitives;
    case D3DPT_LINELIST: return primitives * 2;
    case D3DPT_LINESTRIP: return primitives + 1;
    case D3DPT_TRIANGLELIST: return primitives * 3;
    case D3DPT_TRIANGLESTRIP:
    case D3DPT_TRIANGLEFAN: return primitives + 2;
    default: return 0;
  }
}

// The layout comes from the device's current FVF, since the call carries only a stride.
static HRESULT WINAPI HookDrawUp(IDirect3DDevice9* d, D3DPRIMITIVETYPE type, UINT primitives, const void* data,
                                 UINT stride) {
  DWORD fvf = 0;
  if (s_Armed && data && SUCCEEDED(IDirect3DDevice9_GetFVF(d, &fvf)))
    ScanVertices(fvf, (const BYTE*)data, VerticesOf(type, primitives) * stride, stride);
  return s_DrawUp(d, type, primitives, data, stride);
}

static HRESULT WINAPI HookDrawIndexedUp(IDirect3DDevice9* d, D3DPRIMITIVETYPE type, UINT minIndex, UINT vertices,
                                        UINT primitives, const void* indices, D3DFORMAT format, const void* data,
                                        UINT stride) {
  DWORD fvf = 0;
  // Only the vertices minIndex to minIndex+vertices-1 are scanned. With minIndex 4, 10 vertices
  // and a stride of 24, that is bytes 96 to 335.
  if (s_Armed && data && SUCCEEDED(IDirect3DDevice9_GetFVF(d, &fvf)))
    ScanVertices(fvf, (const BYTE*)data + (size_t)minIndex * stride, vertices * stride, stride);
  return s_DrawIndexedUp(d, type, minIndex, vertices, primitives, indices, format, data, stride);
}

// Method tables live in read-only pages of the runtime's module.
static int Patch(void** entry, void* hook, void** original) {
  DWORD old = 0;
  if (!VirtualProtect(entry, sizeof *entry, PAGE_READWRITE, &old)) return 0;
  *original = *entry;
  *entry = hook;
  VirtualProtect(entry, sizeof *entry, old, &old);
  FlushInstructionCache(GetCurrentProcess(), NULL, 0);
  return 1;
}

int SoakInstallDeviceHooks(IDirect3DDevice9* device) {
  // A second call, or a null device, only reports whether the hooks are installed.
  if (!device || s_Lock) return s_Lock != NULL;
  IDirect3DVertexBuffer9* probe = NULL;
  // The probe exists only to reach the vertex buffers' method table. The patched entries stay
  // after the probe is released.
  if (FAILED(IDirect3DDevice9_CreateVertexBuffer(device, 64, 0, D3DFVF_XYZ, D3DPOOL_SYSTEMMEM, &probe, NULL)))
    return 0;
  IDirect3DVertexBuffer9Vtbl* vb = (IDirect3DVertexBuffer9Vtbl*)probe->lpVtbl;
  IDirect3DDevice9Vtbl* dev = (IDirect3DDevice9Vtbl*)device->lpVtbl;
  // The chain stops at the first failed Patch, and entries already patched stay patched.
  int ok = Patch((void**)&vb->Lock, (void*)HookLock, (void**)&s_Lock) &&
           Patch((void**)&vb->Unlock, (void*)HookUnlock, (void**)&s_Unlock) &&
           Patch((void**)&dev->SetTransform, (void*)HookSetTransform, (void**)&s_SetTransform) &&
           Patch((void**)&dev->SetVertexShaderConstantF, (void*)HookSetVertexConstants,
                 (void**)&s_SetVertexConstants) &&
           Patch((void**)&dev->SetPixelShaderConstantF, (void*)HookSetPixelConstants,
                 (void**)&s_SetPixelConstants) &&
           Patch((void**)&dev->DrawPrimitiveUP, (void*)HookDrawUp, (void**)&s_DrawUp) &&
           Patch((void**)&dev->DrawIndexedPrimitiveUP, (void*)HookDrawIndexedUp, (void**)&s_DrawIndexedUp);
  IDirect3DVertexBuffer9_Release(probe);
  return ok;
}

void SoakSetArmed(int armed) { s_Armed = armed; }
void SoakSetBucket(int bucket) { s_Bucket = bucket; }
const SoakFloatCounts* SoakCounts(int bucket) {
  return &s_Counts[bucket >= 0 && bucket < kSoakBuckets ? bucket : kSoakBuckets - 1];
}

// Both pointers must be valid, since they are written without a check.
void SoakFirstBadVertex(DWORD* fvf, int* bucket) {
  *fvf = s_FirstBadFvf;
  *bucket = s_FirstBadBucket;
}
