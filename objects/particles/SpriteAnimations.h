#pragma once
// Generators that show a picture of several frames (a texture set with per-frame delays)
// as sprites:
// - DS_StaticAnimation: one fixed quadrilateral playing the frames forwards or backwards,
//   drawn with the module's static-animation effect;
// - DS_BrownAnimation: a number of sprites wandering at random inside a rectangle;
// - DS_PathAnimtion (spelled as documents store it): one sprite walking back and forth
//   along the point list of its base DS_PathGenerator.
#include "objects/particles/Plants.h"

#include <vector>

class DS_StaticAnimation : public DS_SingleRectGN {
public:
  // The effect link is the module's static-animation effect.
  DS_StaticAnimation();
  DS_StaticAnimation(const DS_StaticAnimation& other) = default;

  DS_ParticleGenerator* Clone() override { return new DS_StaticAnimation(*this); }
  // Advances the playback clock; image 0's frames step with its time, backwards when
  // PlayBackwards is not 0.
  void UpdateFrame(double time, DS_ParticlesObj& runtime) override;
  // "Blend_Normal" with "Texture" and "Color" (colour 1, alpha times the time line's).
  void Render(DS_ABRender& context, DS_ParticlesObj& runtime) override;
  void SetFrameValues(Effect& effect, IDirect3DTexture9* texture) const;
  void EffectColour(float colour[4]) const;

  // "DS_StaticAnimation", version 1 (the version is not looked at): play speed (Int),
  // backwards (Long), then the single-rectangle part.
  void ReadFields(DS_IOF_Virtual& archive, unsigned version);
  void Write(DS_IOF_Virtual& archive) override { WritePart(archive); }
  void WritePart(DS_IOF_Virtual& archive);
  static constexpr unsigned kVersion = 1;

  MediaSpeedParam m_PlaySpeed{0u, 0.01f, 0.0f};
  MediaParamT<int> m_PlayBackwards{0};
};

class DS_BrownAnimation : public DS_ParticleRctRgnGenerator {
public:
  DS_BrownAnimation() = default;
  // The copied sprites' wandering processes follow the copy's settings, not the
  // original's.
  DS_BrownAnimation(const DS_BrownAnimation& other);
  DS_BrownAnimation& operator=(const DS_BrownAnimation&) = delete;

  DS_ParticleGenerator* Clone() override { return new DS_BrownAnimation(*this); }
  // The region generator's, the stored particles dropped, one batch.
  void InitRuntime(DS_ParticlesObj& runtime) override;
  // Frames step; the sprites wander (the base update); the list follows WandererCount;
  // one quad per sprite.
  void UpdateFrame(double time, DS_ParticlesObj& runtime) override;
  void Render(DS_ABRender& context, DS_ParticlesObj& runtime) override { DrawSpriteBatch(context, runtime); }

  // The settings block the wandering processes read: the region's corners 0 and 3 and
  // the derived wander scale, retarget period and steering time as they are now.
  void RefreshSettings();
  // Tops the stored list up to the (capped) wanderer count at random points of the
  // region, or cuts it back from its end.
  void KeepWandererCount();
  // The count the list follows: WandererCount, at most kMaxParticlesPerList.
  size_t WandererTarget() const;

  // "DS_BrownAnimation", versions 1 and 2 (2 written): the count, four scaled values,
  // the animation speed (version > 1), then the region part.
  void ReadFields(DS_IOF_Virtual& archive, unsigned version);
  void Write(DS_IOF_Virtual& archive) override { WritePart(archive); }
  void WritePart(DS_IOF_Virtual& archive);
  static constexpr unsigned kVersion = 2;

  MediaParamT<unsigned> m_WandererCount{0u};
  UINTSclaleTo<float> m_SpriteScale{0u, 0.01f, 0.0f};
  UINTSclaleTo<float> m_WanderScale{0u, 0.04f, 0.0f};
  UINTSclaleTo<float> m_RetargetPeriod{0u, 0.08f, 0.25f};
  UINTSclaleTo<float> m_SteerTime{0u, 0.02f, 0.02f};
  MediaSpeedParam m_AnimationSpeed{100u, 0.01f, 0.0f};
  BrownianSettings m_Settings;
};

// The most points a path keeps from a document: every point is read, the rest dropped.
constexpr size_t kMaxPathPoints = kMaxParticlesPerList;

// A walk back and forth along a point list: 0 -> 1 -> ... -> last -> ... -> 0 and so on.
struct PathWalker {
  float distance = 0.0f;  // into the current segment
  size_t index = 0;       // the current segment's start point
  unsigned char backwards = 0;

  void Restart() {
    distance = 0.0f;
    index = 0;
    backwards = 0;
  }
  // Walks `step` pixels on: previous = current, then current = the new position. A path
  // of fewer than two points, or whose points all coincide (or are not numbers), has no
  // segment: the walker stays on its point. A step of one or more round trips walks only
  // what is left over, which ends at the same place.
  void Walk(const std::vector<D3DXVECTOR3>& points, float step, D3DXVECTOR3& previous, D3DXVECTOR3& current);
};

class DS_PathGenerator : public DS_TexParticleGenerator {
public:
  DS_PathGenerator() = default;
  DS_PathGenerator(const DS_PathGenerator& other) = default;

  // The part "DS_PathGenerator", version 1: the point count and x, y, z of each point
  // (at most kMaxPathPoints kept), then the textured part.
  bool ReadPart(DS_IOF_Virtual& archive);
  void ReadFields(DS_IOF_Virtual& archive, unsigned version);
  void WritePart(DS_IOF_Virtual& archive);
  static constexpr unsigned kVersion = 1;

  std::vector<D3DXVECTOR3> m_PathPoints;  // picture pixels, in walking order
};

class DS_PathAnimtion : public DS_PathGenerator {
public:
  DS_PathAnimtion() = default;
  DS_PathAnimtion(const DS_PathAnimtion& other) = default;

  DS_ParticleGenerator* Clone() override { return new DS_PathAnimtion(*this); }
  // An unplaced path runs across the middle third of the screen; the sprite starts on
  // the first point; textures and effect; the stored particles dropped; one batch.
  void InitRuntime(DS_ParticlesObj& runtime) override;
  // Both clocks advance, frames step, then SpriteStep with the walking clock's step.
  void UpdateFrame(double time, DS_ParticlesObj& runtime) override;
  void Render(DS_ABRender& context, DS_ParticlesObj& runtime) override { DrawSpriteBatch(context, runtime); }

  // Walks `step` pixels and writes the sprite's quad; when the batch cannot be locked
  // nothing happens, not even the walk.
  void SpriteStep(DS_ParticlesObj& runtime, float step);
  // The quad of the sprite between the previous and the current position, w x h,
  // turned or mirrored by OrientMode and the flags, in colour 1.
  SpriteQuad PathSprite(float width, float height);

  // "DS_PathAnimtion", versions 1 and 2 (2 written): walk speed, sprite scale (Int),
  // orientation, flip, mirror (Long), the animation speed (version > 1), then the path
  // part.
  void ReadFields(DS_IOF_Virtual& archive, unsigned version);
  void Write(DS_IOF_Virtual& archive) override { WritePart(archive); }
  void WritePart(DS_IOF_Virtual& archive);
  static constexpr unsigned kVersion = 2;

  MediaSpeedParam m_WalkSpeed{0u, 3.0f, 0.0f};
  UINTSclaleTo<float> m_SpriteScale{0u, 0.01f, 0.0f};
  MediaParamT<int> m_OrientMode{0};
  MediaParamT<int> m_FlipVertical{0};
  // The sprite's own flag; it hides the textured part's mirror flag of the same name,
  // which the path sprite does not use.
  MediaParamT<int> m_MirrorHorizontal{0};
  MediaSpeedParam m_AnimationSpeed{100u, 0.01f, 0.0f};

  D3DXVECTOR3 m_Previous{0.0f, 0.0f, 0.0f};
  D3DXVECTOR3 m_Current{0.0f, 0.0f, 0.0f};
  // The last direction of travel: a sprite turned along its way keeps facing it while
  // it stands still.
  D3DXVECTOR3 m_Heading{1.0f, 0.0f, 0.0f};
  PathWalker m_Walker;
};
