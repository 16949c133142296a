/*
 * Keeps each particle's chain of processes in a small inline arena, so most particles need no
 * separate allocation. Each slot byte records a process's kind and its offset in the arena.
 * Built-in kinds are built in place by copy. Any other kind is stored as an owned pointer. When no
 * room is left for a pointer, every process is moved out to a pointer, so later appends still fit.
 * The particle also carries the wandering process's draws and steering, and a walk that moves
 * wanderers from one settings block to another.
 */
#include "objects/particles/Particle.h"

#include "core/params/CompositeParams.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <new>

// =======================================================================================
// Particle

namespace {

// What the particle needs to hold each built-in kind inline. The switches below list the
// kinds in the order of PProcess::Kind.
unsigned InlineSize(unsigned kind) {
  switch (kind) {
    case PProcess::kLifeConst: return sizeof(PLifeConst);
    case PProcess::kAgeConst: return sizeof(PAgeConst);
    case PProcess::kFade: return sizeof(PFade);
    case PProcess::kSteady: return sizeof(PSteady);
    case PProcess::kTwinkle: return sizeof(PTwinkle);
    case PProcess::kKinetic: return sizeof(PKinetic);
    case PProcess::kSpin: return sizeof(PSpin);
    case PProcess::kBrownian: return sizeof(PBrownian);
    // Kinds with no inline form give 0 here, so AppendInline refuses them and they are kept by
    // pointer instead.
    default: return 0;
  }
}

// A copy of `from` (of the given kind) built at `at`: what its Clone would build.
PProcess* CopyInline(unsigned kind, const PProcess& from, unsigned char* at) {
  // Must list the same kinds as InlineSize, since AppendInline records the slot whatever this
  // returns.
  switch (kind) {
    case PProcess::kLifeConst: return ::new (at) PLifeConst(static_cast<const PLifeConst&>(from));
    case PProcess::kAgeConst: return ::new (at) PAgeConst(static_cast<const PAgeConst&>(from));
    case PProcess::kFade: return ::new (at) PFade(static_cast<const PFade&>(from));
    case PProcess::kSteady: return ::new (at) PSteady(static_cast<const PSteady&>(from));
    case PProcess::kTwinkle: return ::new (at) PTwinkle(static_cast<const PTwinkle&>(from));
    case PProcess::kKinetic: return ::new (at) PKinetic(static_cast<const PKinetic&>(from));
    case PProcess::kSpin: return ::new (at) PSpin(static_cast<const PSpin&>(from));
    case PProcess::kBrownian: return ::new (at) PBrownian(static_cast<const PBrownian&>(from));
    default: return nullptr;
  }
}

}  // namespace

Particle::Particle(const Particle& other)
    : position(other.position), previous(other.previous) {
  for (int i = 0; i < kChannels; ++i) channels[i] = other.channels[i];
  // Appending copies one by one gives the copy processes of its own: built-in kinds are copied in
  // place, the rest are cloned.
  for (int i = 0; i < other.m_ProcessCount; ++i) AppendCopyOf(*other.SlotProcess(i));
}

Particle& Particle::operator=(const Particle& other) {
  if (this == &other) return *this;
  // The old processes are destroyed and the arena reset first, so the appends below start again at
  // offset 0.
  ClearProcesses();
  position = other.position;
  previous = other.previous;
  for (int i = 0; i < kChannels; ++i) channels[i] = other.channels[i];
  for (int i = 0; i < other.m_ProcessCount; ++i) AppendCopyOf(*other.SlotProcess(i));
  return *this;
}

PProcess* Particle::SlotProcess(int i) const {
  const unsigned char slot = m_Slots[i];
  unsigned char* at = const_cast<unsigned char*>(m_Inline) + SlotOffset(slot);
  // A kOther slot holds only a pointer to the process; every other slot holds the process object
  // itself.
  if (SlotKind(slot) == PProcess::kOther) return *ParticleInlineAt<PProcess*>(at);
  return ParticleInlineAt<PProcess>(at);
}

void Particle::ClearProcesses() {
  for (int i = 0; i < m_ProcessCount; ++i) {
    const unsigned char slot = m_Slots[i];
    unsigned char* at = m_Inline + SlotOffset(slot);
    // Pointed-to processes are owned and deleted; inline ones are only destructed, since their
    // storage is the arena.
    if (SlotKind(slot) == PProcess::kOther) delete *ParticleInlineAt<PProcess*>(at);
    else ParticleInlineAt<PProcess>(at)->~PProcess();
  }
  m_ProcessCount = 0;
  m_InlineUsed = 0;
}

void Particle::AddProcess(PProcess* process) {
  if (!process) return;
  if (m_ProcessCount >= kMaxProcesses) {
    // AddProcess takes ownership in every case, so a process it can't hold is deleted rather than
    // leaked.
    delete process;
    return;
  }
  // Once the inline copy is made, the passed object is no longer referenced and is freed.
  if (AppendInline(*process)) delete process;
  else AppendPooled(process);
}

void Particle::AppendCopyOf(const PProcess& process) {
  if (m_ProcessCount >= kMaxProcesses) return;
  if (!AppendInline(process)) AppendPooled(process.Clone());
}

bool Particle::AppendInline(const PProcess& process) {
  const unsigned kind = process.KindOf();
  // The size is rounded up to whole units: a 20-byte kind with 8-byte units takes (20 + 7) / 8 = 3
  // units.
  const unsigned units = (InlineSize(kind) + kInlineUnit - 1) / kInlineUnit;
  if (units == 0 || (m_InlineUsed + units) * kInlineUnit > kInlineBytes) return false;
  CopyInline(kind, process, m_Inline + m_InlineUsed * kInlineUnit);
  m_Slots[m_ProcessCount++] = MakeSlot(kind, m_InlineUsed);
  m_InlineUsed = static_cast<unsigned char>(m_InlineUsed + units);
  return true;
}

void Particle::AppendPooled(PProcess* process) {
  constexpr unsigned units = sizeof(PProcess*) / kInlineUnit;
  // A full arena gives its processes over to the pool, so that every slot has room for a
  // pointer (the arena holds kMaxProcesses of them).
  if ((m_InlineUsed + units) * kInlineUnit > kInlineBytes) MoveInlineToPool();
  new (m_Inline + m_InlineUsed * kInlineUnit) PProcess*(process);
  m_Slots[m_ProcessCount++] = MakeSlot(PProcess::kOther, m_InlineUsed);
  m_InlineUsed = static_cast<unsigned char>(m_InlineUsed + units);
}

void Particle::MoveInlineToPool() {
  PProcess* processes[kMaxProcesses];
  const int count = m_ProcessCount;
  for (int i = 0; i < count; ++i) {
    const unsigned char slot = m_Slots[i];
    unsigned char* at = m_Inline + SlotOffset(slot);
    if (SlotKind(slot) == PProcess::kOther) {
      processes[i] = *ParticleInlineAt<PProcess*>(at);
    } else {
      PProcess* inlined = ParticleInlineAt<PProcess>(at);
      // A built-in process is cloned out of the arena and its inline copy destroyed, because the
      // arena is about to be rewritten as a row of pointers.
      processes[i] = inlined->Clone();
      inlined->~PProcess();
    }
  }
  m_ProcessCount = 0;
  m_InlineUsed = 0;
  for (int i = 0; i < count; ++i) {
    new (m_Inline + i * sizeof(PProcess*)) PProcess*(processes[i]);
    // After the move, slot i holds its pointer at byte i × sizeof(PProcess*), so pointers are
    // packed from the arena's start in the old order.
    m_Slots[m_ProcessCount++] = MakeSlot(PProcess::kOther, unsigned(i * sizeof(PProcess*) / kInlineUnit));
  }
  m_InlineUsed = static_cast<unsigned char>(count * sizeof(PProcess*) / kInlineUnit);
}

// =======================================================================================
// The wandering process (what the frame walk needs of it is in BuiltinProcesses.h)

PBrownian::PBrownian(const BrownianSettings* settings) : settings(settings) {
  // Stored documents rely on this order of draws: y, x, then the retarget time.
  velocity.y = ParticleUnitDraw() * 200.0f - 100.0f;
  // Each velocity component maps one unit draw onto a span of 200 centred on 0; the retarget time
  // spans 1 to 5.
  velocity.x = ParticleUnitDraw() * 200.0f - 100.0f;
  velocity.z = 0.0f;
  retargetTimeLeft = 1.0f + ParticleUnitDraw() * 4.0f;
  inside = 1;
}

void PBrownian::SetTarget(const D3DXVECTOR3& target) {
  const float steer = settings ? settings->steerTime : 0.0f;
  // A steering time of zero would divide by zero (and a negative one steer away): the
  // target velocity is taken at once instead.
  if (!(steer > 0.0f) || !std::isfinite(steer)) {
    velocity = target;
    acceleration = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    accelerationTimeLeft = 0.0f;
    return;
  }
  // Steady acceleration reaches the target in exactly the steering time: velocity (0,0,0), target
  // (100,0,0) and steer 2 give acceleration (50,0,0) for 2.
  acceleration = (target - velocity) / steer;
  accelerationTimeLeft = steer;
}

void RepointBrownian(ParticleList& particles, const BrownianSettings* from, const BrownianSettings* to) {
  for (Particle& particle : particles) {
    for (int i = 0; i < particle.ProcessCount(); ++i) {
      auto* brownian = dynamic_cast<PBrownian*>(particle.ProcessAt(i));
      // Only wanderers still pointing at `from` are moved to `to`, so processes tied to other
      // settings blocks are left alone.
      if (brownian && brownian->settings == from) brownian->settings = to;
    }
  }
}
