/*
 * Builds and flies butterfly instances. The constructor class loads a body part and a translucent
 * wing part. For each instance it builds a root frame flown by AC_Butterfly, with two wing frames
 * whose controllers AC_Butterfly writes. Each frame AC_Butterfly reads the description's frame
 * step and accumulated time, composes the heading, nose, tilt, bank, bob and scale into the root's
 * world matrix, and sets the wings' flap pose. It then moves its position in picture pixels and
 * steers back when it leaves the placement rectangle. Instances keep a raw pointer to the
 * description and read it every frame.
 */
#include "objects/mesh3d/Butterfly.h"

#include "core/archive/ReaderRegistry.h"
#include "core/params/CompositeParams.h"
#include "core/params/StoredParams.h"
#include "layers/RecordHead.h"

#include <cmath>
#include <cstdlib>

DS_REGISTER_OBJECT_READER(DS_ButterflyConstructor);

namespace {

const wchar_t kModuleName[] = L"velmora.dll";

// For example, 90 degrees gives about 1.5708.
float Radians(float degrees) { return degrees * 2.0f * 3.1415927f / 360.0f; }

// world := a x world: a acts before what world already holds.
void ApplyBefore(D3DXMATRIX& world, const D3DXMATRIX& a) { D3DXMatrixMultiply(&world, &a, &world); }

}  // namespace

// The exact equality check works because overshoot is clamped to the target itself. For example,
// value 0, target 10, rate 350 and dt 0.05 would give 17.5, which is clamped to 10; the next call
// then returns at once.
void MotionTrack::Step(float dt) {
  if (value == target) return;
  value += rate * dt;
  if (rate > 0.0f && value > target) value = target;
  if (rate < 0.0f && value < target) value = target;
}

// For example, value 30, rate 350 and SetTarget(0, 0) keep the magnitude 350 and make it -350.
// When the target equals the value the rate turns negative, but Step returns before using it.
void MotionTrack::SetTarget(float newTarget, float newRate) {
  if (newRate != 0.0f) rate = newRate;
  target = newTarget;
  const float magnitude = std::fabs(rate);
  rate = target > value ? magnitude : -magnitude;
}

// ---------------------------------------------------------------------------------------

DS_ButterflyConstructor::DS_ButterflyConstructor()
    : DS_3D_Obj_Ctrl(), m_BodyImage(DS_FileLink3(kBodyImageId, kModuleName)), m_BodyMesh(kBodyMeshId, kModuleName) {
  m_MeshLink = DS_MeshFile(kWingMeshId, kModuleName);
  // OnScaleChanged divides by 100, so this default is full size.
  m_Scale.StoreWithSnapshot(100u);
  m_ViewFlag = true;
}

DS_ButterflyConstructor::DS_ButterflyConstructor(const DS_ButterflyConstructor& other)
    : DS_3D_Obj_Ctrl(other), m_BodyImage(other.m_BodyImage), m_BodyMesh(other.m_BodyMesh),
      m_FirstValue(other.m_FirstValue), m_SecondValue(other.m_SecondValue), m_WingScale(other.m_WingScale) {}

DS_ButterflyConstructor::~DS_ButterflyConstructor() = default;

void DS_ButterflyConstructor::CreateParts(std::vector<DS_3DPart>& parts) {
  parts.resize(2);
  LoadPartResources(m_BodyImage, parts[0], m_BodyMesh);
  // Part 1 pairs the base texture link with the wing mesh set in the constructor.
  LoadPartResources(m_TextureLink, parts[1], m_MeshLink);
  parts[1].translucent = true;
}

DS_Frame* DS_ButterflyConstructor::CreateInstance() {
  auto* body = new AC_Butterfly(this);
  auto* root = new DS_Frame();
  D3DXMATRIX half, turn;
  D3DXMatrixScaling(&half, 0.5f, 0.5f, 0.5f);
  D3DXMatrixRotationY(&turn, Radians(90.0f));
  // With D3DX row vectors, a vertex is halved first and then turned 90 degrees about y.
  D3DXMatrixMultiply(&root->local, &half, &turn);
  root->SetAnimator(body);
  // The wing controllers are created by the body controller, which keeps pointers to them so it
  // can write their pose; the frames take them as animators.
  for (AC_ButterflyWing* wing : {body->m_Wing1, body->m_Wing2}) {
    auto* frame = new DS_Frame();
    D3DXMatrixScaling(&frame->local, m_WingScale, m_WingScale, m_WingScale);
    frame->SetAnimator(wing);
    root->children.push_back(frame);
  }
  return root;
}

void DS_ButterflyConstructor::ReadFields(DS_IOF_Virtual& archive, unsigned version) {
  ReadFileLink(archive, m_BodyImage);
  ReadFileLink(archive, m_BodyMesh);
  ReadStoredInt(archive, m_FirstValue, true);
  ReadStoredInt(archive, m_SecondValue, true);
  // A version 1 document has no wing scale, so the current one is kept (1 for a new object).
  if (version > 1) archive.ReadFloat(m_WingScale);
  DS_3D_Obj_Ctrl::ReadPart(archive);
}

void DS_ButterflyConstructor::WritePart(DS_IOF_Virtual& archive) {
  WriteRecordHead(archive, L"DS_ButterflyConstructor", kVersion);
  WriteFileLink(archive, m_BodyImage);
  WriteFileLink(archive, m_BodyMesh);
  WriteStoredInt(archive, m_FirstValue.Get());
  WriteStoredInt(archive, m_SecondValue.Get());
  // The version written is always 2, so the wing scale is always present.
  archive.WriteFloat(m_WingScale);
  DS_3D_Obj_Ctrl::WritePart(archive);
}

// ---------------------------------------------------------------------------------------

void AC_ButterflyWing::Animate(DS_Frame* frame) {
  // The wing's world is its local scale followed by the flap pose last written by the body
  // controller.
  D3DXMatrixMultiply(&frame->world, &frame->local, &m_Matrix);
  frame->winding = m_Winding ? 1 : 0;
}

AC_Butterfly::AC_Butterfly(DS_ButterflyConstructor* description)
    : m_Description(description), m_Wing1(new AC_ButterflyWing()), m_Wing2(new AC_ButterflyWing()) {
  // Stored documents rely on the position's two draws coming before the heading's.
  if (m_Description) m_Position = m_Description->RandomPoint();
  // Value and target start equal, so the heading rests until a turn is set. Later SetTarget calls
  // with rate 0 keep the magnitude 350.
  const float h = float(std::rand()) / 32767.0f * 360.0f;
  m_Heading = MotionTrack{h, h, 350.0f};
  D3DXMatrixRotationX(&m_Tilt, Radians(10.0f));
  D3DXMatrixScaling(&m_Mirror, -1.0f, 1.0f, 1.0f);
  D3DXMatrixIdentity(&m_Scale);
  if (!m_Description) return;
  // The listener is called once at once, so the scale matrix follows the current scale from the
  // start. Without a description the matrix stays identity.
  auto* listener = new DS_FunLightCtrl<unsigned, AC_Butterfly>(&m_Description->m_Scale, &AC_Butterfly::OnScaleChanged,
                                                               this);
  m_Binder.Add(listener);
  listener->OnChanged(nullptr);
}

void AC_Butterfly::OnScaleChanged(unsigned scale) {
  // For example, 50 halves the body and 250 makes it 2.5 times as large.
  const float s = float(scale) / 100.0f;
  D3DXMatrixScaling(&m_Scale, s, s, s);
}

void AC_Butterfly::Animate(DS_Frame* frame) {
  // Without a description dt and T are 0, so nothing moves or steps.
  const float dt = m_Description ? m_Description->FrameStep() : 0.0f;
  const double T = m_Description ? m_Description->AccumulatedTime() : 0.0;
  D3DXMATRIX world = frame->local;
  D3DXMATRIX m;

  D3DXMATRIX heading;
  D3DXMatrixRotationY(&heading, Radians(m_Heading.value));
  ApplyBefore(world, heading);

  // d is the turn still to go. For example, value 10 and target 180 give d -170, which banks 25
  // degrees into the turn; rate 0 keeps the bank's 50 per second.
  const float d = m_Heading.value - m_Heading.target;
  if (d < -5.0f) m_Bank.SetTarget(25.0f, 0.0f);
  else if (d > 5.0f) m_Bank.SetTarget(-25.0f, 0.0f);

  // The nose rises when slow.
  if (m_Speed.value < 100.0f) {
    // For example, speed 40 lifts the nose by (1 - 0.4) x 15 = 9 degrees.
    D3DXMatrixRotationX(&m, Radians((1.0f - m_Speed.value / 100.0f) * 15.0f));
    ApplyBefore(world, m);
  }
  ApplyBefore(world, m_Tilt);
  D3DXMatrixRotationZ(&m, Radians(m_Bank.value));
  ApplyBefore(world, m);
  // Once the bank is reached it heads back to level. While the turn lasts, the check above sets it
  // again every frame.
  if (m_Bank.value == m_Bank.target) m_Bank.SetTarget(0.0f, 0.0f);

  // For example, dt 0.02 and rate 100 add 14 degrees. Passing a limit flips the rate, so the wing
  // beats down at 160 and up at 100.
  m_FlapAngle += dt * 7.0f * m_FlapRate;
  if (m_FlapAngle > m_UpperLimit) m_FlapRate = -160.0f;
  if (m_FlapAngle < m_LowerLimit) m_FlapRate = 100.0f;
  // The body bobs with the beat.
  D3DXMatrixTranslation(&m, 0.0f, m_FlapAngle * -3.0f / 45.0f, 0.0f);
  // At a flap angle of 45 the body moves by -3 in y; at -45 it moves by +3.
  ApplyBefore(world, m);

  D3DXMATRIX flap;
  D3DXMatrixRotationZ(&flap, Radians(m_FlapAngle));
  if (m_Wing1) {
    m_Wing1->m_Matrix = flap;
    m_Wing1->m_Winding = m_FlapAngle > 0.0f;
  }
  if (m_Wing2) {
    // The mirror negates x, so the second wing flaps as the first one's reflection, and its
    // winding flag is the opposite sign test.
    D3DXMatrixMultiply(&m_Wing2->m_Matrix, &flap, &m_Mirror);
    m_Wing2->m_Winding = m_FlapAngle < 0.0f;
  }

  // Speed along the heading: heading 0 moves toward +x and -180 toward -x. The y component is then
  // replaced by the vertical track and z is dropped, so motion stays in picture x and y.
  const D3DXVECTOR3 forward(m_Speed.value, 0.0f, 0.0f);
  D3DXVECTOR3 v;
  D3DXVec3TransformCoord(&v, &forward, &heading);
  v.y = m_Vertical.value;
  m_Position += v * dt;
  m_Position.z = 0.0f;
  D3DXMatrixTranslation(&m, m_Position.x, m_Position.y, 0.0f);
  // The position is applied after everything else, so the pose never moves the body's place.
  D3DXMatrixMultiply(&world, &world, &m);

  // The tracks step after the pose is built, so this frame shows the values from before the step.
  m_Vertical.Step(dt);
  m_Bank.Step(dt);
  m_Heading.Step(dt);
  m_Speed.Step(dt);

  if (m_Description) {
    const DS_ButterflyConstructor& o = *m_Description;
    // Picture y grows downwards, so a positive vertical value moves down. Above the top the
    // butterfly glides down at 100; below the bottom it flaps up at -190.
    if (o.TopPixels() > m_Position.y) {
      m_State = 1;
      m_Vertical.SetTarget(100.0f, 0.0f);
    } else if (o.BottomPixels() < m_Position.y) {
      m_State = 0;
      m_Vertical.SetTarget(-190.0f, 0.0f);
    }
    if (o.LeftPixels() > m_Position.x) {
      m_Heading.SetTarget(0.0f, 350.0f);
      m_Speed.SetTarget(300.0f, 0.0f);
    } else if (o.RightPixels() < m_Position.x) {
      m_Heading.SetTarget(-180.0f, 350.0f);
      m_Speed.SetTarget(300.0f, 0.0f);
    }
  }

  // A new decision is made only while the state is settled, and at most once per 0.25 of object
  // time.
  if (m_PreviousState == m_State) {
    if (float(T - m_LastDecision) > 0.25f) {
      // Both 3 and 4 fall to default, so a turn is tried two times in five, and only while
      // flapping and not already turning.
      switch (std::rand() % 5) {
        case 0:
          m_State = 0;
          m_Vertical.SetTarget(RandomFloat(-190.0f, 0.0f), 0.0f);
          break;
        case 1:
          m_State = 1;
          m_Vertical.SetTarget(RandomFloat(100.0f, 150.0f), 0.0f);
          break;
        case 2:
          m_State = 0;
          // A negative speed moves against the heading.
          m_Speed.SetTarget(RandomFloat(-25.0f, 300.0f), 0.0f);
          break;
        default:
          if (m_PreviousState == 0 && m_Heading.value == m_Heading.target) {
            const int k = std::rand() % 2;
            const float rate = RandomFloat(50.0f, 350.0f);
            // These are absolute headings, around 180 or around 0, not turns relative to the
            // current one.
            const float target = k == 0 ? RandomFloat(155.0f, 205.0f) : RandomFloat(-25.0f, 25.0f);
            m_Heading.SetTarget(target, rate);
          }
          break;
      }
      // This is updated even when the default case changed nothing.
      m_LastDecision = T;
    }
  } else if (m_State == 1) {
    // A glide begins: the wings stop beating up and take hold when they are down.
    m_UpperLimit = 0.0f;
    if (m_FlapAngle < m_LowerLimit * 0.5f) {
      m_PreviousState = 1;
      // The wings sink slowly once they are below half the lower limit; for example, -160 becomes
      // -1.6.
      m_FlapRate = -std::fabs(m_FlapRate) / 100.0f;
    }
  } else if (m_State == 0) {
    m_PreviousState = 0;
    m_UpperLimit = -m_LowerLimit;
    // For example, speed 300 draws the rate between -160 and 50. At speed 20 or less the rate is
    // 160.
    m_FlapRate = m_Speed.value > 20.0f ? RandomFloat(-160.0f, m_Speed.value / 3.0f - 50.0f) : 160.0f;
  }

  // The scale goes in front of all the rest, so it sizes the body before it is posed and never
  // scales the position.
  ApplyBefore(world, m_Scale);
  frame->world = world;
}
