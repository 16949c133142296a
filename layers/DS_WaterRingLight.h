#pragma once
// The water ring layer: the slide seen from above through a water surface on which drops
// fall at a steady rate and spread rings. The surface (DS_WaterGrid) is simulated on the
// processor and drawn as one lit, textured strip; in render mode 0 it shows the picture
// and the slide's objects draw over it, in render mode 1 it shows the whole slide drawn
// off screen.
#include "core/params/ScaledParams.h"
#include "layers/DS_2D_Light.h"
#include "layers/DS_WaterGrid.h"

#include <memory>

class DS_WaterRingLight : public DS_2D_Light {
public:
  DS_WaterRingLight();
  ~DS_WaterRingLight() override;

  // The record.
  void Write(DS_IOF_Virtual& archive) override;
  void WriteFields(DS_IOF_Virtual& archive);
  bool ReadFields(DS_IOF_Virtual& archive, unsigned version);

  // The slide's objects draw with lighting off; the surface keeps it on.
  using DS_2D_Light::DrawQuadRange;
  void DrawQuadRange(const DS_MeshView& mesh, Effect** effect, UINT first, UINT count) override;
  void DrawMeshPart(const DS_3DPartView& part) override;
  void DrawSpriteArray(const DS_SpriteArrayView& object) override;
  void DrawMeshArray(const DS_MeshArrayView& mesh) override;

  void CreateDeviceObjects() override;
  void OnDeviceReset() override;
  void OnDeviceLost() override;
  void FinishFrame(bool perMonitor) override;
  void DrawPicture(bool perMonitor) override;
  void UpdateFrame(double time) override;
  void Resize(unsigned width, unsigned height) override;
  void SetViewMode(int mode) override;
  void DrawFadeQuad(DS_ScreenQuad* quad) override;
  void DrawScreenQuad(DS_ScreenQuad* quad) override;
  bool CollectBounds(DS_BoundsList& bounds) override;
  void BeginOffscreen() override;
  DS_RenderTargetPair& ResolveOffscreen(bool clear) override;
  bool NeedsSceneTexture() override { return renderMode.Get() == 1; }

  // New grid size from the picture and the stretch and density, then one drop.
  void ResizeGrid();
  void ApplyMaterial();
  // Places the surface over the stage and draws it with the texture.
  void PlaceAndDraw(IDirect3DTexture9* texture);

  // The grid's damping for a stored value: 0 gives 0.9, 50 gives 0.99, 100 gives 0.999.
  static float DampingFromStored(unsigned stored);

  // Picture height / width; 1 for a picture with no area, which would divide by zero.
  float PictureAspect() const;

  DS_WaterGrid& Grid() { return *m_Grid; }
  const D3DXMATRIX& EyeMatrix() const { return m_Eye; }
  const D3DXMATRIX& ViewMatrix() const { return m_View; }
  const D3DXMATRIX& ProjectionMatrix() const { return m_Projection; }
  double LastDropTime() const { return m_LastDropTime; }
  D3DXVECTOR3 EyePosition() const { return D3DXVECTOR3(m_Eye._41, m_Eye._42, m_Eye._43); }

  static constexpr unsigned kVersion = 2;
  // The eye looks down from this height, so the surface lies about this far behind it
  // along the view direction (view depth = height - 120).
  static constexpr float kEyeHeight = 120.0f;
  // The depth range of the projection. It must hold the surface at view depth about -120:
  // a near plane at -1 would clip the whole surface away.
  static constexpr float kNearPlane = -2000.0f;
  static constexpr float kFarPlane = 2000.0f;

  MediaParamT<int> renderMode;
  MediaParamT<unsigned> rippleSpeed;
  MediaParamT<unsigned> rowStretch;
  MediaParamT<unsigned> gridDensity;
  MediaParamT<unsigned> dropStrength;
  MediaParamT<unsigned> damping;
  MediaParamT<unsigned> refractionDepth;
  UINTSclaleTo<float> dropRate;       // drops per second
  UINTSclaleTo<float> specularLevel;  // the material's specular red, green and blue
  UINTSclaleTo<float> specularPower;

private:
  std::unique_ptr<DS_WaterGrid> m_Grid;
  D3DXVECTOR3 m_LightDirection{0.5f, -1.0f, 1.0f};
  D3DXCOLOR m_LightColour{1.0f, 1.0f, 1.0f, 1.0f};
  D3DXMATRIX m_World;
  D3DXMATRIX m_View;
  D3DXMATRIX m_Eye;
  D3DXMATRIX m_Projection;
  double m_LastDropTime = 0.0;
};
