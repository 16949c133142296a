/*
 * Implements the lake layer on top of DS_2D_Light. The picture is drawn, then a strip along one
 * edge shows a mirrored band of a square copy of the picture. Each pixel of that band has its
 * coordinates shifted by a rotating du/dv bump texture, and two colour quads lay a tint over the
 * strip and a haze just past its horizon. The LakeLayout functions compute the fold, the six lake
 * vertices, the haze size, the alphas and the bump data from plain values, and LayOut writes their
 * results into the vertex buffer and quads. The bump texture is built from the picture's pixels
 * and kept in the document's resource table under m_BumpKey; CreateDeviceObjects takes the layer's
 * reference from there and Write stores it back.
 */
#include "layers/FakeLake2D.h"

#include "core/archive/ReaderRegistry.h"
#include "core/document/DocResManager.h"
#include "core/params/StoredParams.h"
#include "core/render/Device.h"
#include "core/render/Grid.h"
#include "core/render/StageView.h"
#include "layers/RecordHead.h"

#include <objbase.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

DS_REGISTER_LIGHT_READER(FakeLake2D);

// ---------------------------------------------------------------------------------------
// Geometry and colours

namespace LakeLayout {

// Computes x = offset + factor × stored, clamped to 0…kMaxFraction, with NaN and non-positive
// results giving 0. With stored 25, factor −0.005 and offset 0.5, x = 0.375; stored 0xFFFFFFFF
// reads as −1 and gives 0.505.
float Fraction(unsigned stored, float factor, float offset) {
  // The record stores a signed 32-bit value.
  const float x = offset + factor * float(static_cast<std::int32_t>(stored));
  if (!(x > 0.0f)) return 0.0f;
  return x < kMaxFraction ? x : kMaxFraction;
}

// Corners 0 and 2 take v = 1 and corners 1 and 3 take v = 0, while corners 0 and 1 take u = 0;
// SetRect places the positions.
QuadVertices FullQuad(float width, float height) {
  QuadVertices q;
  q.SetRect(0.0f, 0.0f, width, height);
  const float uv[4][2] = {{0, 1}, {0, 0}, {1, 1}, {1, 0}};
  for (int i = 0; i < 4; ++i) {
    q[i].u = uv[i][0];
    q[i].v = uv[i][1];
  }
  return q;
}

// Shrinks the quad to a fraction x of its height along the edge of corners 0 and 2, with texture
// rows that mirror the band of the same height across the new horizon. With y0 = y2 = 0, y1 = y3 =
// 600, v from 1 to 0 and x = 0.375: g = 0.625 and k = 0.6. Corners 1 and 3 move to y = 225 with v
// = 0.625, and corners 0 and 2 keep y = 0 with v = 0.25 (1 − 2x).
QuadVertices MirrorFold(const QuadVertices& quad, float x) {
  // Every step reads the values from before the fold.
  const float g = 1.0f - x;
  const float k = 1.0f - (1.0f - 2.0f * x) / (1.0f - x);
  const float y0 = quad[0].y, y1 = quad[1].y, y2 = quad[2].y, y3 = quad[3].y;
  const float t0 = quad[0].v, t1 = quad[1].v, t2 = quad[2].v, t3 = quad[3].v;
  const float y1f = y0 - (y0 - y1) * g;
  const float y3f = y2 - (y2 - y3) * g;
  const float t1f = t1 - (t1 - t0) * g;
  const float t3f = t3 - (t3 - t2) * g;
  const float t0f = t1f - (t1f - t1) * k;
  const float t2f = t3f - (t3f - t3) * k;
  const float s = y1f - (y1f - y0) * k;
  const float d = y0 - s;
  QuadVertices out = quad;
  out[1].y = y1f + d;
  out[2].y = y3f - (y3f - y2) * k + d;
  out[3].y = y3f + d;
  out[0].v = t0f;
  out[1].v = t1f;
  out[2].v = t2f;
  out[3].v = t3f;
  return out;
}

// Builds two triangles, corners 1-0-2 and 1-2-3. Each vertex carries bump coordinates running from
// 0.01 to the tiling value, plus the folded picture u and v. A shared corner always gets the same
// bump pair.
void MeshVertices(const QuadVertices& folded, float tiling, DS_LakeVertex (&out)[6]) {
  static const int kCorner[6] = {1, 0, 2, 1, 2, 3};
  const float lo = 0.01f, b = tiling;
  const float bump[6][2] = {{lo, lo}, {lo, b}, {b, b}, {lo, lo}, {b, b}, {b, lo}};
  for (int i = 0; i < 6; ++i) {
    const DX_V::PT& c = folded[kCorner[i]];
    out[i] = DS_LakeVertex{c.x, c.y, 0.0f, bump[i][0], bump[i][1], c.u, c.v};
  }
}

// Converts hazeHeight into units of the folded quad. For the fold above, −225 / 600 × 7 / 0.375 =
// −7, which is truncated toward zero and negated to 7. Non-finite results give 0.
float HazeHeight(const QuadVertices& folded, float pictureHeight, unsigned hazeHeight, float x) {
  // A lake of no height would make this 0 / 0.
  if (!(x > 0.0f) || !(pictureHeight > 0.0f)) return 0.0f;
  const float h = (folded[2].y - folded[1].y) / pictureHeight * float(hazeHeight) / x;
  if (!std::isfinite(h)) return 0.0f;
  return -std::trunc(h);
}

// Builds a strip h tall starting at the horizon (corners 1 and 3 of the fold), with corners 0 and
// 2 at horizon + h. For the fold above the haze spans 225 to 232, on the side away from the lake.
QuadVertices HazeQuad(const QuadVertices& folded, float h) {
  QuadVertices q = folded;
  const float left = folded[0].x, right = folded[3].x, horizon = folded[1].y;
  q[0].x = left;
  q[0].y = horizon + h;
  q[1].x = left;
  q[1].y = horizon;
  q[2].x = right;
  q[2].y = horizon + h;
  q[3].x = right;
  q[3].y = horizon;
  return q;
}

// Gives full alpha at corners 0 and 2 and alpha × (1 − fade) at the horizon: alpha 0.25 with fade
// 0.6 gives 0.1 there.
Alphas TintAlphas(float alpha, float fade) {
  const float atHorizon = alpha * (1.0f - fade);
  return Alphas{{alpha, atHorizon, alpha, atHorizon}};
}

// The haze starts at the tint's horizon alpha and reaches 0 at its far edge, so the two quads meet
// without a step.
Alphas HazeAlphas(float alpha, float fade) {
  const float atHorizon = alpha * (1.0f - fade);
  return Alphas{{0.0f, atHorizon, 0.0f, atHorizon}};
}

D3DCOLOR TintColour(unsigned long stored) { return MediaColor::ColorToARGB(stored, 0); }

// Turns the bump offsets by 4.5 radians per unit of the ripple clock and scales them by 0.04, so
// one full turn takes about 1.4 units of that clock.
void BumpMatrix(double t, float (&m)[4]) {
  // The angle is reduced to one turn in double: the ripple clock grows for days, and a
  // float angle of that size would turn in coarse jumps.
  const float a = float(std::fmod(t * 0.5 * 9.0, 2.0 * 3.14159265358979323846));
  const float c = std::cos(a), s = std::sin(a);
  m[0] = 0.04f * c;
  m[1] = -0.04f * s;
  m[2] = 0.04f * s;
  m[3] = 0.04f * c;
}

// Blends red, green and blue toward mid-grey 128 and keeps alpha, with a weight that falls row by
// row. Grey 1 over four rows gives weights 0.875, 0.625, 0.375 and 0.125, so a channel of 200 in
// row 0 becomes 137. An empty size or a short buffer leaves the pixels as they are.
void OverlayGrey(std::vector<D3DCOLOR>& pixels, unsigned w, unsigned h, float grey) {
  if (w == 0 || h == 0 || pixels.size() < size_t(w) * h) return;
  for (unsigned y = 0; y < h; ++y) {
    const float a = std::clamp(grey * (1.0f - (float(y) + 0.5f) / float(h)), 0.0f, 1.0f);
    for (unsigned x = 0; x < w; ++x) {
      D3DCOLOR& p = pixels[size_t(y) * w + x];
      D3DCOLOR out = p & 0xFF000000u;
      for (int shift = 0; shift <= 16; shift += 8) {
        const float c = float((p >> shift) & 0xFFu);
        const float blended = c * (1.0f - a) + 128.0f * a;
        out |= D3DCOLOR(std::lround(blended) & 0xFF) << shift;
      }
      p = out;
    }
  }
}

// Treats red as height and takes central differences that wrap at the edges. Each gradient, scaled
// by amplitude, is normalised with a z of 1 and stored negated as two signed bytes per pixel,
// within ±127. With amplitude 25, red 100 to the left and 110 to the right, dx = 0.490 and the
// first byte is −56. An empty size or a short buffer gives an empty result.
std::vector<signed char> DuDvMap(const std::vector<D3DCOLOR>& pixels, unsigned w, unsigned h, float amplitude) {
  std::vector<signed char> out;
  if (w == 0 || h == 0 || pixels.size() < size_t(w) * h) return out;
  out.resize(size_t(w) * h * 2);
  // In double: a stored amplitude may be as large as 2^32, and its square must not overflow.
  auto height = [&](unsigned x, unsigned y) { return double((pixels[size_t(y) * w + x] >> 16) & 0xFFu) / 255.0; };
  for (unsigned y = 0; y < h; ++y) {
    const unsigned up = (y + h - 1) % h, down = (y + 1) % h;
    for (unsigned x = 0; x < w; ++x) {
      const unsigned left = (x + w - 1) % w, right = (x + 1) % w;
      const double dx = (height(right, y) - height(left, y)) * 0.5 * amplitude;
      const double dy = (height(x, down) - height(x, up)) * 0.5 * amplitude;
      const double length = std::sqrt(dx * dx + dy * dy + 1.0);
      const size_t i = (size_t(y) * w + x) * 2;
      out[i] = static_cast<signed char>(std::lround(-dx / length * 127.0));
      out[i + 1] = static_cast<signed char>(std::lround(-dy / length * 127.0));
    }
  }
  return out;
}

}  // namespace LakeLayout

// ---------------------------------------------------------------------------------------
// The layer

FakeLake2D::FakeLake2D()
    : m_RippleSpeed(50, 0.02f),
      m_BumpTiling(100, 0.01f, 0.0f),
      m_LakeHeight(25, -0.005f, 0.5f),
      m_GenerationGrey(100, 0.01f, 0.0f),
      m_TintAlpha(31, 0.008f, 0.0f),
      m_TintFade(58, 0.01f, 0.0f),
      m_BumpAmplitude(25u),
      m_HazeHeight(7u),
      m_CopySize(1),
      m_TintColour(0x408000ul) {
  // Each new layer gets a freshly made key for its bump texture; if CoCreateGuid fails the key
  // keeps its default. ReadFields may replace it.
  GUID g{};
  if (SUCCEEDED(CoCreateGuid(&g))) m_BumpKey.guid = g;
  m_LakeMesh.primitiveType = D3DPT_TRIANGLELIST;
}

FakeLake2D::~FakeLake2D() = default;

float FakeLake2D::LakeFraction() const {
  // The lake's height as a fraction of the picture, from the stored value and the parameter's own
  // factor and offset.
  return LakeLayout::Fraction(m_LakeHeight.Get(), m_LakeHeight.Factor(), m_LakeHeight.Offset());
}

// ---------------------------------------------------------------------------------------
// Record

bool FakeLake2D::ReadFields(DS_IOF_Virtual& archive, unsigned version) {
  // Version 1 records carry only the key, name, flag and part, so the parameters keep their
  // defaults. This order must match Write.
  if (version > 1) {
    ReadStoredInt(archive, m_BumpTiling, true);
    ReadStoredInt(archive, m_RippleSpeed, true);
    ReadStoredInt(archive, m_LakeHeight, true);
    ReadStoredInt(archive, m_GenerationGrey, true);
    ReadStoredInt(archive, m_TintAlpha, true);
    ReadStoredInt(archive, m_TintFade, true);
    ReadStoredInt(archive, m_BumpAmplitude);
    ReadStoredInt(archive, m_HazeHeight);
    ReadStoredLong(archive, m_CopySize);
    ReadStoredUInt(archive, m_TintColour);
  }
  std::wstring text;
  archive.ReadString(text);
  // After an earlier failure the key is left as it was.
  if (!archive.Failed()) {
    GUID g{};
    // A key that does not parse names no texture: the record is damaged.
    if (SUCCEEDED(CLSIDFromString(text.c_str(), &g))) m_BumpKey.guid = g;
    else archive.MarkFailed();
  }
  // The name and flag are read whether or not the key parsed. The result is the archive's failed
  // state after the base part, not ReadPart's return value.
  std::wstring name;
  archive.ReadString(name);
  m_BumpKey.name = name;
  archive.ReadByte(m_BumpKeyFlag);
  ReadPart(archive);
  return !archive.Failed();
}

void FakeLake2D::Write(DS_IOF_Virtual& archive) {
  // The texture travels with the document under its key; without one the table keeps what
  // it has.
  if (g_DocResManager && m_BumpTexture) (*g_DocResManager)[m_BumpKey].Assign(m_BumpTexture);
  // The field order matches what ReadFields reads for versions above 1.
  WriteRecordHead(archive, L"FakeLake2D", kVersion);
  WriteStoredInt(archive, m_BumpTiling.Get());
  WriteStoredInt(archive, m_RippleSpeed.Get());
  WriteStoredInt(archive, m_LakeHeight.Get());
  WriteStoredInt(archive, m_GenerationGrey.Get());
  WriteStoredInt(archive, m_TintAlpha.Get());
  WriteStoredInt(archive, m_TintFade.Get());
  WriteStoredInt(archive, m_BumpAmplitude.Get());
  WriteStoredInt(archive, m_HazeHeight.Get());
  archive.WriteLong(long(m_CopySize.Get()));
  archive.WriteUInt(unsigned(m_TintColour.Get()));
  WriteGuid(archive, m_BumpKey.guid);
  archive.WriteString(m_BumpKey.name);
  archive.WriteByte(m_BumpKeyFlag);
  WritePart(archive);
}

// ---------------------------------------------------------------------------------------
// Device objects and layout

void FakeLake2D::LayOut(const QuadVertices& quad, float height) {
  // Lays the lake out on a given quad: the fold, the six vertices, then the tint and haze quads.
  // The vertex buffer is updated only when it exists and locks; the quads are rebuilt either way.
  const float x = LakeFraction();
  const QuadVertices folded = LakeLayout::MirrorFold(quad, x);
  DS_LakeVertex vertices[6];
  LakeLayout::MeshVertices(folded, m_BumpTiling.Derived(), vertices);
  if (m_LakeMesh.vertexBuffer) {
    if (void* p = LockVertexBuffer(m_LakeMesh.vertexBuffer)) {
      std::memcpy(p, vertices, sizeof vertices);
      m_LakeMesh.vertexBuffer->Unlock();
    }
  }
  const D3DCOLOR colour = LakeLayout::TintColour(m_TintColour.Get());
  // The haze is measured against height, the height of the picture or back buffer the quad was
  // made from.
  const float h = LakeLayout::HazeHeight(folded, height, m_HazeHeight.Get(), x);
  const LakeLayout::Alphas tint = LakeLayout::TintAlphas(m_TintAlpha.Derived(), m_TintFade.Derived());
  const LakeLayout::Alphas haze = LakeLayout::HazeAlphas(m_TintAlpha.Derived(), m_TintFade.Derived());
  m_TintQuad.BuildColorQuadXYZ(colour, folded);
  m_HazeQuad.BuildColorQuadXYZ(colour, LakeLayout::HazeQuad(folded, h));
  // The quad's alpha setter takes the bottom edge, then the top edge, left to right.
  m_TintQuad.SetColorQuadXYZAlphas(tint.v[0], tint.v[2], tint.v[1], tint.v[3]);
  m_HazeQuad.SetColorQuadXYZAlphas(haze.v[0], haze.v[2], haze.v[1], haze.v[3]);
}

void FakeLake2D::CreateDeviceObjects() {
  DS_2D_Light::CreateDeviceObjects();
  // The mesh is emptied first, so that after a failure it holds no buffer and zero counts, and
  // DrawPicture then draws no lake.
  m_LakeMesh.vertexBuffer.Reset();
  m_LakeMesh.vertexCount = 0;
  m_LakeMesh.primitiveCount = 0;
  if (g_Device && SUCCEEDED(g_Device->CreateVertexBuffer(6 * sizeof(DS_LakeVertex), D3DUSAGE_WRITEONLY,
                                                         DS_LakeVertex::FVF, D3DPOOL_MANAGED,
                                                         m_LakeMesh.vertexBuffer.ReleaseAndGetAddressOf(),
                                                         nullptr))) {
    m_LakeMesh.vertexCount = 6;
    m_LakeMesh.primitiveCount = 2;
  } else {
    // A failed call may still have written to the slot; what it wrote is not ours.
    m_LakeMesh.vertexBuffer.Detach();
  }
  // OnImageChanged, a few lines below, replaces this back-buffer layout with one on the picture's
  // quad, and that layout is the one that stays.
  const D3DSURFACE_DESC back = GetBackBufferDesc();
  LayOut(MakeBackBufferQuad(), float(back.Height));
  // No texture is generated on the first creation, so a document's stored texture is used as
  // loaded. Later creations rebuild it from the current picture into the table before the lookup
  // below picks it up.
  if (!m_FirstCreation) GenerateBumpTexture();
  OnImageChanged();
  // The layer's reference is dropped and taken again from the table, so it follows whatever the
  // table now holds for the key; with no entry it stays null.
  m_BumpTexture.Reset();
  if (g_DocResManager) {
    auto& table = g_DocResManager->Tables().guidTextures;
    // Looked up, not made: a key the document lacks adds no empty slot to the table.
    auto found = table.find(m_BumpKey);
    if (found != table.end()) m_BumpTexture.Assign(found->second);
  }
  m_FirstCreation = false;
}

void FakeLake2D::OnImageChanged() {
  DS_2D_Light::OnImageChanged();
  // The square copy, at m_CopySize, is the texture stage 1 shows, and the fold is laid out on the
  // picture's own size.
  StoreSquareTextureCopy(m_CopySize.Get(), m_PictureCopy, m_Picture.texture);
  LayOut(LakeLayout::FullQuad(float(m_Picture.width), float(m_Picture.height)), float(m_Picture.height));
}

namespace {

// The signed du/dv format the device can sample, or D3DFMT_UNKNOWN.
D3DFORMAT BumpFormat() {
  ComRef<IDirect3D9> d3d;
  if (!g_Device || FAILED(g_Device->GetDirect3D(d3d.ReleaseAndGetAddressOf())) || !d3d) return D3DFMT_UNKNOWN;
  D3DDEVICE_CREATION_PARAMETERS creation{};
  D3DDISPLAYMODE mode{};
  if (FAILED(g_Device->GetCreationParameters(&creation)) || FAILED(g_Device->GetDisplayMode(0, &mode)))
    return D3DFMT_UNKNOWN;
  // V8U8 is tried first, then Q8W8V8U8, each checked as a texture format on the device's adapter
  // and type against the current display mode's format.
  for (D3DFORMAT format : {D3DFMT_V8U8, D3DFMT_Q8W8V8U8}) {
    if (SUCCEEDED(d3d->CheckDeviceFormat(creation.AdapterOrdinal, creation.DeviceType, mode.Format, 0,
                                         D3DRTYPE_TEXTURE, format)))
      return format;
  }
  return D3DFMT_UNKNOWN;
}

// Level 0 of a texture as 0xAARRGGBB pixels; false when it cannot be read.
bool ReadPixels(IDirect3DTexture9* texture, unsigned w, unsigned h, std::vector<D3DCOLOR>& out) {
  D3DLOCKED_RECT lr{};
  if (FAILED(texture->LockRect(0, &lr, nullptr, D3DLOCK_READONLY))) return false;
  out.resize(size_t(w) * h);
  for (unsigned y = 0; y < h; ++y)
    std::memcpy(&out[size_t(y) * w], static_cast<const BYTE*>(lr.pBits) + size_t(y) * lr.Pitch, w * sizeof(D3DCOLOR));
  texture->UnlockRect(0);
  return true;
}

// A managed one-level texture of the format holding the du/dv pairs; null on failure.
IDirect3DTexture9* MakeDuDvTexture(const std::vector<signed char>& dudv, unsigned w, unsigned h, D3DFORMAT format) {
  IDirect3DTexture9* texture = nullptr;
  if (FAILED(g_Device->CreateTexture(w, h, 1, 0, format, D3DPOOL_MANAGED, &texture, nullptr)) || !texture)
    return nullptr;
  D3DLOCKED_RECT lr{};
  if (FAILED(texture->LockRect(0, &lr, nullptr, 0))) {
    texture->Release();
    return nullptr;
  }
  // V8U8 holds du and dv in two bytes, while Q8W8V8U8 needs four, with the extra two set below.
  // dudv is read as two entries per pixel, so it must hold w × h × 2.
  const unsigned bytes = format == D3DFMT_V8U8 ? 2 : 4;
  for (unsigned y = 0; y < h; ++y) {
    BYTE* row = static_cast<BYTE*>(lr.pBits) + size_t(y) * lr.Pitch;
    for (unsigned x = 0; x < w; ++x) {
      const size_t i = (size_t(y) * w + x) * 2;
      BYTE* p = row + size_t(x) * bytes;
      p[0] = BYTE(dudv[i]);
      p[1] = BYTE(dudv[i + 1]);
      if (bytes == 4) {
        p[2] = 127;  // the normal's z stands up; only du and dv are read
        p[3] = 0;
      }
    }
  }
  texture->UnlockRect(0);
  return texture;
}

// The bump stages: stage 0 reads du/dv from the bump texture and turns them by the
// matrix; stage 1 shows the picture copy at the perturbed coordinates.
void SetBumpStates(IDirect3DTexture9* bump, IDirect3DTexture9* picture, const float (&matrix)[4]) {
  IDirect3DDevice9* d = g_Device;
  d->SetTexture(0, bump);
  d->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
  d->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
  static const D3DTEXTURESTAGESTATETYPE kMatrix[4] = {D3DTSS_BUMPENVMAT00, D3DTSS_BUMPENVMAT01,
                                                      D3DTSS_BUMPENVMAT10, D3DTSS_BUMPENVMAT11};
  for (int i = 0; i < 4; ++i) {
    DWORD bits = 0;
    // The device takes each matrix float as its raw bits in a DWORD, hence the copy instead of a
    // numeric conversion.
    std::memcpy(&bits, &matrix[i], sizeof bits);
    d->SetTextureStageState(0, kMatrix[i], bits);
  }
  // BUMPENVMAP produces no colour; it offsets the next stage's texture coordinates, so stage 1
  // must follow it.
  d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_BUMPENVMAP);
  d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_CURRENT);
  d->SetTexture(1, picture);
  d->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
}

}  // namespace

void FakeLake2D::GenerateBumpTexture() {
  // The built-in height image of the original design is not part of this program: the
  // slide's picture stands in. Without one there is nothing to read.
  IDirect3DTexture9* source = m_Picture.texture;
  if (!g_Device || !g_DocResManager || !source) return;
  const D3DFORMAT format = BumpFormat();
  if (format == D3DFMT_UNKNOWN) return;  // the document's texture stays in use
  D3DSURFACE_DESC desc{};
  if (FAILED(source->GetLevelDesc(0, &desc)) || desc.Width == 0 || desc.Height == 0) return;
  // Sides are capped at kMaxGeneratedSide, and the copy below is made at w × h in A8R8G8B8 so
  // ReadPixels can take four bytes a pixel.
  const unsigned w = std::min<unsigned>(desc.Width, kMaxGeneratedSide);
  const unsigned h = std::min<unsigned>(desc.Height, kMaxGeneratedSide);
  ComRef<IDirect3DTexture9> copy;
  IDirect3DTexture9* raw = nullptr;
  CreateTextureCopy(w, h, source, &raw, D3DFMT_A8R8G8B8);
  copy.Attach(raw);
  std::vector<D3DCOLOR> pixels;
  if (!copy || !ReadPixels(copy, w, h, pixels)) return;
  // The copy is released as soon as its pixels are out.
  copy.Reset();
  LakeLayout::OverlayGrey(pixels, w, h, m_GenerationGrey.Derived());
  // The stored amplitude is passed as is, so a stored 25 scales the gradients by 25.
  const std::vector<signed char> dudv = LakeLayout::DuDvMap(pixels, w, h, float(m_BumpAmplitude.Get()));
  if (IDirect3DTexture9* result = MakeDuDvTexture(dudv, w, h, format)) {
    // The table takes over the only reference; the layer takes its own when it looks the
    // key up.
    (*g_DocResManager)[m_BumpKey].Attach(result);
  }
}

// Leaves the device with depth off, no culling, an identity world, lighting off, linear mirror
// sampling on sampler 1, stage 0 modulating texture by diffuse, and stage 1 disabled.
// SetBumpStates runs in between; its textures stay bound and its clamping stays on sampler 0 until
// DrawPicture sets mirror. The stage settings after it override its colour operations.
void FakeLake2D::OnDeviceReset() {
  if (!g_Device) return;
  IDirect3DDevice9* d = g_Device;
  d->SetRenderState(D3DRS_ZENABLE, FALSE);
  d->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
  d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  D3DXMATRIX identity;
  D3DXMatrixIdentity(&identity);
  d->SetTransform(D3DTS_WORLD, &identity);
  d->SetRenderState(D3DRS_LIGHTING, FALSE);
  d->SetRenderState(D3DRS_AMBIENT, 0xFFFFFFFF);
  d->SetRenderState(D3DRS_DITHERENABLE, TRUE);
  d->SetRenderState(D3DRS_SPECULARENABLE, FALSE);
  d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  for (DWORD s = 0; s < 2; ++s) {
    d->SetSamplerState(s, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    d->SetSamplerState(s, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    d->SetSamplerState(s, D3DSAMP_ADDRESSU, D3DTADDRESS_MIRROR);
    d->SetSamplerState(s, D3DSAMP_ADDRESSV, D3DTADDRESS_MIRROR);
  }
  d->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 1);
  d->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
  d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_CURRENT);
  d->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  SetBumpStates(m_BumpTexture, m_PictureCopy, m_BumpMatrix);
  d->SetRenderState(D3DRS_AMBIENT, 0xFFFFFFFF);
  d->SetRenderState(D3DRS_DITHERENABLE, TRUE);
  d->SetRenderState(D3DRS_SPECULARENABLE, FALSE);
  d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  d->SetTextureStageState(1, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
  d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
  // This reset replaces the base's, whose restore of the document store (the glow and
  // mask target pairs of the slide's objects) would otherwise be skipped.
  RestoreStoreObjects();
  const D3DSURFACE_DESC desc = GetBackBufferDesc();
  // The off-screen targets are rebuilt at the back buffer's size.
  m_RenderTargets.Create(desc.Width, desc.Height);
}

// ---------------------------------------------------------------------------------------
// Frame

void FakeLake2D::UpdateFrame(double time) {
  m_Camera.Update(time);
  // The ripple clock runs at its own speed, and the matrix comes from that clock's time, not the
  // slide time.
  m_RippleSpeed.Advance(time);
  LakeLayout::BumpMatrix(m_RippleSpeed.Time(), m_BumpMatrix);
}

bool FakeLake2D::CollectBounds(DS_BoundsList& bounds) {
  // The bounds are the picture's size, not the layer's.
  bounds.push_back(DS_BoundsRect{0.0f, 0.0f, float(m_Picture.width), float(m_Picture.height)});
  return true;
}

void FakeLake2D::DrawTexturedQuad(DS_TexturedQuadObj& object, float value, int ignored) {
  if (!g_Device) return;
  // Textured quads sample with wrap. Afterwards sampler 0 is left clamping rather than set back to
  // its earlier state.
  g_Device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
  g_Device->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_WRAP);
  DS_2D_Light::DrawTexturedQuad(object, value, ignored);
  g_Device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
  g_Device->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
}

void FakeLake2D::DrawPicture(bool perMonitor) {
  if (!g_Device) return;
  IDirect3DDevice9* d = g_Device;
  // Only depth is cleared; the picture covers the colour.
  d->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
  // The picture is sampled as the plain layer samples it: the bump stage leaves sampler 0
  // clamping, which rounds some texels of the picture one step apart.
  d->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_MIRROR);
  d->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_MIRROR);
  DS_2D_Light::DrawPicture(perMonitor);
  // Without a vertex buffer only the picture is drawn: no lake, tint or haze.
  if (!m_LakeMesh.vertexBuffer) return;
  SetStageTransforms(&m_LakeMesh);

  // The surface: stage 0 perturbs stage 1's picture coordinates by the bump texture.
  d->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  SetBumpStates(m_BumpTexture, m_PictureCopy, m_BumpMatrix);
  d->SetVertexShader(nullptr);
  d->SetFVF(DS_LakeVertex::FVF);
  // Stage 1 reads the second coordinate set, the folded picture u and v, while stage 0 keeps the
  // bump set from OnDeviceReset.
  d->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 1);
  d->SetStreamSource(0, m_LakeMesh.vertexBuffer, 0, sizeof(DS_LakeVertex));
  d->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2);
  // Undoes the bump setup before the colour quads are drawn.
  d->SetTexture(1, nullptr);
  d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);

  // The tint over the lake and the haze above its horizon, under the same transforms.
  DrawColorQuadXYZ(&m_TintQuad);
  DrawColorQuadXYZ(&m_HazeQuad);
}
