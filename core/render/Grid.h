#pragma once
// Bilinear grid fill for effect meshes (XYZ|TEX1 vertices, row by row).
#include "core/render/D3DUtil.h"

// (C + 1) x (R + 1) vertices: c0 to c1 along a row, c0 to c2 and c1 to c3 down the rows.
// `out` must hold that many vertices. False (nothing written) when C or R is 0.
bool FillGridVertices(const DX_V::PT& c0, const DX_V::PT& c1, const DX_V::PT& c2, const DX_V::PT& c3,
                      UINT columns, UINT rows, DX_V::PT* out);

// The same into a vertex buffer, locked once. Skipped (false) when the buffer is missing,
// too small for the grid, or cannot be locked.
bool FillGridFromCorners(const DX_V::PT& c0, const DX_V::PT& c1, const DX_V::PT& c2, const DX_V::PT& c3,
                         IDirect3DVertexBuffer9* buffer, UINT columns, UINT rows);

// The side of a square copy of exponent k: 128 x 2^k, with k at least 0 and at most what
// gives the largest such side within deviceLimit (and within a UINT), and at most what
// gives the first such side that holds sourceSide (the picture's larger side). A limit
// below 128 still gives 128.
UINT SquareCopySide(int k, UINT deviceLimit, UINT sourceSide);

// The object's texture := a managed square copy of the source, SquareCopySide(k, the
// largest texture side g_Device makes both ways, the source's larger side) texels a side;
// the old texture is released. Where the copy cannot be made (no source, no device, no
// memory) the slot ends empty.
void StoreSquareTextureCopy(int k, ComRef<IDirect3DTexture9>& objectTexture, IDirect3DTexture9* source);
