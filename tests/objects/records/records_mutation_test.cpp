// Damaged records of every registered scene-object class (sprites, particles, text, 3D
// objects, shader effects, sounds) and every layer class, from the document builder's rows
// in make_record_fixtures.py (every stored version the readers know).
// - The whole record reads to its end without failing.
// - Cut short at every length, it reports the failure through the archive.
// - With each byte flipped (^ 0xFF, ^ 0x80: inflated counts, sizes and values, damaged
//   class names), read as a document reads it (an object in a slide's object list, a layer
//   in a slide), it either reads (the object or layer is there and the archive has not
//   failed) or the archive reports the failure; a class name that no registry knows is a
//   failure too, since nothing after it can be found. Never a crash, a hang or an
//   allocation out of proportion to the record. An object that read runs a few frames
//   without a device; one built while the archive failed is never used, as the document
//   loader discards the whole document then. The layers are not drawn (they draw only on a
//   device).
#include "core/archive/DS_IOF.h"
#include "core/archive/DS_IOF_Writer.h"
#include "core/archive/ReaderRegistry.h"
#include "core/render/StageView.h"
#include "core/scene/DS_ABObj.h"
#include "layers/DS_2D_Light.h"
#include "layers/DS_SlideContainer.h"

#include "layer_record_fixtures.h"
#include "sprite_record_fixtures.h"

#include "tests/support/RecordRead.h"
#include "tests/support/LayerRecordRead.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using ReadResult = tw_test::RecordReadResult;

ReadResult Read(const std::vector<unsigned char>& bytes) { return tw_test::ReadRecord(bytes.data(), bytes.size()); }

// A description that read builds its runtime object and lives through a few frames.
void RunFrames(DS_ABObj_Constructor& description) {
  std::unique_ptr<DS_ABObj> object(description.CreateRuntimeObject());
  if (!object) return;
  for (float t : {0.0f, 0.05f, 0.3f, 1.7f}) object->AdvanceTime(t);
}

// A record read as a slide reads its objects: a list of one, through the list reader.
struct ListedRead {
  std::vector<std::unique_ptr<DS_ABObj_Constructor>> objects;
  bool failed = true;
};

ListedRead ReadAsListed(const std::vector<unsigned char>& record) {
  DS_IOF_W list;
  list.WriteUInt(1);
  list.WriteRaw(record.data(), record.size());
  ResourceBuffer source(list.Bytes().data(), list.Bytes().size());
  DS_IOF_R<ResourceBuffer> archive(&source);
  ListedRead result;
  ReadObjectList(archive, ReadSceneObject, [&](DS_ABObj_Constructor* o) { result.objects.emplace_back(o); });
  result.failed = archive.Failed();
  return result;
}

class RecordMutation : public testing::TestWithParam<RecordFixture> {
protected:
  void SetUp() override {
    g_ScreenLayout.pictureWidth = 320;
    g_ScreenLayout.pictureHeight = 200;
  }
  std::vector<unsigned char> Bytes() const {
    return std::vector<unsigned char>(GetParam().bytes, GetParam().bytes + GetParam().size);
  }
};

TEST_P(RecordMutation, TheWholeRecordReadsExactly) {
  ReadResult r = Read(Bytes());
  ASSERT_NE(r.object, nullptr);
  EXPECT_FALSE(r.failed);
  EXPECT_EQ(r.remaining, 0u) << "the reader left bytes of its own record";
  RunFrames(*r.object);
}

TEST_P(RecordMutation, EveryTruncationReportsTheFailure) {
  const std::vector<unsigned char> whole = Bytes();
  for (size_t n = 0; n < whole.size(); ++n) {
    SCOPED_TRACE(testing::Message() << "cut at " << n << " of " << whole.size());
    // The first n bytes in place (an empty vector would hand over no source at all). The
    // reader reads the same fields as for the whole record, so it runs out of bytes.
    ReadResult r = tw_test::ReadRecord(whole.data(), n);
    EXPECT_TRUE(r.failed);
  }
}

TEST_P(RecordMutation, FlippedBytesAndInflatedValuesReadOrFail) {
  const std::vector<unsigned char> whole = Bytes();
  for (size_t i = 0; i < whole.size(); ++i) {
    for (unsigned char pattern : {0xFF, 0x80}) {
      std::vector<unsigned char> damaged = whole;
      damaged[i] ^= pattern;
      SCOPED_TRACE(testing::Message() << "byte " << i << " ^ " << int(pattern));
      ListedRead r = ReadAsListed(damaged);
      if (r.failed) continue;
      // Nothing failed: the one record came back as an object. A value that still reads (a
      // count, a size, a speed, an angle) must give a system that runs without a device.
      ASSERT_EQ(r.objects.size(), 1u) << "no object and no failure reported";
      ASSERT_NE(r.objects[0], nullptr);
      RunFrames(*r.objects[0]);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Classes, RecordMutation, testing::ValuesIn(kRecordFixtures),
                         [](const testing::TestParamInfo<RecordFixture>& info) {
                           return std::string(info.param.name);
                         });

// The layers: the same damage, read through the layer registry as a slide reads its layer.
tw_test::LayerReadResult ReadLayer(const std::vector<unsigned char>& bytes) {
  return tw_test::ReadLayerRecord(bytes.data(), bytes.size());
}

// A layer record read as a slide reads its layer: inside a slide record (version 5, its
// fields before the layer, then two empty object lists), through the slide registry.
struct SlideRead {
  std::unique_ptr<DS_SlideContainer> slide;
  bool failed = true;
};

SlideRead ReadInSlide(const std::vector<unsigned char>& layerRecord) {
  DS_IOF_W w;
  w.WriteString(L"DS_SlideContainer");
  w.WriteUInt(5);
  w.WriteLong(0);  // mode
  w.WriteFloat(1.0f);  // fade in, fade out, show time
  w.WriteFloat(1.0f);
  w.WriteFloat(10.0f);
  w.WriteLong(0);  // spare value
  w.WriteString(L"slide");
  w.WriteInt(1000);  // loop length
  w.WriteRaw(layerRecord.data(), layerRecord.size());
  w.WriteUInt(0);  // objects
  w.WriteUInt(0);  // sounds
  ResourceBuffer source(w.Bytes().data(), w.Bytes().size());
  DS_IOF_R<ResourceBuffer> archive(&source);
  SlideRead result;
  result.slide.reset(ReadSlideObject(archive));
  result.failed = archive.Failed();
  return result;
}

class LayerRecordMutation : public testing::TestWithParam<LayerRecordFixture> {
protected:
  std::vector<unsigned char> Bytes() const {
    return std::vector<unsigned char>(GetParam().bytes, GetParam().bytes + GetParam().size);
  }
};

TEST_P(LayerRecordMutation, TheWholeRecordReadsExactly) {
  tw_test::LayerReadResult r = ReadLayer(Bytes());
  ASSERT_NE(r.layer, nullptr);
  EXPECT_FALSE(r.failed);
  EXPECT_EQ(r.remaining, 0u) << "the reader left bytes of its own record";
}

TEST_P(LayerRecordMutation, EveryTruncationReportsTheFailure) {
  const std::vector<unsigned char> whole = Bytes();
  for (size_t n = 0; n < whole.size(); ++n) {
    SCOPED_TRACE(testing::Message() << "cut at " << n << " of " << whole.size());
    tw_test::LayerReadResult r = tw_test::ReadLayerRecord(whole.data(), n);
    EXPECT_TRUE(r.failed);
  }
}

TEST_P(LayerRecordMutation, FlippedBytesAndInflatedValuesReadOrFail) {
  const std::vector<unsigned char> whole = Bytes();
  for (size_t i = 0; i < whole.size(); ++i) {
    for (unsigned char pattern : {0xFF, 0x80}) {
      std::vector<unsigned char> damaged = whole;
      damaged[i] ^= pattern;
      SCOPED_TRACE(testing::Message() << "byte " << i << " ^ " << int(pattern));
      SlideRead r = ReadInSlide(damaged);
      ASSERT_NE(r.slide, nullptr) << "the slide's own fields are whole";
      EXPECT_TRUE(r.failed || r.slide->HasLayer()) << "no layer and no failure reported";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Layers, LayerRecordMutation, testing::ValuesIn(kLayerRecordFixtures),
                         [](const testing::TestParamInfo<LayerRecordFixture>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
