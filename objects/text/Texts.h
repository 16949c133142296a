#pragma once
// The text objects: a line or block of text that the document carries already drawn, as
// a picture in the resource manager's GUID texture table. Each draws one textured
// rectangle with its effect: still (static text), scrolling endlessly in one of four
// directions (scrolling text), or still with a hand pointer over it (text link). The
// text, its font and two further values are only kept for the document. Drawn through
// DS_FXObj.
#include "core/document/FileLink.h"
#include "core/document/ResourceKeys.h"
#include "objects/sprites/SpriteSystem.h"

#include <string>

class DS_StaticTextConstructor : public DS_StatBaseFXCtrl {
public:
  // A key of its own (a new GUID, no name), a red sprite colour, and a time line that
  // fades the colour.
  DS_StaticTextConstructor();
  DS_StaticTextConstructor(const DS_StaticTextConstructor& other) = default;

  DS_StaticTextConstructor* Clone() override { return new DS_StaticTextConstructor(*this); }
  void Write(DS_IOF_Virtual& archive) override { WritePart(archive); }
  // Versions 1 to 3 (3 written). Version 1 kept four timing values where version 3 keeps
  // the key; version 2 has neither, and the constructor's key stays.
  void ReadFields(DS_IOF_Virtual& archive, unsigned version);
  bool ReadPart(DS_IOF_Virtual& archive);
  // Stores a copy of the picture under the key (at the base's width and height), then the
  // record.
  void WritePart(DS_IOF_Virtual& archive);

  // An unplaced description takes a new key; the effect and centre; the key's picture.
  void LoadResources() override;
  // At the centre, the base's width and height, the sprite colour.
  void UpdateSprite(DS_SpriteState& sprite) override;
  // Draws the sprite itself with "CommonVretexColor"; false, so it is not drawn twice.
  bool PrepareEffect(DS_ABRender& render, ParticleGeomArray& geometry) override;

  // A new GUID with an empty name, made here.
  void MakeOwnKey();

  static constexpr unsigned kVersion = 3;

  MediaParamT<int> m_TextParam1{0};
  MediaParamT<int> m_TextParam2{0};
  MediaParamT<std::wstring> m_Text;
  FontMediaParam m_Font;
  DS_GuidKey m_TextKey;
  unsigned char m_TextKeyFlag = 1;
  ComRef<IDirect3DTexture9> m_TextTexture;
};

class DS_ScrollingTextConstructor : public DS_StaticTextConstructor {
public:
  DS_ScrollingTextConstructor() = default;
  DS_ScrollingTextConstructor(const DS_ScrollingTextConstructor& other) = default;

  DS_ScrollingTextConstructor* Clone() override { return new DS_ScrollingTextConstructor(*this); }
  void Write(DS_IOF_Virtual& archive) override;
  // Versions 1 and 2 (2 written); the spans only from version 2.
  void ReadFields(DS_IOF_Virtual& archive, unsigned version);

  // The static text's, then the offsets move by the frame step over the period (both 0
  // while hidden), "Shift" follows, and the picture tiles by the spans.
  void UpdateSprite(DS_SpriteState& sprite) override;
  // "ScrollText" with "Shift" and the picture; true, the runtime object draws.
  bool PrepareEffect(DS_ABRender& render, ParticleGeomArray& geometry) override;

  // The "Shift" component of an offset: three units per unit of offset, restarting at
  // every whole offset.
  static float ShiftOf(float offset);

  static constexpr unsigned kVersion = 2;

  MediaParamT<unsigned> m_ScrollPeriod{0u};
  MediaParamT<int> m_ScrollDirection{0};
  float m_VSpan = 0.0f;
  float m_USpan = 0.0f;
  // Kept within (-1, 1): only the fraction moves the text, and a sum that grew for months
  // would have no fraction left to move.
  float m_OffsetX = 0.0f;
  float m_OffsetY = 1.0f / 3.0f;
  float m_Shift[2] = {0.0f, 0.0f};
};

class DS_TextLinkConstructor : public DS_StaticTextConstructor {
public:
  DS_TextLinkConstructor() = default;
  DS_TextLinkConstructor(const DS_TextLinkConstructor& other) = default;

  DS_TextLinkConstructor* Clone() override { return new DS_TextLinkConstructor(*this); }
  void Write(DS_IOF_Virtual& archive) override;
  // Version 1, the only one: the version is not looked at.
  void ReadFields(DS_IOF_Virtual& archive, unsigned version);

  // A window point inside the text's rectangle (edges included), in picture pixels.
  bool HitTest(float x, float y) override;
  // Over a shown link the pointer becomes the hand.
  bool OnMouseOver(float x, float y) override;
  // A click does nothing beyond its hit test.
  void OnClick(float x, float y) override;

  static constexpr unsigned kVersion = 1;

  MediaParamT<unsigned> m_LinkValue{0u};
};
