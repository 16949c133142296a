#pragma once
// An analogue clock showing the computer's local time: a dial and two hands, each the same
// textured square mesh, placed in a square on the picture. The root frame of an instance
// scales the clock and moves it to its centre; the two hand frames turn to the hour and
// the minute.
#include "objects/mesh3d/Object3D.h"

#include <ctime>

// Where the hands read the time. Returns false when no local time can be had. Tests put a
// fixed time in its place.
using ClockTimeSource = bool (*)(std::tm& out);
bool SystemLocalTime(std::tm& out);
// Replaces the time source (null restores the system's); returns the previous one.
ClockTimeSource SetClockTimeSource(ClockTimeSource source);

// A hand's angle in degrees, clockwise from twelve: the minute hand moves with the
// seconds, the hour hand with the minutes.
float ClockHandAngle(const std::tm& time, bool hourHand);

class DS_ClockConstructor : public DS_3D_Obj_Ctrl {
public:
  static constexpr int kMeshId = 70;
  static constexpr int kDialImageId = 71;
  static constexpr int kHandsImageId = 72;

  DS_ClockConstructor();
  DS_ClockConstructor(const DS_ClockConstructor& other);
  ~DS_ClockConstructor() override;

  QuadVertices& GetScreenQuad(QuadVertices& out) override;
  bool HitTest(float x, float y) override;
  void CreateParts(std::vector<DS_3DPart>& parts) override;
  DS_Frame* CreateInstance() override;
  int QueryFlag() override { return 1; }
  DS_3D_Obj_Ctrl* Clone() override { return new DS_ClockConstructor(*this); }

  // Reloads the dial part when the dial picture changes.
  void OnDialChanged();

  // "DS_ClockConstructor", version 1 (read and not looked at): the clock rectangle, the
  // hands picture, then the 3D object part.
  void ReadFields(DS_IOF_Virtual& archive, unsigned version);
  void Write(DS_IOF_Virtual& archive) override { WritePart(archive); }
  void WritePart(DS_IOF_Virtual& archive);
  static constexpr unsigned kVersion = 1;

  // The clock's square in picture pixels; extra1 and extra2 are its centre (x, y).
  MediaRectangle m_ClockRect;
  DS_ImageFileLink m_HandsLink;
  std::vector<DS_3DPart>* m_Parts = nullptr;  // the runtime object's, set by CreateParts
  DS_ParamBinder m_Binder;

private:
  void BindDial();
};

// The root's controller: scales the clock to its side and moves it to its centre, and keeps
// the clock rectangle around the centre when the scale or the rectangle changes.
class AC_Static : public DS_AnimationBase {
public:
  explicit AC_Static(DS_ClockConstructor* description);
  AC_Static(const AC_Static&) = delete;
  AC_Static& operator=(const AC_Static&) = delete;

  void Animate(DS_Frame* frame) override;
  void OnScaleChanged(unsigned scale);
  void OnRectangleChanged();

  const D3DXMATRIX& ScaleMatrix() const { return m_ScaleMatrix; }
  const D3DXMATRIX& Translation() const { return m_Translation; }

private:
  void PlaceRectangle(unsigned scale);

  DS_ClockConstructor* m_Description;
  DS_ParamBinder m_Binder;
  D3DXMATRIX m_ScaleMatrix;
  D3DXMATRIX m_Translation;
};

// A hand's controller: turns the hand about the dial's axis to the current local time.
// Without a local time the hand keeps its last angle: the frame update places the hand
// under the root every frame, so a world matrix left as it was would be placed twice.
class AC_ClockArrow : public DS_AnimationBase {
public:
  explicit AC_ClockArrow(bool hourHand) : m_Hour(hourHand ? 1 : 0) {}
  void Animate(DS_Frame* frame) override;
  bool IsHourHand() const { return m_Hour != 0; }

private:
  BYTE m_Hour;
  float m_LastAngle = 0.0f;  // degrees
};
