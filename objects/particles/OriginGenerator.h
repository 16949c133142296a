#pragma once
// The origin generator family: origin particles that a list of actions drives, emitted
// from the centre at a rate (DS_ParticleOriginGenerator, under smoke and fireworks).
#include "objects/particles/GeneratorFamilies.h"

#include <initializer_list>
#include <list>

// A particle of the origin generators: life counts down, actions run in order.
struct OriginParticle {
  using Action = void (*)(OriginParticle& particle, float dt, const float* params);
  static constexpr int kMaxActions = 6;
  static constexpr int kMaxParams = 4;
  struct ActionEntry {
    Action action = nullptr;
    float params[kMaxParams] = {};
    int paramCount = 0;
  };

  float life = -1.0f;
  D3DXVECTOR3 position{0.0f, 0.0f, 0.0f};
  D3DXVECTOR3 velocity{0.0f, -200.0f, 0.0f};
  D3DXVECTOR3 acceleration{0.0f, 0.0f, 0.0f};
  D3DXVECTOR3 right{1.0f, 0.0f, 0.0f};
  D3DXVECTOR3 up{0.0f, 1.0f, 0.0f};
  float size = 100.0f;
  float alpha = 1.0f;
  ActionEntry actions[kMaxActions];
  int actionCount = 0;

  // Appends an action with up to kMaxParams parameters; a full list ignores it.
  void AddAction(Action action, std::initializer_list<float> params);
  // Every action in order.
  void RunActions(float dt);

  static void* operator new(size_t bytes) { return BlockPool::Allocate(bytes); }
  static void operator delete(void* block, size_t bytes) noexcept { BlockPool::Free(block, bytes); }
};

// The origin particles' actions (p: the action's parameters).
void MoveAction(OriginParticle& particle, float dt, const float* p);     // kinetic step
void GrowAction(OriginParticle& particle, float dt, const float* p);     // size += p0 dt
void FadeInAction(OriginParticle& particle, float dt, const float* p);   // p1 < life: alpha += p0 dt
void FadeOutAction(OriginParticle& particle, float dt, const float* p);  // p1 > life: alpha -= p0 dt
void SpinAction(OriginParticle& particle, float dt, const float* p);     // axes about z, p0 deg/s

class DS_ParticleOriginGenerator : public DS_StaticGenerator {
public:
  DS_ParticleOriginGenerator() = default;
  // Copies the parameters and clones the origin particles.
  DS_ParticleOriginGenerator(const DS_ParticleOriginGenerator& other);
  ~DS_ParticleOriginGenerator() override;

  // Advances its clock; EmitParticles(clock step).
  void UpdateFrame(double time, DS_ParticlesObj& runtime) override;
  // Life := scaled life, velocity := the sector's random unit direction x 100, position
  // := centre; no actions.
  virtual OriginParticle* CreateParticle();
  // Updates the origin particles (life -= dt, actions; removes the dead), then emits at
  // the rate times the time line's alpha. Time gathered while nothing can be emitted is
  // spent when the alpha rises. The live particles never outnumber one batch
  // (kMaxParticlesPerList): emission stops at that count, and the backlog left then is cut
  // to one interval.
  void EmitParticles(float dt);
  void UpdateParticles(float dt);

  // The block: life, rate, second value, direction, clock speed, centre, then the textured
  // part. ReadPart/WritePart add the named head "DS_ParticleOriginGenerator", version 1.
  void ReadBlock(DS_IOF_Virtual& archive);
  void WriteBlock(DS_IOF_Virtual& archive);
  bool ReadPart(DS_IOF_Virtual& archive);
  void WritePart(DS_IOF_Virtual& archive);
  static constexpr unsigned kVersion = 1;

  UINTSclaleTo<float> m_OriginLife{0u, 0.04f, 0.0f};
  MediaParamT<unsigned> m_Rate{0u};
  MediaParamT<unsigned> m_SecondValue{0u};
  MediaSector m_Direction;
  MediaSpeedParam m_OriginClock{0u, 0.02f, 0.0f};
  std::list<OriginParticle*> m_Particles;  // owned
  float m_EmissionTime = 0.0f;
};
