#pragma once
// Butterflies flying over the picture: each instance is a small 3D body with two flapping
// wings, flying inside the placement rectangle with randomly changing height, speed and
// heading, banking into turns, gliding now and then, and turning back at the edges. The
// body's controller flies it; the wings' controllers only carry the pose it gives them.
#include "core/params/ScaledParams.h"
#include "objects/mesh3d/Object3D.h"

// A value moving toward a target at a signed rate per second of object time.
struct MotionTrack {
  float value = 0.0f;
  float target = 0.0f;
  float rate = 0.0f;

  // Moves by rate x dt and stops at the target.
  void Step(float dt);
  // A rate of 0 keeps the current magnitude; the sign always points at the target.
  void SetTarget(float newTarget, float newRate);
};

class DS_ButterflyConstructor : public DS_3D_Obj_Ctrl {
public:
  static constexpr int kBodyImageId = 6;
  static constexpr int kBodyMeshId = 68;
  static constexpr int kWingMeshId = 69;

  DS_ButterflyConstructor();
  DS_ButterflyConstructor(const DS_ButterflyConstructor& other);
  ~DS_ButterflyConstructor() override;

  // Part 0 the body, part 1 the wings (translucent, with the base links).
  void CreateParts(std::vector<DS_3DPart>& parts) override;
  // A body frame flown by a new AC_Butterfly, with two wing frames.
  DS_Frame* CreateInstance() override;
  DS_3D_Obj_Ctrl* Clone() override { return new DS_ButterflyConstructor(*this); }

  // "DS_ButterflyConstructor", version 2: body picture, body mesh, two stored values, the
  // wing scale (version > 1), then the 3D object part.
  void ReadFields(DS_IOF_Virtual& archive, unsigned version);
  void Write(DS_IOF_Virtual& archive) override { WritePart(archive); }
  void WritePart(DS_IOF_Virtual& archive);
  static constexpr unsigned kVersion = 2;

  DS_ImageFileLink m_BodyImage;
  DS_MeshFile m_BodyMesh;
  UINTSclaleTo<float> m_FirstValue{50u, 1.0f, 0.0f};   // stored only
  UINTSclaleTo<float> m_SecondValue{50u, 1.0f, 0.0f};  // stored only
  float m_WingScale = 1.0f;
};

// A wing's controller: its matrix and winding are written by the body's controller.
class AC_ButterflyWing : public DS_AnimationBase {
public:
  AC_ButterflyWing() { D3DXMatrixIdentity(&m_Matrix); }
  void Animate(DS_Frame* frame) override;

  D3DXMATRIX m_Matrix;
  bool m_Winding = true;
};

class AC_Butterfly : public DS_AnimationBase {
public:
  // Draws the start position (two draws) and then the heading (one draw).
  explicit AC_Butterfly(DS_ButterflyConstructor* description);
  AC_Butterfly(const AC_Butterfly&) = delete;
  AC_Butterfly& operator=(const AC_Butterfly&) = delete;

  void Animate(DS_Frame* frame) override;
  void OnScaleChanged(unsigned scale);

  DS_ButterflyConstructor* m_Description;
  AC_ButterflyWing* m_Wing1;  // owned by the wing frames
  AC_ButterflyWing* m_Wing2;
  float m_FlapAngle = 0.0f;     // degrees
  float m_FlapRate = 100.0f;    // degrees per unit of 7 x object time
  float m_UpperLimit = 55.0f;
  float m_LowerLimit = -55.0f;
  D3DXVECTOR3 m_Position{0.0f, 0.0f, 0.0f};  // picture pixels
  MotionTrack m_Vertical{50.0f, 50.0f, 250.0f};
  MotionTrack m_Heading;
  MotionTrack m_Bank{0.0f, 0.0f, 50.0f};
  MotionTrack m_Speed{50.0f, 50.0f, 350.0f};
  D3DXMATRIX m_Tilt;
  D3DXMATRIX m_Mirror;
  D3DXMATRIX m_Scale;
  int m_PreviousState = 0;  // 0 flapping, 1 gliding
  int m_State = 0;
  double m_LastDecision = 0.0;
  DS_ParamBinder m_Binder;
};
