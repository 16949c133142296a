#pragma once
// The glass ball layer: the slide's scene (picture and objects) is drawn off screen and
// shown through a glass ball over a background of the layer's own (a picture, or a
// vertical colour gradient). A generated sphere bump map refracts the scene with
// fixed-function bump-environment mapping; overlay pictures shade the ball and a
// generated circle mask cuts it round. The scene can also scroll sideways behind the ball,
// or the ball swing left and right.
#include "core/params/CompositeParams.h"
#include "core/params/ScaledParams.h"
#include "layers/DS_2D_Light.h"
#include "layers/GlassBallGeometry.h"

class DS_GlassBallLight : public DS_2D_Light {
public:
  DS_GlassBallLight();
  ~DS_GlassBallLight() override;

  void Write(DS_IOF_Virtual& archive) override;
  bool ReadFields(DS_IOF_Virtual& archive, unsigned version);

  void PushRenderTarget(DS_RenderTargetPair& pair, int viewMode) override;
  void PopRenderTarget() override;
  void CreateDeviceObjects() override;
  void OnDeviceReset() override;
  void OnDeviceLost() override;
  void FinishFrame(bool perMonitor) override;
  void DrawPicture(bool perMonitor) override;
  void UpdateFrame(double time) override;
  void Resize(unsigned width, unsigned height) override;
  void SetViewMode(int mode) override;
  bool CollectBounds(DS_BoundsList& bounds) override;
  bool NeedsSceneTexture() override { return ballHidden.Get() == 0; }

  static constexpr unsigned kGlassBallVersion = 1;

  // Stored members, in record order.
  DS_ImageFileLink overlayA, overlayB, overlayC, backgroundPicture;
  UINTSclaleTo<float> speed{0u, 0.02f, 1.0f};
  MediaParamTB<POINT> ballPosition{POINT{0, 0}};  // picture pixels from the picture's centre, y down
  MediaParamT<unsigned> ballSize{100u};
  MediaParamT<unsigned> swingAmount{0u};
  MediaParamT<int> ballHidden{0};  // not stored
  MediaParamT<int> showOverlayA{1}, showOverlayB{1}, showOverlayC{0};
  MediaParamT<int> backgroundMode{0};  // 1: the background picture; else the gradient
  MediaParamT<int> animation{3};       // 0 none, 1 scroll left, 2 scroll right, 3 swing
  MediaColor topColour{0ul}, bottomColour{0ul};

  // What the last Resize and UpdateFrame worked out (for tests and the draw).
  const DS_GlassBallMetrics& Metrics() const { return m_Metrics; }
  const DS_GlassBallPlacement& Placement() const { return m_Placement; }
  D3DXVECTOR2 BallCentre() const { return m_BallCentre; }
  float StageScaleX() const { return m_StageScaleX; }
  float StageScaleY() const { return m_StageScaleY; }
  float SwingValue() const { return m_Swing; }
  int BackgroundViewMode() const { return m_BackgroundViewMode; }
  IDirect3DTexture9* BumpMap() const { return m_BumpMap; }
  IDirect3DTexture9* CircleMask() const { return m_CircleMask; }
  IDirect3DTexture9* Gradient() const { return m_Gradient; }
  IDirect3DTexture9* CurrentBackground() const { return m_CurrentBackground; }
  // The vertex buffers the quads and the ball draw from (a resize keeps them).
  IDirect3DVertexBuffer9* BackgroundQuadBuffer() const { return m_BackgroundQuad.vertexBuffer; }
  IDirect3DVertexBuffer9* BorderQuadBuffer(int i) const { return m_BorderQuads[i].vertexBuffer; }
  IDirect3DVertexBuffer9* ScrollQuadBuffer(int i) const { return m_ScrollQuads[i].vertexBuffer; }
  IDirect3DVertexBuffer9* BallBuffer(int i) const { return m_BallBuffers[i]; }

private:
  void BuildGeneratedTextures();
  void ChooseBackground();
  void LoadBackgroundPicture();
  void MeasureStage();
  void PlaceQuads();
  void DrawRhwQuad(const DS_ScreenQuad& quad, IDirect3DTexture9* texture);
  void DrawBall(int buffer);
  void SetBallView(bool withSceneTransform);

  ComRef<IDirect3DTexture9> m_BumpMap, m_CircleMask, m_Gradient;
  ComRef<IDirect3DTexture9> m_Overlays[3];
  DS_TextureRecord m_BackgroundRecord;
  ComRef<IDirect3DTexture9> m_CurrentBackground;
  ComRef<IDirect3DVertexBuffer9> m_BallBuffers[2];
  DS_ScreenQuad m_BackgroundQuad;
  DS_ScreenQuad m_ScrollQuads[2];
  DS_ScreenQuad m_BorderQuads[4];
  int m_BackgroundViewMode = 2;
  int m_SavedBackgroundViewMode = 2;
  unsigned m_SavedWidth = 0, m_SavedHeight = 0;
  DS_GlassBallMetrics m_Metrics;
  float m_StageScaleX = 1.0f, m_StageScaleY = 1.0f;
  D3DXVECTOR2 m_StageOffset{0.0f, 0.0f};  // the picture centre's displacement on the back buffer
  D3DXVECTOR2 m_BallCentre{0.0f, 0.0f};
  D3DXVECTOR2 m_SceneCentre{0.5f, 0.5f};
  DS_GlassBallPlacement m_Placement;
  float m_Swing = 0.0f;
  float m_ScrollFraction = 0.0f;
  bool m_ClearBackground = false;
  // Whether the device can refract at all (bump-environment mapping and a bump format).
  bool m_CanBump = false;
};
