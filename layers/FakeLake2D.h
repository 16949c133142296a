#pragma once
// The lake layer: the lower part of the slide's picture becomes a lake that mirrors the
// band of the picture just above it, rippled by fixed-function bump-environment mapping
// with a du/dv texture whose matrix turns over time, under a colour tint that fades
// towards the horizon and a thin haze band above the horizon. No shader is used.

#include "core/document/ResourceKeys.h"
#include "core/params/CompositeParams.h"
#include "core/params/ScaledParams.h"
#include "core/render/ScreenQuad.h"
#include "core/render/SimpleMesh.h"
#include "layers/DS_2D_Light.h"

#include <vector>

// XYZ|TEX2 (0x202), 28 bytes: the lake surface. Set 0 holds the bump coordinates, set 1
// the picture coordinates that the bump map perturbs.
struct DS_LakeVertex {
  float x, y, z;
  float bu, bv;
  float u, v;
  static constexpr DWORD FVF = D3DFVF_XYZ | D3DFVF_TEX2;
};
static_assert(sizeof(DS_LakeVertex) == 28);

// The lake's geometry and colours as plain values, so that they can be worked out without
// a device.
namespace LakeLayout {

// Most of the picture a lake may cover: a taller lake would mirror a band reaching above
// the picture's top edge, and at 1 the fold divides by zero.
constexpr float kMaxFraction = 0.5f;

// The lake fraction x for a stored lake height (offset + factor x the stored value read as
// the signed value the record holds), kept within 0..kMaxFraction: stored values above 100
// would turn the lake upside down.
float Fraction(unsigned stored, float factor, float offset);

// The mirror fold of a quad (vertex 0 bottom left, 1 top left, 2 bottom right, 3 top
// right) with the lake fraction x: the quad becomes the lowest x of its height, and its v
// coordinates mirror the band of the same height just above it.
QuadVertices MirrorFold(const QuadVertices& quad, float x);

// A W x H quad with texture coordinates (0, 1), (0, 0), (1, 1), (1, 0).
QuadVertices FullQuad(float width, float height);

// The six lake vertices from the folded quad: triangles (V1, V0, V2) and (V1, V2, V3),
// positions and picture coordinates from the quad, bump coordinates running from 0.01 to
// the tiling.
void MeshVertices(const QuadVertices& folded, float tiling, DS_LakeVertex (&out)[6]);

// The haze band's height h (negative: above the horizon) for a picture of height H.
// A lake of no height (or no picture) has no haze band.
float HazeHeight(const QuadVertices& folded, float pictureHeight, unsigned hazeHeight, float x);

// The haze quad: vertices 0 and 2 at the upper edge (horizon + h), 1 and 3 at the horizon.
QuadVertices HazeQuad(const QuadVertices& folded, float h);

// Vertex alphas 0..3 of the tint quad (strong at the bottom, a (1 - f) at the horizon) and
// of the haze quad (clear at its top, a (1 - f) at the horizon).
struct Alphas {
  float v[4];
};
Alphas TintAlphas(float alpha, float fade);
Alphas HazeAlphas(float alpha, float fade);

// The tint's vertex colour (alpha 0): stored colours keep red in the lowest byte.
D3DCOLOR TintColour(unsigned long stored);

// BUMPENVMAT00, 01, 10, 11 at the ripple clock t: a rotation by 4.5 t scaled by 0.04.
void BumpMatrix(double t, float (&m)[4]);

// The grey (128) overlay of the bump generation, in place on w x h pixels (0xAARRGGBB,
// row by row): its alpha runs from `grey` along the top edge to 0 along the bottom edge,
// taken at the pixel centres.
void OverlayGrey(std::vector<D3DCOLOR>& pixels, unsigned w, unsigned h, float grey);

// The du/dv map of w x h heights (the red channel, 0..1): central differences (wrapping at
// the edges) times the amplitude make the normal (-dx, -dy, 1), normalised; du and dv are
// its x and y as signed bytes (times 127, rounded), two per pixel.
std::vector<signed char> DuDvMap(const std::vector<D3DCOLOR>& pixels, unsigned w, unsigned h, float amplitude);

}  // namespace LakeLayout

class FakeLake2D : public DS_2D_Light {
public:
  FakeLake2D();
  ~FakeLake2D() override;

  void Write(DS_IOF_Virtual& archive) override;
  bool ReadFields(DS_IOF_Virtual& archive, unsigned version);

  void DrawTexturedQuad(DS_TexturedQuadObj& object, float value, int ignored) override;
  void CreateDeviceObjects() override;
  void OnDeviceReset() override;
  void DrawPicture(bool perMonitor) override;
  void UpdateFrame(double time) override;
  bool CollectBounds(DS_BoundsList& bounds) override;
  void OnImageChanged() override;

  // The lake fraction the layout uses (clamped).
  float LakeFraction() const;
  const float (&BumpMatrixValues() const)[4] { return m_BumpMatrix; }
  IDirect3DTexture9* BumpTexture() const { return m_BumpTexture; }
  IDirect3DTexture9* PictureCopy() const { return m_PictureCopy; }
  const DS_GuidKey& BumpKey() const { return m_BumpKey; }

  static constexpr unsigned kVersion = 2;
  // Largest side of a generated bump texture: the normal map is worked out on the CPU.
  static constexpr unsigned kMaxGeneratedSide = 512;

  MediaSpeedParam m_RippleSpeed;
  UINTSclaleTo<float> m_BumpTiling;
  UINTSclaleTo<float> m_LakeHeight;
  UINTSclaleTo<float> m_GenerationGrey;
  UINTSclaleTo<float> m_TintAlpha;
  UINTSclaleTo<float> m_TintFade;
  MediaParamT<unsigned> m_BumpAmplitude;
  MediaParamT<unsigned> m_HazeHeight;
  MediaParamT<int> m_CopySize;
  MediaColor m_TintColour;
  unsigned char m_BumpKeyFlag = 1;

private:
  // Writes the lake mesh, the tint and the haze quads for a W x H quad.
  void LayOut(const QuadVertices& quad, float height);
  // Makes the bump texture from the picture on the CPU and files it under the bump key.
  void GenerateBumpTexture();

  DS_GuidKey m_BumpKey;
  ComRef<IDirect3DTexture9> m_PictureCopy;
  DS_ScreenQuad m_TintQuad;
  DS_ScreenQuad m_HazeQuad;
  DS_SimpleMesh<DS_LakeVertex> m_LakeMesh;
  ComRef<IDirect3DTexture9> m_BumpTexture;
  bool m_FirstCreation = true;
  float m_BumpMatrix[4] = {0.0f, 0.0f, 0.0f, 0.0f};
};
