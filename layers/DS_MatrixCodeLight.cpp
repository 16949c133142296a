/*
 * Drives the glyph rain layer: it reads and writes its stored fields, loads the glyph strip
 * texture and derives the glyph count from it, builds the rain grid with one quad per cell, and
 * steps and redraws that grid on each drawn frame. LoadGlyphs has to run before RebuildGrid,
 * because the grid takes its glyph count from m_GlyphCount, and RebuildGrid resets the iterator
 * and sizes the chunks to the new cell count. In background mode 1, BuildLuminanceMap samples a
 * 256 x 256 copy of the picture, and GlyphVertexColour reads it to dim each glyph. DrawPicture
 * resets the iterator, advances and spawns trails, fills the quads and then draws them
 * alpha-blended.
 */
#include "layers/DS_MatrixCodeLight.h"

#include "core/archive/ReaderRegistry.h"
#include "core/document/DocResManager.h"
#include "core/params/StoredParams.h"
#include "core/render/Device.h"
#include "core/render/StageView.h"
#include "core/render/TextureSet.h"
#include "layers/RecordHead.h"

#include <algorithm>

// Resize caps its count at kMaxQuads, so this check keeps that cap from ever cutting below the
// grid's largest cell count.
static_assert(DS_QuadChunkList::kMaxQuads >= DS_GlyphRainGrid::kMaxCells, "every cell of the grid needs its quad");

DS_REGISTER_LIGHT_READER(DS_MatrixCodeLight);

namespace {

constexpr wchar_t kGlyphModule[] = L"velmora.dll";
constexpr int kGlyphResourceId = 40;

}  // namespace

DS_MatrixCodeLight::DS_MatrixCodeLight() : m_GlyphLink(DS_FileLink3(kGlyphResourceId, kGlyphModule)) {}

DS_MatrixCodeLight::~DS_MatrixCodeLight() { m_Chunks.Release(); }

// ---------------------------------------------------------------------------------------
// Record

bool DS_MatrixCodeLight::ReadFields(DS_IOF_Virtual& archive, unsigned version) {
  // The read order must match the write order in Write. The glyph link is stored only from version
  // 2 on, so older records keep the link set in the constructor.
  ReadStoredInt(archive, m_CellSize);
  ReadStoredInt(archive, m_Speed);
  ReadStoredInt(archive, m_MutatingCells);
  ReadStoredLong(archive, m_Twinkle);
  ReadStoredLong(archive, m_BackgroundMode);
  ReadStoredLong(archive, m_TrailStyle);
  ReadStoredUInt(archive, m_GlyphColour);
  ReadStoredUInt(archive, m_HeadColour);
  ReadStoredInt(archive, m_Opacity, true);
  if (version > 1) ReadFileLink(archive, m_GlyphLink);
  return ReadPart(archive);
}

void DS_MatrixCodeLight::Write(DS_IOF_Virtual& archive) {
  WriteRecordHead(archive, L"DS_MatrixCodeLight", kVersion);
  WriteStoredInt(archive, m_CellSize.Get());
  WriteStoredInt(archive, m_Speed.Get());
  WriteStoredInt(archive, m_MutatingCells.Get());
  // Twinkle, background mode and trail style are written as longs, and the colours as unsigned,
  // the types ReadFields reads them back with.
  archive.WriteLong(long(m_Twinkle.Get()));
  archive.WriteLong(long(m_BackgroundMode.Get()));
  archive.WriteLong(long(m_TrailStyle.Get()));
  archive.WriteUInt(unsigned(m_GlyphColour.Get()));
  archive.WriteUInt(unsigned(m_HeadColour.Get()));
  WriteStoredInt(archive, m_Opacity.Get());
  if (g_DocResManager) g_DocResManager->PrepareLinkForSave(m_GlyphLink);
  WriteFileLink(archive, m_GlyphLink);
  WritePart(archive);
}

// ---------------------------------------------------------------------------------------
// Device objects, grid and luminance

void DS_MatrixCodeLight::LoadGlyphs() {
  DS_TextureRecord first;
  if (g_DocResManager) first = m_GlyphLink.GetTextureSet(*g_DocResManager).GetFirstTexture();
  // Without a glyph image (or one of no width, whose glyph count would divide by zero)
  // the rain still runs with one glyph, and nothing is drawn for it.
  if (!first.texture || first.width == 0) {
    m_Glyphs.Reset();
    m_GlyphCount = 1;
  } else {
    m_Glyphs = first;
    // The glyph field has 8 bits: a taller strip gives no more than 255 glyphs.
    const UINT n = first.height / first.width + 2;
    m_GlyphCount = int(std::min<UINT>(n, DS_GlyphRainGrid::kMaxGlyphs));
  }
  // Runs on both branches, so a missing image leaves the chunks with a null texture, and Draw then
  // skips every chunk.
  m_Chunks.SetTexture(m_Glyphs.texture);
}

DS_GlyphGridParams DS_MatrixCodeLight::GridParameters() const {
  DS_GlyphGridParams p;
  const unsigned cell = m_CellSize.Get();
  // Values above INT_MAX are capped so that the int conversion cannot turn negative.
  p.cellSize = cell == 0 ? 1 : int(std::min<unsigned>(cell, 0x7FFFFFFFu));
  // Example: a stored 0 gives speed 1, and a stored 250 gives 100.
  p.speed = int(std::clamp<unsigned>(m_Speed.Get(), 1u, 100u));
  p.mutatingCells = int(std::min<unsigned>(m_MutatingCells.Get(), 0x7FFFFFFFu));
  p.twinkle = m_Twinkle.Get();
  p.trailStyle = m_TrailStyle.Get();
  p.glyphCount = m_GlyphCount;
  return p;
}

void DS_MatrixCodeLight::RebuildGrid() {
  m_GridParams = GridParameters();
  m_Grid.Create(m_GridParams, g_ScreenLayout.pictureWidth, g_ScreenLayout.pictureHeight);
  // The old iterator's column and row may lie outside the new grid, so it starts over.
  m_Iterator = DS_GlyphIterator{};
  m_Chunks.Resize(m_Grid.CellCount());
  // Resize hands on the old first chunk's texture, so the current glyph texture is assigned to
  // every new chunk here.
  m_Chunks.SetTexture(m_Glyphs.texture);
}

float DS_MatrixCodeLight::Luminance(D3DCOLOR texel) {
  const float r = float((texel >> 16) & 0xFF) / 255.0f;
  const float g = float((texel >> 8) & 0xFF) / 255.0f;
  const float b = float(texel & 0xFF) / 255.0f;
  // Rec. 601 weights: pure white gives 1.0, and pure green (0xFF00FF00) gives 0.587.
  return 0.299f * r + 0.587f * g + 0.114f * b;
}

void DS_MatrixCodeLight::BuildLuminanceMap() {
  // The map is emptied and its memory freed first, so every early return leaves it empty.
  // GlyphVertexColour then uses a luminance of 1.
  m_Luminance.clear();
  m_Luminance.shrink_to_fit();
  if (m_BackgroundMode.Get() != 1 || !m_Picture.texture || !g_Device) return;
  IDirect3DTexture9* copy = nullptr;
  // The copy is asked for in A8R8G8B8 so that each texel can be read as one D3DCOLOR.
  CreateTextureCopy(kLuminanceSize, kLuminanceSize, m_Picture.texture, &copy, D3DFMT_A8R8G8B8);
  if (!copy) return;
  D3DLOCKED_RECT lr{};
  if (SUCCEEDED(copy->LockRect(0, &lr, nullptr, D3DLOCK_READONLY)) && lr.pBits) {
    m_Luminance.resize(size_t(kLuminanceSize) * kLuminanceSize);
    for (unsigned y = 0; y < kLuminanceSize; ++y) {
      // Rows are stepped by Pitch, which can be larger than the width times 4 bytes.
      const auto* row = reinterpret_cast<const D3DCOLOR*>(static_cast<const BYTE*>(lr.pBits) + size_t(y) * lr.Pitch);
      for (unsigned x = 0; x < kLuminanceSize; ++x) m_Luminance[size_t(y) * kLuminanceSize + x] = Luminance(row[x]);
    }
    copy->UnlockRect(0);
  }
  // The copy is released whether or not the lock succeeded, and it is unlocked only after a
  // successful lock.
  copy->Release();
}

void DS_MatrixCodeLight::CreateDeviceObjects() {
  DS_2D_Light::CreateDeviceObjects();
  Resize(1, 1);
  // Glyphs are loaded before the grid is rebuilt, so the grid gets the new glyph count.
  LoadGlyphs();
  RebuildGrid();
  BuildLuminanceMap();
}

void DS_MatrixCodeLight::OnDeviceReset() {
  DS_2D_Light::OnDeviceReset();
  if (!g_Device) return;
  // A device reset returns texture stage states to their defaults, so the modulate operations are
  // set again.
  g_Device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  g_Device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
}

void DS_MatrixCodeLight::SetViewMode(int mode) {
  DS_2D_Light::SetViewMode(mode);
  RebuildGrid();
}

void DS_MatrixCodeLight::OnImageChanged() {
  // The luminance map is rebuilt from the newly loaded picture, and the grid is rebuilt for the
  // current picture size.
  LoadPicture();
  Resize(m_RenderWidth, m_RenderHeight);
  BuildLuminanceMap();
  RebuildGrid();
}

bool DS_MatrixCodeLight::CollectBounds(DS_BoundsList& bounds) {
  bounds.push_back(DS_BoundsRect{0.0f, 0.0f, float(m_Picture.width), float(m_Picture.height)});
  return true;
}

void DS_MatrixCodeLight::DrawScreenQuad(DS_ScreenQuad* quad) {
  DS_2D_Light::DrawScreenQuad(quad);
  // The base class's screen quad may change the alpha operation, so it is set back to modulate for
  // the glyphs.
  if (g_Device) g_Device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
}

// ---------------------------------------------------------------------------------------
// Frame

void DS_MatrixCodeLight::UpdateFrame(double time) { m_FrameTime = time; }

// Example: a stored 30 gives 0.7, and a stored 150 gives -0.5, which is held at 0.
float DS_MatrixCodeLight::GlyphOpacity() const { return std::clamp(m_Opacity.Derived(), 0.0f, 1.0f); }

D3DCOLOR DS_MatrixCodeLight::GlyphVertexColour(const DS_GlyphQuad& quad, bool found) const {
  const float opacity = GlyphOpacity();
  // Fading glyphs get half the opacity: at opacity 0.8 a fading glyph gets alpha 0.4.
  float alpha = quad.brightness == 0 ? opacity * 0.5f : opacity;
  // In mode 1, every glyph except a head replaces the halving with opacity times the luminance
  // beneath it.
  if (m_BackgroundMode.Get() == 1 && quad.brightness != 2) {
    // Without the map (the picture could not be copied) the glyphs keep their opacity.
    float lum = 1.0f;
    const unsigned rows = m_Grid.Rows(), columns = m_Grid.Columns();
    if (m_Luminance.size() == size_t(kLuminanceSize) * kLuminanceSize && rows && columns) {
      // The row is scaled onto the map's 256 rows: in a grid of 68 rows, row 34 maps to 34 * 256 /
      // 68 = 128. The 64-bit product cannot overflow.
      const unsigned y = std::min(unsigned(quad.row * 256ull / rows), kLuminanceSize - 1);
      const unsigned x = std::min(unsigned(quad.column * 256ull / columns), kLuminanceSize - 1);
      lum = m_Luminance[size_t(y) * kLuminanceSize + x];
    }
    alpha = opacity * lum;
  }
  const unsigned long colour = quad.brightness == 2 ? m_HeadColour.Get() : m_GlyphColour.Get();
  // A quad with no glyph gets alpha 0, so the slots past the last glyph stay invisible. Alpha 0.5
  // becomes 127.
  const unsigned char a = found ? static_cast<unsigned char>(std::clamp(alpha, 0.0f, 1.0f) * 255.0f) : 0;
  return MediaColor::ColorToARGB(colour, a);
}

void DS_MatrixCodeLight::FillQuads() {
  // The half axes are half a cell: a 16-pixel cell gives h = 8, and the quad spans 16 pixels.
  const float h = float(m_Grid.CellSize()) / 2.0f;
  const D3DXVECTOR3 a(h, 0.0f, 0.0f), b(0.0f, h, 0.0f);
  const UINT quads = m_Chunks.QuadCount();
  DS_GlyphQuad quad;
  m_Chunks.Lock();
  for (UINT i = 0; i < quads; ++i) {
    // The iterator carries on across slots. Once it returns false, the quad keeps its last values
    // and only the zero alpha hides it.
    const bool found = m_Grid.NextGlyph(m_Iterator, quad);
    m_Chunks.SetQuad(i, D3DXVECTOR3(quad.x, quad.y, quad.z), a, b);
    m_Chunks.SetQuadColor(i, GlyphVertexColour(quad, found));
    m_Chunks.SetQuadUV(i, quad.uLeft, quad.uRight, quad.vTop, quad.vBottom);
  }
  m_Chunks.Unlock();
}

void DS_MatrixCodeLight::DrawPicture(bool perMonitor) {
  m_Camera.Update(m_FrameTime);

  // Each frame starts a new pass, and lastCount keeps the number of glyphs the previous frame
  // found.
  m_Iterator.column = 0;
  m_Iterator.row = 0;
  m_Iterator.lastCount = m_Iterator.count;
  m_Iterator.count = 0;
  // The flag is true when the previous frame's glyphs filled every quad.
  m_Grid.AdvanceColumns(m_Iterator.lastCount >= m_Chunks.QuadCount());
  m_Grid.SpawnTrails();
  FillQuads();

  // Without a device the simulation still steps, and only the drawing is skipped.
  if (!g_Device) return;
  IDirect3DDevice9* d = g_Device;
  const int mode = m_BackgroundMode.Get();
  // Mode 0 draws the picture under the glyphs, mode 1 clears to transparent black, and any other
  // mode draws neither.
  if (mode == 0) {
    DS_2D_Light::DrawPicture(perMonitor);
  } else if (mode == 1) {
    d->Clear(0, nullptr, D3DCLEAR_TARGET, 0x00000000, 1.0f, 0);
  }

  if (g_StageView) g_StageView->SetZoomOffset(1.0f);
  SetStageTransforms(&m_PictureQuad);
  // Colour and alpha are both the texel times the vertex colour, so the alpha from
  // GlyphVertexColour scales each glyph texel's alpha before source-alpha blending.
  d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  d->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
  d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  m_Chunks.Draw();
  // Blending is switched off again for whatever draws after the layer.
  d->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
}
