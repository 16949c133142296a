#pragma once
// The sprite-system descriptions above the shared base (SpriteProp.h): the abstract
// system, the effect-drawn system, the glow system and the static effect-drawn bases,
// with the phase rule every system uses.
//
// Each frame the runtime object advances the description's timing and animation clock
// and calls UpdateSprite on every sprite; new sprites get InitSprite.

#include "core/archive/DS_IOF.h"
#include "core/document/FileLink.h"
#include "core/params/CompositeParams.h"
#include "core/params/ScaledParams.h"
#include "objects/sprites/SpriteGeometry.h"
#include "objects/sprites/SpriteProp.h"
#include "platform/ComPtr.h"

#include <d3d9.h>

#include <vector>

struct Effect;
class DS_ABRender;

class DS_ParticleSystemCtrl : public DS_BaseSpriteProp {
public:
  DS_ParticleSystemCtrl() = default;
  DS_ParticleSystemCtrl(const DS_ParticleSystemCtrl& other) = default;

  virtual DS_ParticleSystemCtrl* Clone() = 0;
  // ConvertLegacyImages, then a DS_SpriteArrayObj owning a clone.
  DS_ABObj* CreateRuntimeObject() override;

  // Moves the phase by frame step x phase velocity and reverses it past a bound (below
  // the minimum, a respawning system first calls InitSprite).
  void AdvancePhase(DS_SpriteState& sprite, bool respawn);
  // The sprite's colour: alpha = transparency alpha x phase, saturated to 0..255; red,
  // green and blue from the colour (0x00BBGGRR).
  void SpriteColor(DS_SpriteState& sprite);
};

class DS_FXParticleSystemCtrl : public DS_ParticleSystemCtrl {
public:
  DS_FXParticleSystemCtrl() = default;
  // Copies the link and shares the effect (one more reference).
  DS_FXParticleSystemCtrl(const DS_FXParticleSystemCtrl& other);
  ~DS_FXParticleSystemCtrl() override;

  // The effect of the link from the resource manager (null when it does not resolve).
  virtual void LoadResources();

  // The part "DS_FXParticleSystemCtrl", version 1: effect link, then the sprite part.
  bool ReadPart(DS_IOF_Virtual& archive);
  void WritePart(DS_IOF_Virtual& archive);

  DS_HLSLEffectFile m_EffectLink;
  ComRef<Effect> m_Effect;
};

class DS_BaseFXCtrl : public DS_FXParticleSystemCtrl {
public:
  DS_BaseFXCtrl() = default;
  DS_BaseFXCtrl(const DS_BaseFXCtrl& other) = default;
  // Sets techniques and parameters (and may draw by itself); true asks the runtime
  // object to draw the geometry with the effect.
  virtual bool PrepareEffect(DS_ABRender& render, ParticleGeomArray& geometry) = 0;

  // The part "DS_BaseFXCtrl", version 1, then the effect part.
  bool ReadPart(DS_IOF_Virtual& archive);
  void WritePart(DS_IOF_Virtual& archive);
};

class DS_StatBaseFXCtrl : public DS_BaseFXCtrl {
public:
  // The centre starts at the middle of the picture.
  DS_StatBaseFXCtrl();
  DS_StatBaseFXCtrl(const DS_StatBaseFXCtrl& other);
  // A DS_FXObj owning a clone.
  DS_ABObj* CreateRuntimeObject() override;
  // The effect; an unplaced description centres itself.
  void LoadResources() override;

  // The part "DS_StatBaseFXCtrl", version 2 (1 and 2 read).
  bool ReadPart(DS_IOF_Virtual& archive);
  void ReadFields(DS_IOF_Virtual& archive, unsigned version);
  void WritePart(DS_IOF_Virtual& archive);

  MediaParamT<D3DXVECTOR3> m_Centre;
  MediaParamT<unsigned> m_Height{0u};
  MediaParamT<unsigned> m_Width{0u};
};

class DS_GlowEffectCtrl : public DS_FXParticleSystemCtrl {
public:
  DS_GlowEffectCtrl() = default;
  DS_GlowEffectCtrl(const DS_GlowEffectCtrl& other);
  ~DS_GlowEffectCtrl() override;

  // A DS_GlowingObj owning a clone.
  DS_ABObj* CreateRuntimeObject() override;
  // The effect, then the glow texture (second image) and sprite texture (sprite image):
  // each the current frame of its link's texture set, null for an empty set.
  void LoadResources() override;
  virtual void PreUpdate() {}
  // False when the sprites have no area this frame (a bolt whose start is its end): the
  // runtime object then draws nothing, neither glow nor sprites.
  virtual bool HasGeometryToDraw() const { return true; }

  // The part "DS_GlowEffectCtrl", version 1: glow colour, glow strength, effect part.
  bool ReadPart(DS_IOF_Virtual& archive);
  void ReadFields(DS_IOF_Virtual& archive, unsigned version);
  void WritePart(DS_IOF_Virtual& archive);

  MediaColor m_GlowColor{0ul};
  UINTSclaleTo<float> m_GlowStrength{100u, 0.01f, 0.0f};
  ComRef<IDirect3DTexture9> m_GlowTexture;
  ComRef<IDirect3DTexture9> m_SpriteTexture;
};

inline void DS_ParticleSystemCtrl::SpriteColor(DS_SpriteState& sprite) { sprite.color = SpriteColorFor(sprite.phase); }
