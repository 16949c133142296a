// Records of the explosion and the text objects, every stored version, from bytes the
// document builder wrote (make_fixtures.py): read through the registry into the right
// class with every value in place, old timing values turned into the time line, and the
// current versions written back byte for byte.
#include "objects/sprites/Explosion.h"
#include "objects/text/Texts.h"

#include "explosion_text_fixtures.h"
#include "tests/support/RecordRead.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

using tw_test::Fixture;

// The stat-FX part of every fixture (STAT in make_fixtures.py).
void ExpectStatPart(const DS_StatBaseFXCtrl& d) {
  EXPECT_EQ(d.m_Centre.Get().x, 160.0f);
  EXPECT_EQ(d.m_Centre.Get().y, 100.0f);
  EXPECT_EQ(d.m_Height.Get(), 32u);
  EXPECT_EQ(d.m_Width.Get(), 128u);
  EXPECT_EQ(d.m_EffectLink.Path(), L"fx\\text.fx");
  EXPECT_EQ(d.m_SpriteSize.Get(), 64u);
  EXPECT_EQ(d.m_Color.Get(), 0x336699u);
  EXPECT_EQ(d.m_SpriteImage.Path(), L"grad.png");
  EXPECT_EQ(d.m_SecondImage.Path(), L"noise.png");
  EXPECT_EQ(d.m_AnimationSpeed.Get(), 150u);  // the last field of the record
  EXPECT_EQ(d.m_Speed.Get(), 75u);
  EXPECT_EQ(d.Name(), L"thing");
}

void ExpectExplosion(const DS_ExplosionConstructor& d) {
  EXPECT_EQ(d.m_NoiseParamA.Get(), 30u);
  EXPECT_FLOAT_EQ(d.m_NoiseParamA.Derived(), 0.7f);  // 1 - 0.01 x 30
  EXPECT_FLOAT_EQ(d.m_NoiseParamB.Derived(), 0.2f);
  EXPECT_FLOAT_EQ(d.m_NoiseParamC.Derived(), 0.5f);
  EXPECT_EQ(d.m_DriftDirection.Get(), 90u);
  EXPECT_EQ(d.m_DriftSpeed.Get(), 80u);
  EXPECT_FLOAT_EQ(d.m_DriftSpeed.Derived(), 0.4f);  // 0.005 x 80
  EXPECT_EQ(d.m_Seed.Get(), 4242u);
  EXPECT_EQ(d.m_RandomEachTime.Get(), 3);
  EXPECT_EQ(d.m_SecondColor.Get(), 0x0080FFu);
  ExpectStatPart(d);
}

// The text part of every text fixture (TEXT in make_fixtures.py), key included or not.
void ExpectText(const DS_StaticTextConstructor& d, bool storedKey) {
  EXPECT_EQ(d.m_TextParam1.Get(), 7);
  EXPECT_EQ(d.m_TextParam2.Get(), -3);
  EXPECT_EQ(d.m_Text.Get(), L"Hello");
  EXPECT_EQ(d.m_Font.height, 24);
  EXPECT_EQ(d.m_Font.weight, 400);
  EXPECT_EQ(d.m_Font.third, 2);
  EXPECT_EQ(d.m_Font.faceName, L"Tahoma");
  const GUID stored = {0x0A1B2C3D, 0x4E5F, 0x6071, {0x82, 0x93, 0xA4, 0xB5, 0xC6, 0xD7, 0xE8, 0xF9}};
  if (storedKey) {
    EXPECT_TRUE(IsEqualGUID(d.m_TextKey.guid, stored));
    EXPECT_EQ(d.m_TextKeyFlag, 0);
  } else {
    // The key the constructor made stays.
    EXPECT_FALSE(IsEqualGUID(d.m_TextKey.guid, stored));
    EXPECT_FALSE(IsEqualGUID(d.m_TextKey.guid, GUID{}));
    EXPECT_EQ(d.m_TextKeyFlag, 1);
  }
  ExpectStatPart(d);
}

void ExpectTimeLine(const DS_ABObj_Constructor& d, int mode, unsigned fadeIn, unsigned fadeOut, unsigned shown,
                    unsigned hidden) {
  const DS_TimeLineControl& line = d.TimeLine();
  EXPECT_EQ(line.m_Mode.Get(), mode);
  EXPECT_EQ(line.m_FadeInTime.Get(), fadeIn);
  EXPECT_EQ(line.m_FadeOutTime.Get(), fadeOut);
  EXPECT_EQ(line.m_ShownTime.minimum.Get(), shown);
  EXPECT_EQ(line.m_ShownTime.maximum.Get(), shown);
  EXPECT_EQ(line.m_HiddenTime.minimum.Get(), hidden);
  EXPECT_EQ(line.m_HiddenTime.maximum.Get(), hidden);
}

template <class T>
const T& As(DS_ABObj_Constructor* o) {
  const T* typed = dynamic_cast<const T*>(o);
  if (!typed) throw std::runtime_error("the record read into another class");
  return *typed;
}

struct RecordCase {
  Fixture fixture;
  bool current;  // written back in the same layout
  std::function<void(DS_ABObj_Constructor*)> check;
};

// The time line the fixtures store: random cycle, fade-in 70, the rest the builder's
// defaults (fade-out 50, shown and hidden 100).
const RecordCase kRecordCases[] = {
    {TW_FIXTURE(ExplosionV2), true,
     [](DS_ABObj_Constructor* o) {
       ExpectExplosion(As<DS_ExplosionConstructor>(o));
       ExpectTimeLine(*o, 1, 70, 50, 100, 100);
     }},
    {TW_FIXTURE(ExplosionV1), false,
     [](DS_ABObj_Constructor* o) {
       ExpectExplosion(As<DS_ExplosionConstructor>(o));
       // 250 / 10, 120 / 10, 400 / 10, (305 + 97) / 10.
       ExpectTimeLine(*o, 1, 25, 12, 40, 40);
     }},
    {TW_FIXTURE(StaticTextV3), true,
     [](DS_ABObj_Constructor* o) {
       ExpectText(As<DS_StaticTextConstructor>(o), true);
       ExpectTimeLine(*o, 1, 70, 50, 100, 100);
     }},
    {TW_FIXTURE(StaticTextV2), false,
     [](DS_ABObj_Constructor* o) {
       ExpectText(As<DS_StaticTextConstructor>(o), false);
       ExpectTimeLine(*o, 1, 70, 50, 100, 100);
     }},
    {TW_FIXTURE(StaticTextV1), false,
     [](DS_ABObj_Constructor* o) {
       ExpectText(As<DS_StaticTextConstructor>(o), false);
       // Fade-in 150 / 10, fade-out 250 / 10, shown 600 / 10, hidden 330 / 10; the mode read.
       ExpectTimeLine(*o, 1, 15, 25, 60, 33);
     }},
    {TW_FIXTURE(StaticTextV1Always), false,
     [](DS_ABObj_Constructor* o) {
       ExpectText(As<DS_StaticTextConstructor>(o), false);
       // A shown time of 0: always shown, every time as read with the time line.
       ExpectTimeLine(*o, 0, 70, 50, 100, 100);
     }},
    {TW_FIXTURE(ScrollingTextV2), true,
     [](DS_ABObj_Constructor* o) {
       const auto& d = As<DS_ScrollingTextConstructor>(o);
       EXPECT_EQ(d.m_ScrollPeriod.Get(), 4u);
       EXPECT_EQ(d.m_ScrollDirection.Get(), 3);
       EXPECT_EQ(d.m_VSpan, 16.0f);
       EXPECT_EQ(d.m_USpan, 64.0f);
       ExpectText(d, true);
     }},
    {TW_FIXTURE(ScrollingTextV1), false,
     [](DS_ABObj_Constructor* o) {
       const auto& d = As<DS_ScrollingTextConstructor>(o);
       EXPECT_EQ(d.m_ScrollPeriod.Get(), 2u);
       EXPECT_EQ(d.m_ScrollDirection.Get(), 1);
       EXPECT_EQ(d.m_VSpan, 0.0f);
       EXPECT_EQ(d.m_USpan, 0.0f);
       ExpectText(d, true);
     }},
    {TW_FIXTURE(TextLink), true,
     [](DS_ABObj_Constructor* o) {
       const auto& d = As<DS_TextLinkConstructor>(o);
       EXPECT_EQ(d.m_LinkValue.Get(), 99u);
       ExpectText(d, true);
     }},
};

TEST(ExplosionTextRecords, EveryStoredVersionReadsThroughTheRegistry) {
  for (const RecordCase& c : kRecordCases) {
    SCOPED_TRACE(c.fixture.name);
    tw_test::RecordReadResult r = tw_test::ReadRecord(c.fixture);
    ASSERT_NE(r.object, nullptr);
    EXPECT_FALSE(r.failed);
    EXPECT_EQ(r.remaining, 0u);
    EXPECT_NO_THROW(c.check(r.object.get()));
  }
}

TEST(ExplosionTextRecords, CurrentVersionsWriteBackByteForByte) {
  for (const RecordCase& c : kRecordCases) {
    if (!c.current) continue;
    SCOPED_TRACE(c.fixture.name);
    tw_test::RecordReadResult r = tw_test::ReadRecord(c.fixture);
    ASSERT_NE(r.object, nullptr);
    EXPECT_EQ(tw_test::Written(*r.object), tw_test::Bytes(c.fixture));
  }
}

// The drift direction's vector follows the angle read once the description is copied, as
// the runtime object's clone is.
TEST(ExplosionTextRecords, TheClonedExplosionDriftsAlongTheAngleRead) {
  tw_test::RecordReadResult r = tw_test::ReadRecord(TW_FIXTURE(ExplosionV2));
  auto* d = dynamic_cast<DS_ExplosionConstructor*>(r.object.get());
  ASSERT_NE(d, nullptr);
  std::unique_ptr<DS_ExplosionConstructor> clone(d->Clone());
  EXPECT_NEAR(clone->m_DriftDirection.direction.x, 0.0f, 1e-6f);  // cos 90
  EXPECT_NEAR(clone->m_DriftDirection.direction.y, 1.0f, 1e-6f);  // sin 90
}

}  // namespace
