#include "layers/FakeUndervater.h"

#include "core/archive/ReaderRegistry.h"
#include "core/params/StoredParams.h"
#include "core/render/Device.h"
#include "core/render/StageView.h"
#include "layers/RecordHead.h"

#include <memory>

DS_REGISTER_LIGHT_READER(FakeUndervater);

bool FakeUndervater::ReadFields(DS_IOF_Virtual& archive, unsigned version) {
  if (version < 2) {
    ReadStoredInt(archive, m_Effect.m_Speed, true);
    const unsigned halved = HalvedSpeed(m_Effect.m_Speed.Get());
    m_Effect.m_Speed.Set(halved);
  } else {
    std::unique_ptr<DS_UnderwaterFX> effect(new DS_UnderwaterFX());
    effect->ReadPart(archive);
    // A damaged effect record leaves the layer's effect as it was rather than half-read.
    if (archive.Failed()) return false;
    m_Effect = *effect;
  }
  if (archive.Failed()) return false;
  return ReadPart(archive) && !archive.Failed();
}

void FakeUndervater::Write(DS_IOF_Virtual& archive) {
  WriteRecordHead(archive, L"FakeUndervater", kVersion);
  m_Effect.Write(archive);
  WritePart(archive);
}

void FakeUndervater::CreateDeviceObjects() {
  DS_2D_Light::CreateDeviceObjects();
  ComRef<IDirect3DTexture9> noMask;
  m_Effect.LoadResources(noMask);
}

bool FakeUndervater::NeedsSceneTexture() {
  // The scene always goes off screen, objects or not; only an effect that failed to load
  // (which could not bring it back) leaves it on the back buffer.
  return m_Effect.GetEffect() != nullptr;
}

void FakeUndervater::FinishFrame(bool perMonitor) {
  // Null when no off-screen pass began (no targets after a failed reset): the scene is
  // then on the back buffer already, and compositing would cover it.
  if (IDirect3DTexture9* scene = ResolveSceneForComposite()) {
    SetBackground(scene);
    m_Effect.Render(*this);
  }
  if (!perMonitor && g_StageView && g_Device) g_StageView->RenderBorders();
}

void FakeUndervater::UpdateFrame(double time) {
  m_Camera.Update(time);
  m_Effect.UpdateFrame(time);
}

bool FakeUndervater::CollectBounds(DS_BoundsList& bounds) {
  bounds.push_back(DS_BoundsRect{0.0f, 0.0f, float(m_Picture.width), float(m_Picture.height)});
  return true;
}
