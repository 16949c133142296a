#pragma once
// What the soak benchmark sees of the floats a scene hands to the device: every vertex
// written into a vertex buffer (between Lock and Unlock) or drawn from memory, every
// transform and every shader constant. The hooks replace entries of the device's and the
// vertex buffers' method tables, so they see the calls of every layer and object without
// any change to them. They only look while armed, and sort what they see by a bucket the
// caller sets (the slide being drawn).
#include <d3d9.h>

#ifdef __cplusplus
extern "C" {
#endif

enum { kSoakBuckets = 32 };

typedef struct SoakFloatCounts {
  unsigned long long vertices;         // vertices whose float fields were looked at
  unsigned long long badVertices;      // of them, with a NaN or infinite field
  unsigned long long unknownLayoutBytes;  // written into buffers without an FVF: not read
  unsigned long long matrices;         // SetTransform calls
  unsigned long long badMatrices;
  unsigned long long constants;        // shader constant registers (four floats each)
  unsigned long long badConstants;
} SoakFloatCounts;

// Patches the method tables that `device` and its vertex buffers share. Returns 0 when a
// table could not be made writable.
int SoakInstallDeviceHooks(IDirect3DDevice9* device);
void SoakSetArmed(int armed);
void SoakSetBucket(int bucket);
const SoakFloatCounts* SoakCounts(int bucket);
// The FVF and bucket of the first bad vertex seen (FVF ~0 when none was seen).
void SoakFirstBadVertex(DWORD* fvf, int* bucket);

#ifdef __cplusplus
}
#endif
