#pragma once
// The flame layer: the slide's picture with fire rising over its lower part, drawn by an
// embedded fire effect on a quad of its own, and the whole frame shimmering as through
// hot air: after the slide's objects the scene drawn off screen is drawn again through a
// scrolling bump map. Either step can be switched off in the document.
#include "effects/Fire.h"
#include "layers/DS_2D_Light.h"

// The hot-air pass: a quad over the picture that redraws the scene through the
// "BumpmapDistortLow2" technique, its bump map scrolling with its own clock.
struct DS_BumpDistortPass {
  DS_BumpDistortPass();

  // Fills the quad, takes the bump map's texture and the effect from the resource store.
  // Returns whether an effect is held.
  bool LoadResources();
  // The quad over a picture of w x h; aspect := h / w.
  void SetSize(float width, float height);
  // The scroll clock and the effect's parameters; nothing without an effect.
  void Update(double time);
  // The scene texture through the bump map over the quad, every pass; nothing without an
  // effect.
  void Draw(IDirect3DTexture9* scene);

  bool HasEffect() const { return m_Effect.Get() != nullptr; }

  DS_ScreenQuad m_Quad;
  DS_ImageFileLink m_BumpMap;
  DS_HLSLEffectFile m_EffectLink;
  MediaSpeedParam m_ScrollSpeed{50u, 0.001f, 0.0f};
  UINTSclaleTo<float> m_Strength{25u, 0.002f, 0.0f};
  UINTSclaleTo<float> m_BumpScale{88u, -0.009f, 1.0f};
  ComRef<Effect> m_Effect;
  ComRef<IDirect3DTexture9> m_BumpTexture;
  float m_Aspect = 1.0f;
};

class DS_FlameLight : public DS_2D_Light {
public:
  static constexpr unsigned kVersion = 2;
  // The fire covers this fraction of the picture's height, up from its bottom edge.
  static constexpr float kFireHeight = 0.65f;
  // Each unit of the fire offset moves the fire down by this fraction of the height.
  static constexpr float kOffsetStep = 0.005f;

  DS_FlameLight();

  void Write(DS_IOF_Virtual& archive) override;
  bool ReadFields(DS_IOF_Virtual& archive, unsigned version);

  void CreateDeviceObjects() override;
  void OnDeviceReset() override;
  void FinishFrame(bool perMonitor) override;
  void DrawPicture(bool perMonitor) override;
  void UpdateFrame(double time) override;
  bool CollectBounds(DS_BoundsList& bounds) override;
  bool NeedsSceneTexture() override;
  void OnImageChanged() override;

  // The fire quad's corners, in its vertex order, for a picture of w x h and the offset.
  static void FireQuadCorners(float width, float height, unsigned offset, D3DXVECTOR3 (&corners)[4]);

  bool DistortionOn() const { return m_DistortionEnabled.Get() != 0; }

  MediaParamT<int> m_FireEnabled{1};
  MediaParamT<int> m_DistortionEnabled{1};
  MediaParamT<unsigned> m_FireOffset{0u};
  DS_FireFX m_Fire;
  DS_BumpDistortPass m_Distortion;
  DS_ScreenQuad m_FireQuad;
};
