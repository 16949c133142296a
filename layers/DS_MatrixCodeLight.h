#pragma once
// The matrix code layer: a rain of glyphs over the slide's picture. The picture is divided
// into square cells; trails of glyphs fall down the columns, some cells keep changing
// their glyph, trail heads are drawn in a second colour and trail ends fade. In background
// mode 1 the picture is hidden and each glyph takes the brightness of the picture beneath
// it. The simulation (DS_GlyphRainGrid) steps once per drawn frame; the glyphs are drawn
// as one textured quad per cell from a DS_QuadChunkList.
#include "core/params/CompositeParams.h"
#include "core/params/ScaledParams.h"
#include "layers/DS_2D_Light.h"
#include "layers/DS_GlyphRainGrid.h"
#include "layers/DS_QuadChunkList.h"

#include <vector>

class DS_MatrixCodeLight : public DS_2D_Light {
public:
  DS_MatrixCodeLight();
  ~DS_MatrixCodeLight() override;

  bool ReadFields(DS_IOF_Virtual& archive, unsigned version);
  void Write(DS_IOF_Virtual& archive) override;

  void CreateDeviceObjects() override;
  void OnDeviceReset() override;
  void DrawPicture(bool perMonitor) override;
  void UpdateFrame(double time) override;
  void SetViewMode(int mode) override;
  void DrawScreenQuad(DS_ScreenQuad* quad) override;
  bool CollectBounds(DS_BoundsList& bounds) override;
  void OnImageChanged() override;

  // Brightness of an 0xAARRGGBB texel, 0..1.
  static float Luminance(D3DCOLOR texel);
  // The opacity the glyphs are drawn with: 1 - stored / 100, kept within 0..1 (a stored
  // value above 100 would give a negative alpha that wraps to a bright one).
  float GlyphOpacity() const;
  // The vertex colour of one reported glyph: alpha from the opacity, the brightness class
  // and (background mode 1) the luminance beneath; head colour for bright glyphs.
  D3DCOLOR GlyphVertexColour(const DS_GlyphQuad& quad, bool found) const;
  // The grid parameters the members give (cell size 0 taken as 1, speed within 1..100,
  // the glyph count of the loaded glyph image).
  DS_GlyphGridParams GridParameters() const;

  static constexpr unsigned kVersion = 2;
  static constexpr unsigned kLuminanceSize = 256;

  MediaParamT<unsigned> m_CellSize{16u};
  MediaParamT<unsigned> m_Speed{20u};
  MediaParamT<unsigned> m_MutatingCells{50u};
  MediaParamT<int> m_Twinkle{0};
  MediaParamT<int> m_BackgroundMode{0};
  MediaParamT<int> m_TrailStyle{2};
  MediaColor m_GlyphColour{0ul};
  MediaColor m_HeadColour{0ul};
  UINTSclaleTo<float> m_Opacity{0u, -0.01f, 1.0f};
  DS_ImageFileLink m_GlyphLink;

  DS_GlyphRainGrid& Grid() { return m_Grid; }
  const DS_QuadChunkList& Chunks() const { return m_Chunks; }
  const std::vector<float>& LuminanceMap() const { return m_Luminance; }
  int GlyphCount() const { return m_GlyphCount; }
  IDirect3DTexture9* GlyphTexture() const { return m_Glyphs.texture; }

private:
  void LoadGlyphs();
  void BuildLuminanceMap();
  // A new, empty grid and chunks of one quad per cell.
  void RebuildGrid();
  void FillQuads();

  DS_QuadChunkList m_Chunks;
  double m_FrameTime = 0.0;
  DS_GlyphRainGrid m_Grid;
  DS_GlyphIterator m_Iterator;
  DS_GlyphGridParams m_GridParams;
  std::vector<float> m_Luminance;
  DS_TextureRecord m_Glyphs;
  int m_GlyphCount = 1;
};
