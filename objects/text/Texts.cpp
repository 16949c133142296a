/*
 * Reads, writes and draws the three text objects. A static text keeps its drawn picture under a
 * GUID key in the document resource manager's texture table: WritePart copies the picture into the
 * table before writing the record, and LoadResources looks it up again by the same key. The
 * scrolling text reuses the static text's sprite and picture and moves texture offsets each frame,
 * which its effect reads as "Shift"; the link adds a hit test on the text's rectangle. Each
 * derived reader reads its own fields first, then the static text's nested record through
 * ReadPart.
 */
#include "objects/text/Texts.h"

#include "core/archive/ReaderRegistry.h"
#include "core/document/DocResManager.h"
#include "core/params/StoredParams.h"
#include "core/render/D3DUtil.h"
#include "core/render/StageView.h"
#include "layers/DS_ABRender.h"
#include "layers/RecordHead.h"
#include "objects/sprites/SpriteObjects.h"
#include "platform/effect/Effect.h"

#include <objbase.h>
#include <windows.h>

#include <cmath>

DS_REGISTER_OBJECT_READER(DS_StaticTextConstructor);
DS_REGISTER_OBJECT_READER(DS_ScrollingTextConstructor);
DS_REGISTER_OBJECT_READER(DS_TextLinkConstructor);

namespace {

// An old timing value: tenths of what the time line keeps. A negative one (a damaged
// record) counts as none rather than wrapping to a wait of months.
unsigned OldTiming(int value) { return value > 0 ? unsigned(value / 10) : 0u; }

// Bridges an int field and the archive's long reader. The long starts from the field's current
// value, and the result is narrowed back to int.
void ReadLongInto(DS_IOF_Virtual& archive, int& target) {
  long value = target;
  archive.ReadLong(value);
  target = int(value);
}

// The end of a texture coordinate range that tiles the picture `extent / span` times. A
// span of 0 (or one that is not a number) would give no usable range: the picture is then
// shown once, whole.
float TileEnd(float extent, float span) {
  // Example: an extent of 512 over a span of 256 gives 2, so the picture is shown twice across; a
  // span of 0 gives infinity and falls back to 1.
  const float end = extent / span;
  return std::isfinite(end) ? end : 1.0f;
}

}  // namespace

// =======================================================================================
// Static text

DS_StaticTextConstructor::DS_StaticTextConstructor() {
  MakeOwnKey();
  m_Color.StoreWithSnapshot(0x000000FFul);
  TimeLine().m_FadeTarget.StoreWithSnapshot(DS_TimeLineControl::kFadeColorAlpha);
}

void DS_StaticTextConstructor::MakeOwnKey() {
  GUID g{};
  // If the call fails, the GUID is value-initialised again rather than kept with whatever the call
  // left in it.
  if (FAILED(CoCreateGuid(&g))) g = GUID{};
  m_TextKey = DS_GuidKey(g);
  m_TextKeyFlag = 1;
}

bool DS_StaticTextConstructor::ReadPart(DS_IOF_Virtual& archive) {
  // The version that ReadKnownRecordHead returns decides which optional blocks ReadFields expects.
  // Success means only that the archive has not failed along the way.
  DS_StaticTextConstructor::ReadFields(archive, ReadKnownRecordHead(archive));
  return !archive.Failed();
}

void DS_StaticTextConstructor::ReadFields(DS_IOF_Virtual& archive, unsigned version) {
  ReadStoredLong(archive, m_TextParam1);
  ReadStoredLong(archive, m_TextParam2);
  // The string starts from the current text before it is read.
  std::wstring text = m_Text.Get();
  archive.ReadString(text);
  m_Text.Store(text);
  ReadLongInto(archive, m_Font.height);
  archive.ReadInt(m_Font.weight);
  ReadLongInto(archive, m_Font.third);
  archive.ReadString(m_Font.faceName);
  // Only version 1 records carry these four timing values; they are applied to the time line after
  // the base part has been read.
  int old[4] = {0, 0, 0, 0};
  if (version < 2) {
    for (int& value : old) archive.ReadInt(value);
  }
  if (version > 2) {
    // The key read from the record replaces the one the constructor made; a version 2 record
    // leaves the constructor's key in place.
    GUID g = m_TextKey.guid;
    ReadGuid(archive, g);
    std::wstring name;
    archive.ReadString(name);
    m_TextKey = DS_GuidKey(g, name);
    archive.ReadByte(m_TextKeyFlag);
  }
  DS_StatBaseFXCtrl::ReadPart(archive);
  // Old timings are applied only to a version 1 record that read cleanly, so a damaged record does
  // not overwrite the time line with zeros.
  if (version >= 2 || archive.Failed()) return;
  DS_TimeLineControl& line = TimeLine();
  // A shown time of 0 meant the text was always visible. For example, old values {20, 30, 0, 50}
  // only set the mode, while {20, 30, 100, 50} give a 10 shown time, a 5 hidden time and fades of
  // 2 and 3.
  if (old[2] == 0) {
    line.m_Mode.Set(DS_TimeLineControl::kModeAlways);
    return;
  }
  line.m_HiddenTime.minimum.Set(OldTiming(old[3]));
  line.m_HiddenTime.maximum.Set(OldTiming(old[3]));
  line.m_ShownTime.minimum.Set(OldTiming(old[2]));
  line.m_ShownTime.maximum.Set(OldTiming(old[2]));
  line.m_FadeInTime.Set(OldTiming(old[0]));
  line.m_FadeOutTime.Set(OldTiming(old[1]));
}

void DS_StaticTextConstructor::WritePart(DS_IOF_Virtual& archive) {
  // The picture travels with the document, at the size the text is shown.
  if (g_DocResManager && m_TextTexture) {
    ComRef<IDirect3DTexture9> copy;
    IDirect3DTexture9* raw = nullptr;
    CreateTextureCopy(m_Width.Get(), m_Height.Get(), m_TextTexture.Get(), &raw, D3DFMT_A8R8G8B8);
    copy.Attach(raw);
    // A failed copy keeps the picture the table has rather than losing it.
    if (copy) (*g_DocResManager)[m_TextKey] = copy;
  }
  WriteRecordHead(archive, L"DS_StaticTextConstructor", kVersion);
  archive.WriteLong(long(m_TextParam1.Get()));
  archive.WriteLong(long(m_TextParam2.Get()));
  archive.WriteString(m_Text.Get());
  archive.WriteLong(long(m_Font.height));
  archive.WriteInt(m_Font.weight);
  archive.WriteLong(long(m_Font.third));
  archive.WriteString(m_Font.faceName);
  WriteGuid(archive, m_TextKey.guid);
  archive.WriteString(m_TextKey.name);
  archive.WriteByte(m_TextKeyFlag);
  DS_StatBaseFXCtrl::WritePart(archive);
}

void DS_StaticTextConstructor::LoadResources() {
  if (!m_Flag) MakeOwnKey();
  DS_StatBaseFXCtrl::LoadResources();
  // The old picture is dropped first, so a key missing from the table leaves no picture rather
  // than a stale one.
  m_TextTexture.Reset();
  if (!g_DocResManager) return;
  // Looked up, not made: a key the document lacks adds no empty slot to the table.
  auto& table = g_DocResManager->Tables().guidTextures;
  const auto found = table.find(m_TextKey);
  if (found != table.end()) m_TextTexture = found->second;
}

void DS_StaticTextConstructor::UpdateSprite(DS_SpriteState& s) {
  s.position = m_Centre.Get();
  s.halfWidth = float(m_Width.Get()) * 0.5f;
  s.halfHeight = float(m_Height.Get()) * 0.5f;
  SpriteColor(s);
}

bool DS_StaticTextConstructor::PrepareEffect(DS_ABRender& render, ParticleGeomArray& geometry) {
  Effect* effect = m_Effect.Get();
  if (!effect) return false;
  effect->SetTechnique("CommonVretexColor");
  // Without a picture the rectangle is drawn with none bound.
  effect->SetTexture("Texture1", m_TextTexture.Get());
  // The rectangle is drawn here with this effect, and the false result tells the caller not to
  // draw it again.
  render.DrawMesh(DrawableMesh(geometry), &effect);
  return false;
}

// =======================================================================================
// Scrolling text

void DS_ScrollingTextConstructor::Write(DS_IOF_Virtual& archive) {
  WriteRecordHead(archive, L"DS_ScrollingTextConstructor", kVersion);
  WriteStoredInt(archive, m_ScrollPeriod.Get());
  archive.WriteLong(long(m_ScrollDirection.Get()));
  archive.WriteFloat(m_VSpan);
  archive.WriteFloat(m_USpan);
  DS_StaticTextConstructor::WritePart(archive);
}

void DS_ScrollingTextConstructor::ReadFields(DS_IOF_Virtual& archive, unsigned version) {
  ReadStoredInt(archive, m_ScrollPeriod);
  ReadStoredLong(archive, m_ScrollDirection);
  if (version > 1) {
    archive.ReadFloat(m_VSpan);
    archive.ReadFloat(m_USpan);
  }
  DS_StaticTextConstructor::ReadPart(archive);
}

float DS_ScrollingTextConstructor::ShiftOf(float offset) {
  const float f = offset - std::trunc(offset);
  return f > 0.0f ? 3.0f * f - 1.0f : 3.0f * f + 1.0f;
}

void DS_ScrollingTextConstructor::UpdateSprite(DS_SpriteState& s) {
  DS_StaticTextConstructor::UpdateSprite(s);
  const int direction = m_ScrollDirection.Get();
  // While hidden, both offsets go back to 0, so the text starts scrolling from the same place each
  // time it reappears (not from the 1/3 that m_OffsetY starts with).
  if (TimeLine().GetState() == kTimeLineInvisible) {
    m_OffsetX = 0.0f;
    m_OffsetY = 0.0f;
  } else if (m_ScrollPeriod.Get() != 0) {
    // A period of 0 would move the text by an infinite step: such a text stands still.
    const float step = FrameStep() / float(m_ScrollPeriod.Get());
    // fmod keeps the sign, and so the fraction that "Shift" is made of.
    switch (direction) {
      case 0: m_OffsetX = std::fmod(m_OffsetX + step, 1.0f); break;
      case 1: m_OffsetX = std::fmod(m_OffsetX - step, 1.0f); break;
      case 2: m_OffsetY = std::fmod(m_OffsetY + step, 1.0f); break;
      case 3: m_OffsetY = std::fmod(m_OffsetY - step, 1.0f); break;
      default: break;
    }
  }
  // A horizontal direction fills the second Shift component and a vertical one the first. A
  // negative direction also counts as horizontal, and one above 3 as vertical.
  if (direction < 2) {
    m_Shift[0] = 0.0f;
    m_Shift[1] = ShiftOf(m_OffsetX);
  } else {
    m_Shift[0] = ShiftOf(m_OffsetY);
    m_Shift[1] = 0.0f;
  }
  s.uRange[0] = 0.0f;
  s.uRange[1] = TileEnd(float(m_Width.Get()), m_USpan);
  s.vRange[0] = 0.0f;
  s.vRange[1] = TileEnd(float(m_Height.Get()), m_VSpan);
}

// This effect is only set up here; the true result leaves the drawing to the caller.
bool DS_ScrollingTextConstructor::PrepareEffect(DS_ABRender&, ParticleGeomArray&) {
  Effect* effect = m_Effect.Get();
  if (!effect) return false;
  effect->SetTechnique("ScrollText");
  effect->SetFloatArray("Shift", m_Shift, 2);
  effect->SetTexture("Texture1", m_TextTexture.Get());
  return true;
}

// =======================================================================================
// Text link

void DS_TextLinkConstructor::Write(DS_IOF_Virtual& archive) {
  WriteRecordHead(archive, L"DS_TextLinkConstructor", kVersion);
  WriteStoredInt(archive, m_LinkValue.Get());
  DS_StaticTextConstructor::WritePart(archive);
}

void DS_TextLinkConstructor::ReadFields(DS_IOF_Virtual& archive, unsigned) {
  ReadStoredInt(archive, m_LinkValue);
  DS_StaticTextConstructor::ReadPart(archive);
}

bool DS_TextLinkConstructor::HitTest(float x, float y) {
  D3DXVECTOR3 p;
  // The window point is scaled by the layout's factors and then turned into stage coordinates, the
  // space that the centre is in.
  DS_ScreenLayout::ToStageCoordinates(p, g_ScreenLayout, x * g_ScreenLayout.scaleX, y * g_ScreenLayout.scaleY, 0.0f);
  const D3DXVECTOR3 centre = m_Centre.Get();
  // Unsigned division halves the sizes before the conversion: a width of 101 gives 50 on each
  // side.
  const float w = float(m_Width.Get() / 2u);
  const float h = float(m_Height.Get() / 2u);
  return centre.x - w <= p.x && p.x <= centre.x + w && centre.y - h <= p.y && p.y <= centre.y + h;
}

bool DS_TextLinkConstructor::OnMouseOver(float x, float y) {
  // A hidden link does not react to the pointer at all, even where it would hit.
  if (TimeLine().GetState() == kTimeLineInvisible || !HitTest(x, y)) return false;
  SetCursor(LoadCursorW(nullptr, IDC_HAND));
  return true;
}

void DS_TextLinkConstructor::OnClick(float x, float y) {
  if (TimeLine().GetState() != kTimeLineInvisible) HitTest(x, y);
}
