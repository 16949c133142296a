/*
 * Holds the phase rule of particle systems and the copies, resource loading and archive parts of
 * the effect-drawn, static and glow descriptions. Each part is written as its name, a version, its
 * own fields and then its base's part, and read back in that order after ReadKnownRecordHead, so a
 * field added on one side must be added on the other. LoadResources takes the effect from the
 * document resource manager; the static base also centres a new description and the glow adds two
 * textures.
 */
#include "objects/sprites/SpriteSystem.h"

#include "core/document/DocResManager.h"
#include "core/params/StoredParams.h"
#include "core/render/StageView.h"
#include "layers/RecordHead.h"
#include "platform/effect/Effect.h"

// =======================================================================================
// DS_ParticleSystemCtrl

void DS_ParticleSystemCtrl::AdvancePhase(DS_SpriteState& sprite, bool respawn) {
  // Phase 0.9, step times velocity 0.2: 1.1 passes a maximum of 1, so the phase becomes 1 and the
  // velocity turns negative.
  sprite.phase += FrameStep() * sprite.phaseVelocity;
  // Reaching a bound exactly does not reverse.
  if (sprite.phase < m_PhaseMin) {
    // InitSprite runs before the clamp, so any phase it sets is overwritten with the minimum.
    if (respawn) InitSprite(sprite);
    sprite.phase = m_PhaseMin;
    sprite.phaseVelocity = -sprite.phaseVelocity;
  } else if (sprite.phase > m_PhaseMax) {
    sprite.phase = m_PhaseMax;
    sprite.phaseVelocity = -sprite.phaseVelocity;
  }
}

// =======================================================================================
// DS_FXParticleSystemCtrl

DS_FXParticleSystemCtrl::DS_FXParticleSystemCtrl(const DS_FXParticleSystemCtrl& other)
    : DS_ParticleSystemCtrl(other), m_EffectLink(other.m_EffectLink), m_Effect(other.m_Effect) {}

DS_FXParticleSystemCtrl::~DS_FXParticleSystemCtrl() = default;

// With no resource manager the effect becomes null.
void DS_FXParticleSystemCtrl::LoadResources() {
  // GetEffect hands out a reference of the caller's own.
  m_Effect.Attach(g_DocResManager ? g_DocResManager->GetEffect(m_EffectLink.GetKey()) : nullptr);
}

bool DS_FXParticleSystemCtrl::ReadPart(DS_IOF_Virtual& archive) {
  // The head's version is not examined: only version 1 exists.
  ReadKnownRecordHead(archive);
  ReadFileLink(archive, m_EffectLink);
  // The base result is not needed; any failure shows in archive.Failed().
  DS_BaseSpriteProp::ReadPart(archive);
  return !archive.Failed();
}

void DS_FXParticleSystemCtrl::WritePart(DS_IOF_Virtual& archive) {
  archive.WriteString(L"DS_FXParticleSystemCtrl");
  // Mirrors ReadPart: name and version, the link, then the sprite part.
  archive.WriteUInt(1u);
  WriteFileLink(archive, m_EffectLink);
  DS_BaseSpriteProp::WritePart(archive);
}

// =======================================================================================
// DS_BaseFXCtrl

bool DS_BaseFXCtrl::ReadPart(DS_IOF_Virtual& archive) {
  // Only the head is read here; the effect part follows.
  ReadKnownRecordHead(archive);
  DS_FXParticleSystemCtrl::ReadPart(archive);
  return !archive.Failed();
}

void DS_BaseFXCtrl::WritePart(DS_IOF_Virtual& archive) {
  archive.WriteString(L"DS_BaseFXCtrl");
  archive.WriteUInt(1u);
  DS_FXParticleSystemCtrl::WritePart(archive);
}

// =======================================================================================
// DS_StatBaseFXCtrl

DS_StatBaseFXCtrl::DS_StatBaseFXCtrl() {
  // A 1920 by 1080 picture gives a centre of (960, 540, 0).
  m_Centre.StoreWithSnapshot(D3DXVECTOR3(PictureWidth() / 2.0f, PictureHeight() / 2.0f, 0.0f));
}

DS_StatBaseFXCtrl::DS_StatBaseFXCtrl(const DS_StatBaseFXCtrl& other)
    : DS_BaseFXCtrl(other), m_Centre(other.m_Centre), m_Height(other.m_Height), m_Width(other.m_Width) {}

void DS_StatBaseFXCtrl::LoadResources() {
  DS_FXParticleSystemCtrl::LoadResources();
  // Descriptions read from a document are placed already; a new one centres itself.
  if (!m_Flag) {
    m_Centre.Store(D3DXVECTOR3(PictureWidth() / 2.0f, PictureHeight() / 2.0f, 0.0f));
    // Set once the centre is stored, so a later LoadResources does not move it again.
    m_Flag = true;
  }
}

bool DS_StatBaseFXCtrl::ReadPart(DS_IOF_Virtual& archive) {
  // The head's version decides which fields ReadFields expects.
  ReadFields(archive, ReadKnownRecordHead(archive));
  return !archive.Failed();
}

void DS_StatBaseFXCtrl::ReadFields(DS_IOF_Virtual& archive, unsigned version) {
  // Starts from the current centre, and the read value goes back through Store.
  D3DXVECTOR3 centre = m_Centre.Get();
  ReadVector3(archive, centre);
  m_Centre.Store(centre);
  // A version-1 part has no height or width, so both keep their present values.
  if (version > 1) {
    ReadStoredInt(archive, m_Height);
    ReadStoredInt(archive, m_Width);
  }
  // The nested part comes after this part's own fields, as WritePart writes it.
  DS_BaseFXCtrl::ReadPart(archive);
}

void DS_StatBaseFXCtrl::WritePart(DS_IOF_Virtual& archive) {
  archive.WriteString(L"DS_StatBaseFXCtrl");
  archive.WriteUInt(2u);
  WriteVector3(archive, m_Centre.Get());
  // Written as ints, matching the ReadStoredInt reads.
  archive.WriteInt(int(m_Height.Get()));
  archive.WriteInt(int(m_Width.Get()));
  DS_BaseFXCtrl::WritePart(archive);
}

// =======================================================================================
// DS_GlowEffectCtrl

DS_GlowEffectCtrl::DS_GlowEffectCtrl(const DS_GlowEffectCtrl& other)
    : DS_FXParticleSystemCtrl(other), m_GlowColor(other.m_GlowColor), m_GlowStrength(other.m_GlowStrength),
      m_GlowTexture(other.m_GlowTexture), m_SpriteTexture(other.m_SpriteTexture) {}

DS_GlowEffectCtrl::~DS_GlowEffectCtrl() = default;

void DS_GlowEffectCtrl::LoadResources() {
  DS_FXParticleSystemCtrl::LoadResources();
  if (!g_DocResManager) {
    // The effect is already null here, since the base LoadResources found no manager either.
    m_GlowTexture.Reset();
    m_SpriteTexture.Reset();
    return;
  }
  // An empty texture set gives no texture rather than a frame it does not have.
  m_GlowTexture.Assign(m_SecondImage.GetTextureSet(*g_DocResManager).CurrentTexture());
  m_SpriteTexture.Assign(m_SpriteImage.GetTextureSet(*g_DocResManager).CurrentTexture());
}

bool DS_GlowEffectCtrl::ReadPart(DS_IOF_Virtual& archive) {
  ReadFields(archive, ReadKnownRecordHead(archive));
  return !archive.Failed();
}

void DS_GlowEffectCtrl::ReadFields(DS_IOF_Virtual& archive, unsigned version) {
  // Read into a local that starts at the current colour, then stored as it is.
  unsigned colour = unsigned(m_GlowColor.Get());
  archive.ReadUInt(colour);
  m_GlowColor.Store(colour);
  int strength = int(m_GlowStrength.Get());
  archive.ReadInt(strength);
  // Through the setter, so the derived strength follows.
  m_GlowStrength.Set(unsigned(strength));
  // The effect part carries the effect link and then the sprite part.
  DS_FXParticleSystemCtrl::ReadPart(archive);
}

void DS_GlowEffectCtrl::WritePart(DS_IOF_Virtual& archive) {
  archive.WriteString(L"DS_GlowEffectCtrl");
  archive.WriteUInt(1u);
  // Colour then strength, in the order ReadFields reads them.
  archive.WriteUInt(unsigned(m_GlowColor.Get()));
  archive.WriteInt(int(m_GlowStrength.Get()));
  DS_FXParticleSystemCtrl::WritePart(archive);
}
