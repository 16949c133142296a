#pragma once
// A loaded 3D mesh and its picture: the drawable of a 3D object's part and of a 3D-in-2D
// array. The mesh's frame carries the bounding sphere of what was loaded; the picture is
// held with a reference of the mesh's own.
#include "core/render/SimpleMesh.h"
#include "platform/ComPtr.h"

struct DS_TexturedMesh : DS_IndexedMesh<DX_V::PCT> {
  ComRef<IDirect3DTexture9> texture;
  bool translucent = false;
};
