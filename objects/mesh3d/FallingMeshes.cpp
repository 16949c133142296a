#include "objects/mesh3d/FallingMeshes.h"

#include "core/archive/ReaderRegistry.h"
#include "core/document/TextureCache.h"
#include "core/params/CompositeParams.h"
#include "core/params/StoredParams.h"
#include "core/render/StageView.h"
#include "layers/DS_ABRender.h"
#include "layers/RecordHead.h"
#include "objects/mesh3d/MeshDrawBudget.h"

#include <cmath>
#include <cstdlib>

DS_REGISTER_OBJECT_READER(DS_3D_in_2D_array_Constructor);

double g_LeafClock = 0.0;

namespace {

constexpr float kPi = 3.1415927f;

float PictureWidth() { return float(g_ScreenLayout.pictureWidth); }
float PictureHeight() { return float(g_ScreenLayout.pictureHeight); }

// rand() / 32767: the uniform value every draw here starts from.
float Unit() { return float(std::rand()) / 32767.0f; }

}  // namespace

// ---------------------------------------------------------------------------------------
// DS_SreamAnimParams

DS_SreamAnimParams::DS_SreamAnimParams()
    : m_Size(0u), m_Speed(50u), m_Sway(0u), m_DriftChangeRate(0u), m_Spin(100u) {
  SetDirection(0);
}

DS_SreamAnimParams::DS_SreamAnimParams(const DS_SreamAnimParams& other)
    : m_Size(other.m_Size.Get()),
      m_Speed(other.m_Speed.Get()),
      m_Sway(other.m_Sway.Get()),
      m_DriftChangeRate(other.m_DriftChangeRate.Get()),
      m_Spin(other.m_Spin.Get()),
      m_Drift1(other.m_Drift1),
      m_Drift2(other.m_Drift2),
      m_Angle(other.m_Angle) {}

void DS_SreamAnimParams::SetDirection(unsigned degrees) {
  m_Angle = degrees;
  const float a = float(degrees) * kPi / 180.0f;
  // The first rows of the two rotations, y turned to point down the picture.
  const D3DXVECTOR4 unitX(1.0f, 0.0f, 0.0f, 0.0f);
  D3DXMATRIX rotation;
  D3DXMatrixRotationZ(&rotation, a);
  D3DXVec4Transform(&m_Drift1, &unitX, &rotation);
  D3DXMatrixRotationZ(&rotation, a + 90.0f * kPi / 180.0f);
  D3DXVec4Transform(&m_Drift2, &unitX, &rotation);
  m_Drift1.y = -m_Drift1.y;
  m_Drift2.y = -m_Drift2.y;
}

// ---------------------------------------------------------------------------------------
// DS_SreamAnim

DS_SreamAnim::DS_SreamAnim(const DS_SreamAnimParams* params) : m_Params(params) {
  // Stored scenes look the same only with these four draws in this order.
  const float x = Unit() * PictureWidth();
  const float y = Unit() * PictureHeight();
  D3DXMatrixTranslation(&m_Position, x, y, 0.0f);
  m_Drift = Unit() * 2.0f - 1.0f;
  m_SpeedFactor = 0.07f + Unit() * (0.13f - 0.07f);
}

void DS_SreamAnim::Animate(DS_Frame*) {
  m_Step = std::fabs(float(g_LeafClock - m_LastTime));
  m_LastTime = g_LeafClock;
  // A long stall (a paused slide, a slow frame) moves an instance no further than this.
  if (m_Step > kMaxStep) m_Step = kMaxStep;
  if (!m_Params) return;
  const DS_SreamAnimParams& p = *m_Params;
  const float w = PictureWidth(), h = PictureHeight();
  const float margin = float(p.m_Size.Get()) * 0.5f;
  const float k = float(p.m_Sway.Get()) * 0.02f * m_Drift;
  const float vx = p.m_Drift1.x + p.m_Drift2.x * k;
  const float vy = p.m_Drift1.y + p.m_Drift2.y * k;
  const float s = float(p.m_Speed.Get()) * m_SpeedFactor * m_Step * 50.0f;
  const float sx = vx * s, sy = vy * s;
  float& x = m_Position._41;
  float& y = m_Position._42;
  // An instance that left the picture re-enters at the opposite edge and stays there for
  // this frame.
  if (sy > 0.0f && y > h + margin) {
    x = RandomFloat(0.0f, w);
    y = -margin;
  } else if (sy < 0.0f && y < -margin) {
    x = RandomFloat(0.0f, w);
    y = h + margin;
  } else if (sx > 0.0f && x > w + margin) {
    x = -margin;
    y = RandomFloat(0.0f, h);
  } else if (sx < 0.0f && x < -margin) {
    x = w + margin;
    y = RandomFloat(0.0f, h);
  } else {
    x += sx;
    y += sy;
  }
  // A rate of 0 never changes the drift. The threshold is a fraction: rates above 100
  // shorten the wait instead of making every frame a change.
  const unsigned rate = p.m_DriftChangeRate.Get();
  if (rate != 0 && float(g_LeafClock - m_LastChange) * float(p.m_Speed.Get()) * 0.1f > 100.0f / float(rate)) {
    m_LastChange = g_LeafClock;
    if (std::rand() & 1) m_Drift = RandomFloat(-1.0f, 1.0f);
  }
}

// ---------------------------------------------------------------------------------------
// DS_LeafFallAnim

DS_LeafFallAnim::DS_LeafFallAnim(const DS_SreamAnimParams* params) : DS_SreamAnim(params) {
  for (int c = 0; c < 3; ++c) {
    const bool negative = std::rand() & 1;
    const float size = Unit() * 3.0f + 7.0f;
    m_Rate[c] = negative ? -size : size;
  }
  for (int c = 3; c < kChannels; ++c) {
    const float on = (std::rand() & 1) ? 1.0f : 0.0f;
    const float sign = (std::rand() & 1) ? -1.0f : 1.0f;
    m_Rate[c] = on * sign * (Unit() * 4.0f + 3.0f);
  }
  for (int c = 0; c < kChannels; ++c) m_Angle[c] = m_Rate[c];
}

void DS_LeafFallAnim::Animate(DS_Frame* frame) {
  DS_SreamAnim::Animate(frame);
  if (!frame || !m_Params) return;
  const DS_SreamAnimParams& p = *m_Params;
  // The mesh's sphere becomes size / 2 across. A mesh without a radius would scale by
  // infinity: it gets no size (the runtime object does not draw it either).
  float f = frame->boundingRadius > 0.0f ? float(p.m_Size.Get()) * 0.5f / frame->boundingRadius : 0.0f;
  if (!std::isfinite(f)) f = 0.0f;
  const float spin = m_Step * float(p.m_Spin.Get()) * 0.4f;
  const float rock = m_Step * float(p.m_Sway.Get()) * 0.4f;
  // A turn is a whole number of degrees away from nothing: kept within one, an angle never
  // grows so large that a frame's step is lost to float rounding (a scene plays for days).
  for (int c = 0; c < 3; ++c) m_Angle[c] = std::fmod(m_Angle[c] + m_Rate[c] * spin, 360.0f);
  for (int c = 3; c < kChannels; ++c) m_Angle[c] = std::fmod(m_Angle[c] + m_Rate[c] * rock, 360.0f);
  float a[kChannels];
  for (int c = 0; c < kChannels; ++c) a[c] = m_Angle[c] * 2.0f * kPi / 360.0f;

  D3DXMATRIX m, r;
  D3DXMatrixScaling(&m, f, f, f);
  D3DXMatrixRotationX(&r, a[0]);
  D3DXMatrixMultiply(&m, &m, &r);
  D3DXMatrixRotationZ(&r, a[2]);
  D3DXMatrixMultiply(&m, &m, &r);
  D3DXMatrixRotationY(&r, a[1]);
  D3DXMatrixMultiply(&m, &m, &r);
  // The rocking swings the instance about a point 50 units from its centre.
  D3DXMatrixTranslation(&r, 0.0f, 0.0f, 50.0f);
  D3DXMatrixMultiply(&m, &m, &r);
  D3DXMatrixRotationY(&r, a[3]);
  D3DXMatrixMultiply(&m, &m, &r);
  D3DXMatrixRotationX(&r, a[4]);
  D3DXMatrixMultiply(&m, &m, &r);
  D3DXMatrixMultiply(&m, &m, &m_Position);
  D3DXMatrixMultiply(&frame->world, &frame->local, &m);
}

// ---------------------------------------------------------------------------------------
// DS_3D_in_2D_array_Constructor

DS_3D_in_2D_array_Constructor::DS_3D_in_2D_array_Constructor() : m_InstanceCount(0u) {}

DS_3D_in_2D_array_Constructor::DS_3D_in_2D_array_Constructor(const DS_3D_in_2D_array_Constructor& other)
    : DS_ABObj_Constructor(other),
      m_Runtime(other.m_Runtime),
      m_Mesh(other.m_Mesh),
      m_Texture(other.m_Texture),
      m_InstanceCount(other.m_InstanceCount.Get()),
      m_Motion(other.m_Motion) {}

unsigned DS_3D_in_2D_array_Constructor::CappedCount() const {
  const unsigned n = m_InstanceCount.Get();
  return n < kMaxInstances ? n : kMaxInstances;
}

DS_ABObj* DS_3D_in_2D_array_Constructor::CreateRuntimeObject() {
  return new DS_3D_in_2D_array(new DS_3D_in_2D_array_Constructor(*this));
}

void DS_3D_in_2D_array_Constructor::ReadFields(DS_IOF_Virtual& archive, unsigned) {
  // The name comes again in the base part, which has the last word.
  archive.ReadString(m_Name);
  ReadStoredInt(archive, m_InstanceCount);
  archive.ReadResourceRecord(m_Mesh);
  archive.ReadResourceRecord(m_Texture);
  ReadStoredInt(archive, m_Motion.m_Size);
  ReadStoredInt(archive, m_Motion.m_Speed);
  ReadStoredInt(archive, m_Motion.m_Sway);
  ReadStoredInt(archive, m_Motion.m_DriftChangeRate);
  ReadStoredInt(archive, m_Motion.m_Spin);
  int angle = int(m_Motion.Direction());
  archive.ReadInt(angle);
  m_Motion.SetDirection(unsigned(angle));
  ReadPart(archive);
  if (m_InstanceCount.Get() > kMaxInstances) m_InstanceCount.Store(kMaxInstances);
}

void DS_3D_in_2D_array_Constructor::Write(DS_IOF_Virtual& archive) {
  WriteRecordHead(archive, L"DS_3D_in_2D_array_Constructor", kVersion);
  archive.WriteString(m_Name);
  WriteStoredInt(archive, m_InstanceCount.Get());
  archive.WriteResourceRecord(m_Mesh);
  archive.WriteResourceRecord(m_Texture);
  WriteStoredInt(archive, m_Motion.m_Size.Get());
  WriteStoredInt(archive, m_Motion.m_Speed.Get());
  WriteStoredInt(archive, m_Motion.m_Sway.Get());
  WriteStoredInt(archive, m_Motion.m_DriftChangeRate.Get());
  WriteStoredInt(archive, m_Motion.m_Spin.Get());
  WriteStoredInt(archive, m_Motion.Direction());
  WritePart(archive);
}

// ---------------------------------------------------------------------------------------
// DS_3D_in_2D_array

DS_3D_in_2D_array::DS_3D_in_2D_array(DS_3D_in_2D_array_Constructor* description)
    : DS_ABObj(description), m_Leaves(description) {
  m_Leaves->m_Runtime = this;
  if (g_TextureCache) {
    const DS_TextureRecord picture = g_TextureCache->LoadTexture(m_Leaves->m_Texture);
    m_Mesh.texture.Assign(picture.texture);
    const DS_MeshRecord mesh = g_TextureCache->LoadMesh(m_Leaves->m_Mesh, 32);
    // Every instance is an indexed draw: it reads the indexed primitive count.
    m_Mesh.SetVertexBuffer(mesh.vertexBuffer, nullptr, mesh.vertexCount, D3DPT_TRIANGLELIST, 0);
    m_Mesh.indexBuffer.Assign(mesh.indexBuffer);
    m_Mesh.indexedPrimitiveCount = mesh.faceCount;
    m_Mesh.boundingRadius = mesh.radius;
    m_Mesh.boundingCentre = mesh.centre;
  } else {
    m_Mesh.primitiveType = D3DPT_TRIANGLELIST;
  }
  MatchInstanceCount();
}

DS_3D_in_2D_array::~DS_3D_in_2D_array() {
  // A frame does not delete its children: the whole tree is freed here.
  for (DS_Frame* instance : m_Mesh.children) delete instance;
  m_Mesh.children.clear();
}

void DS_3D_in_2D_array::MatchInstanceCount() {
  const size_t count = m_Leaves->CappedCount();
  while (m_Mesh.children.size() < count) {
    DS_Frame* instance = new DS_Frame();
    instance->boundingRadius = m_Mesh.boundingRadius;
    instance->boundingCentre = m_Mesh.boundingCentre;
    instance->SetAnimator(new DS_LeafFallAnim(&m_Leaves->m_Motion));
    // The mesh turns about the centre of its bounding sphere.
    D3DXMatrixTranslation(&instance->local, -m_Mesh.boundingCentre.x, -m_Mesh.boundingCentre.y,
                          -m_Mesh.boundingCentre.z);
    m_Mesh.children.push_back(instance);
  }
  while (m_Mesh.children.size() > count) {
    delete m_Mesh.children.front();
    m_Mesh.children.pop_front();
  }
}

void DS_3D_in_2D_array::UpdateFrame(double time) {
  g_LeafClock = time;
  m_Mesh.world = m_Mesh.local;
  for (DS_Frame* instance : m_Mesh.children)
    if (instance) instance->UpdateTransform(&m_Mesh.world);
}

void DS_3D_in_2D_array::Render(DS_ABRender& context) {
  if (m_Mesh.children.empty()) return;
  // A mesh that did not load has nothing to draw; one without a radius has no scale.
  if (!m_Mesh.vertexBuffer || !m_Mesh.indexBuffer || m_Mesh.indexedPrimitiveCount == 0) return;
  if (!(m_Mesh.boundingRadius > 0.0f)) return;
  DS_MeshArrayView view;
  view.mesh = DS_MeshView::Of(m_Mesh);
  view.texture = m_Mesh.texture;
  view.instanceCount = InstancesWithinBudget();
  if (view.instanceCount == 0) return;
  context.DrawMeshArray(view);
}

UINT DS_3D_in_2D_array::InstancesWithinBudget() const {
  MeshDrawBudget budget(StageProjectionOf(g_StageView), g_ScreenLayout.PictureArea());
  UINT fit = 0;
  for (const DS_Frame* instance : m_Mesh.children) {
    // The layer passes over a missing instance; it still takes its place in the count.
    if (instance && !budget.Charge(m_Mesh.boundingCentre, m_Mesh.boundingRadius, instance->world,
                                   m_Mesh.indexedPrimitiveCount, kDrawsPerInstance))
      break;
    ++fit;
  }
  return fit;
}
