/*
 * Sets up sprite records from a sprite description's settings and implements the behaviour all
 * sprite descriptions share: per-sprite updates, either in one pass or in blocks handed to a sink,
 * the timeline alpha applied to vertex colours, the sprite aspect, and the stored form. ReadFields
 * reads the fields in one fixed order, with some fields present only from certain record versions.
 * WriteFields writes every current field in that same order, after the head WritePart puts down.
 * Version 1 records keep their images inline as resource records and frame delays, and
 * ConvertLegacyImages turns those into file links through the document's store.
 */
#include "objects/sprites/SpriteProp.h"

#include "core/document/DocResManager.h"
#include "core/params/CompositeParams.h"
#include "core/params/Numeric.h"
#include "core/params/StoredParams.h"
#include "layers/RecordHead.h"

#include <cmath>
#include <cstdlib>

namespace {

// The smallest stored DS_ResourceRecord: id, empty module name, size 0, empty name.
constexpr size_t kMinResourceRecordBytes = 4 + kMinStringBytes + 4 + kMinStringBytes;

}  // namespace

// ---------------------------------------------------------------------------------------
// A sprite's set-up from the description's settings (declared with the record, which
// knows the description only by name)

void DS_SpriteState::Init(const DS_BaseSpriteProp& d) {
  direction = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
  velocity = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
  position = D3DXVECTOR3(100.0f, 100.0f, 0.0f);
  rightAxis = D3DXVECTOR3(1.0f, 0.0f, 0.0f);
  upAxis = D3DXVECTOR3(0.0f, 1.0f, 0.0f);
  // Only the fog system uses the rotation; a defined value keeps copies comparable.
  D3DXMatrixIdentity(&rotation);
  // The aspect and the random size factor are set before UpdateHalfSize, which receives only the
  // description's sprite size.
  aspect = d.SpriteAspect();
  sizeFactor = RandomFloat(d.m_SizeFactorMin, d.m_SizeFactorMax);
  UpdateHalfSize(d.m_SpriteSize.Get());
  // The texture ranges start out covering the whole image, 0 to 1 on both axes.
  vRange[0] = 0.0f;
  vRange[1] = 1.0f;
  uRange[0] = 0.0f;
  uRange[1] = 1.0f;
}

void DS_SpriteState::ResetBoundary(DS_BaseSpriteProp& d) {
  delayDeadline = 0.0f;
  delayTimer = 0.0f;
  waitTime = 0.0f;
  entering = false;
  timer = 0.0f;
  held = false;
  boundarySide = -1;
  // Every reset starts the phase at 1, and the low bit of rand() picks the direction: a phase
  // speed of 0.5 gives a velocity of -0.5 or 0.5.
  phase = 1.0f;
  // Stored documents rely on this draw coming right after the size factor's.
  phaseVelocity = d.m_PhaseSpeed * ((rand() & 1) ? -1.0f : 1.0f);
  color = d.SpriteColorFor(phase);
}

// =======================================================================================
// DS_BaseSpriteProp

DS_BaseSpriteProp::DS_BaseSpriteProp() = default;

// Copies each stored setting, including the legacy inline image lists, so a clone made before
// ConvertLegacyImages can still convert them.
DS_BaseSpriteProp::DS_BaseSpriteProp(const DS_BaseSpriteProp& other)
    : DS_ViewObjCtrl(other), m_SpriteCount(other.m_SpriteCount), m_SpriteSize(other.m_SpriteSize),
      m_Transparency(other.m_Transparency), m_BlendMode(other.m_BlendMode), m_Color(other.m_Color),
      m_PhaseSpeed(other.m_PhaseSpeed), m_PhaseMin(other.m_PhaseMin), m_PhaseMax(other.m_PhaseMax),
      m_SizeFactorMin(other.m_SizeFactorMin), m_SizeFactorMax(other.m_SizeFactorMax),
      m_SpriteImage(other.m_SpriteImage), m_SecondImage(other.m_SecondImage),
      m_ReservedCount(other.m_ReservedCount), m_ReservedValue(other.m_ReservedValue),
      m_FrameCount(other.m_FrameCount), m_FrameRate(other.m_FrameRate), m_Strip(other.m_Strip),
      m_ImageKind(other.m_ImageKind), m_FlipVertical(other.m_FlipVertical),
      m_FlipHorizontal(other.m_FlipHorizontal), m_RefreshOnFrame(other.m_RefreshOnFrame),
      m_LegacyFrameDelays(other.m_LegacyFrameDelays), m_LegacyFrames(other.m_LegacyFrames),
      m_LegacySecondImage(other.m_LegacySecondImage), m_AnimationSpeed(other.m_AnimationSpeed) {}

DS_BaseSpriteProp::~DS_BaseSpriteProp() = default;

DS_PreviewImage DS_BaseSpriteProp::GetPreviewImage() {
  DS_PreviewImage preview;
  preview.imageLink = &m_SpriteImage;
  preview.imageKind = m_ImageKind;
  preview.reserved = 0;
  // The reciprocal of the usable frame count, so 4 usable frames give 0.25.
  preview.frameFraction = 1.0f / float(UsableFrameCount(m_FrameCount));
  return preview;
}

// Wraps around to the first frame: with 4 usable frames, index 3 steps to 0.
unsigned DS_BaseSpriteProp::NextFrame(unsigned index) { return (index + 1) % UsableFrameCount(m_FrameCount); }

unsigned DS_BaseSpriteProp::GetSpriteCount() { return m_SpriteCount.Get(); }

void DS_BaseSpriteProp::UpdateSprites(DS_SpriteState* sprites, size_t count) {
  for (size_t i = 0; i < count; ++i) UpdateSprite(sprites[i]);
}

void DS_BaseSpriteProp::UpdateSpritesInBlocks(DS_SpriteState* sprites, size_t count, UpdatedSpritesSink& sink) {
  // The sink receives each block only after every sprite in it has been updated. If kSpriteBlock
  // were 64, a count of 150 would give blocks of 64, 64 and 22.
  for (size_t first = 0; first < count; first += kSpriteBlock) {
    const size_t n = count - first < kSpriteBlock ? count - first : kSpriteBlock;
    for (size_t i = first; i < first + n; ++i) UpdateSprite(sprites[i]);
    sink.Updated(sprites + first, n);
  }
}

void DS_BaseSpriteProp::BeginVertexFill() {
  m_FillAlpha = TimeLine().GetAlpha();
  m_FillAlphaHeld = true;
}

D3DCOLOR DS_BaseSpriteProp::ApplyTimeLineAlpha(D3DCOLOR color) {
  // Until BeginVertexFill has held a value, each call reads the timeline alpha afresh.
  const float alpha = m_FillAlphaHeld ? m_FillAlpha : TimeLine().GetAlpha();
  // Only the alpha byte is scaled: an alpha of 0x80 with a timeline alpha of 0.5 becomes 64, and
  // the colour bits pass through unchanged.
  const unsigned char a = SaturateToByte(float(color >> 24) * alpha);
  return (D3DCOLOR(a) << 24) | (color & 0x00FFFFFFu);
}

float DS_BaseSpriteProp::SpriteAspect() const {
  float aspect = 1.0f;
  if (g_DocResManager) {
    const float setAspect = m_SpriteImage.GetTextureSet(*g_DocResManager).aspect;
    // A set aspect that is not finite, or not above zero, leaves the default of 1.
    if (std::isfinite(setAspect) && setAspect > 0.0f) aspect = setAspect;
  }
  // Frames in a strip lie side by side, so an aspect of 1 with 4 usable frames becomes 4.
  if (m_Strip) aspect *= float(UsableFrameCount(m_FrameCount));
  return aspect;
}

bool DS_BaseSpriteProp::ReadPart(DS_IOF_Virtual& archive) {
  // The record head gives the version. Any failed read along the way makes the result false.
  ReadFields(archive, ReadKnownRecordHead(archive));
  return !archive.Failed();
}

void DS_BaseSpriteProp::ReadFields(DS_IOF_Virtual& archive, unsigned version) {
  DS_ViewObjCtrl::ReadPart(archive);
  ReadStoredInt(archive, m_SpriteCount);
  // Older records kept the object's speed here.
  if (version < 3) ReadStoredInt(archive, m_Speed);
  ReadStoredInt(archive, m_SpriteSize);
  {
    // Several fields are read into a local that starts at the current value, then stored back
    // through the field's own type.
    int transparency = int(m_Transparency.Get());
    archive.ReadInt(transparency);
    // Through the setter, so the alpha byte follows.
    m_Transparency.Set(unsigned(transparency));
  }
  {
    long blend = m_BlendMode.Get();
    archive.ReadLong(blend);
    m_BlendMode.Store(int(blend));
  }
  {
    unsigned colour = unsigned(m_Color.Get());
    archive.ReadUInt(colour);
    m_Color.Store(colour);
  }
  archive.ReadFloat(m_PhaseSpeed);
  archive.ReadFloat(m_PhaseMin);
  archive.ReadFloat(m_PhaseMax);
  archive.ReadFloat(m_SizeFactorMin);
  archive.ReadFloat(m_SizeFactorMax);
  // Version 1 keeps the frames and the second image as inline resource records instead of file
  // links.
  if (version == 1) {
    unsigned frames = 0;
    if (ReadListCount(archive, frames, kMinResourceRecordBytes)) {
      // The loop stops at the first failed read, so only complete records are kept.
      for (unsigned i = 0; i < frames && !archive.Failed(); ++i) {
        DS_ResourceRecord record;
        archive.ReadResourceRecord(record);
        if (archive.Failed()) break;
        m_LegacyFrames.push_back(record);
      }
    }
    archive.ReadResourceRecord(m_LegacySecondImage);
  } else {
    ReadFileLink(archive, m_SpriteImage);
    ReadFileLink(archive, m_SecondImage);
  }
  {
    int reserved = int(m_ReservedCount);
    archive.ReadInt(reserved);
    m_ReservedCount = unsigned(reserved);
  }
  archive.ReadFloat(m_ReservedValue);
  {
    int frames = int(m_FrameCount);
    archive.ReadInt(frames);
    m_FrameCount = unsigned(frames);
  }
  archive.ReadFloat(m_FrameRate);
  {
    unsigned char strip = m_Strip ? 1 : 0;
    archive.ReadByte(strip);
    m_Strip = strip != 0;
  }
  // A version 1 record ends with its delay list, so the image kind, flips, refresh setting and
  // animation speed keep their current values.
  if (version == 1) {
    unsigned delays = 0;
    if (ReadListCount(archive, delays, 4)) {
      for (unsigned i = 0; i < delays; ++i) {
        float delay = 0.0f;
        archive.ReadFloat(delay);
        if (archive.Failed()) break;
        m_LegacyFrameDelays.push_back(delay);
      }
    }
    return;
  }
  // Each later version appends its fields after those of the versions before it.
  if (version > 3) {
    long kind = m_ImageKind;
    archive.ReadLong(kind);
    m_ImageKind = int(kind);
  }
  if (version > 4) {
    long flipV = m_FlipVertical.Get();
    long flipH = m_FlipHorizontal.Get();
    archive.ReadLong(flipV);
    archive.ReadLong(flipH);
    m_FlipVertical.Store(int(flipV));
    m_FlipHorizontal.Store(int(flipH));
  }
  if (version > 5) {
    long refresh = m_RefreshOnFrame.Get();
    archive.ReadLong(refresh);
    m_RefreshOnFrame.Store(int(refresh));
  }
  if (version > 6) {
    int speed = int(m_AnimationSpeed.Get());
    archive.ReadInt(speed);
    // Through the setter, so the clock's factor follows.
    m_AnimationSpeed.Set(unsigned(speed));
  }
}

void DS_BaseSpriteProp::WritePart(DS_IOF_Virtual& archive) {
  archive.WriteString(L"DS_BaseSpriteProp");
  // The version is written right before the fields. ReadPart reads it back through the record
  // head, which decides which optional fields ReadFields expects.
  archive.WriteUInt(kVersion);
  WriteFields(archive);
}

void DS_BaseSpriteProp::WriteFields(DS_IOF_Virtual& archive) {
  DS_ViewObjCtrl::WritePart(archive);
  // There is no speed field here: only records older than version 3 carried one.
  archive.WriteInt(int(m_SpriteCount.Get()));
  archive.WriteInt(int(m_SpriteSize.Get()));
  archive.WriteInt(int(m_Transparency.Get()));
  archive.WriteLong(long(m_BlendMode.Get()));
  archive.WriteUInt(unsigned(m_Color.Get()));
  archive.WriteFloat(m_PhaseSpeed);
  archive.WriteFloat(m_PhaseMin);
  archive.WriteFloat(m_PhaseMax);
  archive.WriteFloat(m_SizeFactorMin);
  archive.WriteFloat(m_SizeFactorMax);
  WriteFileLink(archive, m_SpriteImage);
  WriteFileLink(archive, m_SecondImage);
  archive.WriteInt(int(m_ReservedCount));
  archive.WriteFloat(m_ReservedValue);
  archive.WriteInt(int(m_FrameCount));
  archive.WriteFloat(m_FrameRate);
  archive.WriteByte(static_cast<unsigned char>(m_Strip ? 1 : 0));
  archive.WriteLong(long(m_ImageKind));
  archive.WriteLong(long(m_FlipVertical.Get()));
  archive.WriteLong(long(m_FlipHorizontal.Get()));
  archive.WriteLong(long(m_RefreshOnFrame.Get()));
  archive.WriteInt(int(m_AnimationSpeed.Get()));
}

void DS_BaseSpriteProp::ConvertLegacyImages() {
  // A description that already has a sprite image link is left alone, so a second call changes
  // nothing.
  if (!m_SpriteImage.Path().empty()) return;
  // Without the document's store the inline records have nowhere to become links.
  if (!g_DocResManager) return;
  DS_ImageFileLink link;
  g_DocResManager->MakeAnimatedImageLink(m_LegacyFrameDelays, m_LegacyFrames, link);
  m_SpriteImage.StoreKey(link.Path(), link.Stamp());
  // The second image is converted only when its inline record has both data and a nonzero size.
  if (m_LegacySecondImage.data && m_LegacySecondImage.size) {
    DS_ImageFileLink second;
    g_DocResManager->MakeImageLink(m_LegacySecondImage, second);
    m_SecondImage.StoreKey(second.Path(), second.Stamp());
  }
  // The inline lists are emptied only after a conversion. The early returns above keep them in
  // place for a later call.
  m_LegacyFrames.clear();
  m_LegacyFrameDelays.clear();
}
