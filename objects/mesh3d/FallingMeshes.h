#pragma once
// Falling 3D meshes: many copies of one small textured mesh (leaves, petals) drifting
// across the picture in one direction, swaying sideways and tumbling, re-entering from the
// opposite edge. The description carries the mesh and its picture as resource records;
// the runtime object holds one mesh whose frame has a child frame per instance, each moved
// by a leaf controller, and draws them all with the layer's DrawMeshArray.
#include "core/archive/DS_IOF.h"
#include "core/params/MediaParam.h"
#include "core/render/Frame.h"
#include "core/scene/DS_ABObj.h"
#include "objects/mesh3d/TexturedMesh.h"

#include <d3dx9math.h>

class DS_3D_in_2D_array;

// The time in seconds of the latest UpdateFrame of any 3D-in-2D array: every drifting
// instance of the process reads it.
extern double g_LeafClock;

// How the instances drift, sway and tumble.
class DS_SreamAnimParams {
public:
  DS_SreamAnimParams();
  DS_SreamAnimParams(const DS_SreamAnimParams& other);
  DS_SreamAnimParams& operator=(const DS_SreamAnimParams&) = delete;

  // Stores the angle in degrees and works out both directions from it: m_Drift1 the drift
  // in picture coordinates (y downward), m_Drift2 the sideways direction.
  void SetDirection(unsigned degrees);
  unsigned Direction() const { return m_Angle; }

  // Size of an instance in picture pixels; half of it is the margin at which they wrap.
  MediaParamT<unsigned> m_Size;
  MediaParamT<unsigned> m_Speed;
  // Sideways drift (x 0.02) and the rate of the two rocking rotations.
  MediaParamT<unsigned> m_Sway;
  // How often each instance's sideways drift changes; 0 never.
  MediaParamT<unsigned> m_DriftChangeRate;
  // Rate of the three tumbling rotations.
  MediaParamT<unsigned> m_Spin;
  D3DXVECTOR4 m_Drift1;
  D3DXVECTOR4 m_Drift2;

private:
  unsigned m_Angle = 0;
};

// Moves one instance across the picture; its place is m_Position's translation. It does
// not write the frame: the leaf controller does.
class DS_SreamAnim : public DS_AnimationBase {
public:
  // Four draws, in this order: x, y, drift, speed factor.
  explicit DS_SreamAnim(const DS_SreamAnimParams* params);
  void Animate(DS_Frame* frame) override;

  float X() const { return m_Position._41; }
  float Y() const { return m_Position._42; }

  D3DXMATRIX m_Position;
  float m_Drift;           // sideways factor in [-1, 1]
  double m_LastChange = 0;  // leaf clock of the last drift decision
  float m_SpeedFactor;     // in [0.07, 0.13]
  double m_LastTime = 0;    // leaf clock of the previous update
  float m_Step = 0;        // the frame interval, at most kMaxStep
  const DS_SreamAnimParams* m_Params;  // the description's, not owned

  static constexpr float kMaxStep = 0.2f;
};

// A drifting instance that also tumbles about its own axes (channels 0..2) and rocks about
// a point 50 units from its centre (channels 3 and 4). Channels are (rate, angle) in
// degrees.
class DS_LeafFallAnim : public DS_SreamAnim {
public:
  // The drift's four draws, then two per tumble channel (sign, size) and three per rock
  // channel (on, sign, size).
  explicit DS_LeafFallAnim(const DS_SreamAnimParams* params);
  void Animate(DS_Frame* frame) override;

  static constexpr int kChannels = 5;
  float m_Rate[kChannels];
  float m_Angle[kChannels];
};

class DS_3D_in_2D_array_Constructor : public DS_ABObj_Constructor {
public:
  DS_3D_in_2D_array_Constructor();
  // Copies the runtime-object pointer, both resource records, the count and the whole
  // motion block with its direction.
  DS_3D_in_2D_array_Constructor(const DS_3D_in_2D_array_Constructor& other);

  DS_ABObj* CreateRuntimeObject() override;
  void Write(DS_IOF_Virtual& archive) override;
  // "DS_3D_in_2D_array_Constructor", version 1 (the version is not looked at).
  void ReadFields(DS_IOF_Virtual& archive, unsigned version);

  static constexpr unsigned kVersion = 1;
  // Each instance is two draws a frame; a count from the document is held to this.
  static constexpr unsigned kMaxInstances = 2048;
  unsigned CappedCount() const;

  DS_3D_in_2D_array* m_Runtime = nullptr;  // set by the runtime object, not owned
  DS_ResourceRecord m_Mesh;                // the .x mesh's bytes
  DS_ResourceRecord m_Texture;             // the picture's bytes
  MediaParamT<unsigned> m_InstanceCount;
  DS_SreamAnimParams m_Motion;
};

class DS_3D_in_2D_array : public DS_ABObj {
public:
  // Loads the mesh and its picture through the texture cache and creates the instances.
  explicit DS_3D_in_2D_array(DS_3D_in_2D_array_Constructor* description);
  // Deletes every instance frame (with its controller), then the mesh's references.
  ~DS_3D_in_2D_array() override;

  // Leaf clock := time; every instance's matrix from the mesh frame's.
  void UpdateFrame(double time) override;
  // The layer's DrawMeshArray; nothing for a mesh that did not load or has no size. A
  // damaged size or mesh would make each instance's two draws blend the whole picture or
  // send tens of thousands of faces: the instances are charged in order against the
  // frame's budget (MeshDrawBudget), and only those before the first that does not fit are
  // drawn.
  void Render(DS_ABRender& context) override;
  void OnRuntimeEvent(int, int) override {}
  void OnScreenSizeChanged() override {}

  // Brings the instances to the description's (capped) count: new ones are appended, and
  // the oldest (the first children) are deleted when there are too many. The constructor
  // runs it; a later change of the description's count waits for a caller.
  void MatchInstanceCount();

  const DS_TexturedMesh& Mesh() const { return m_Mesh; }
  DS_3D_in_2D_array_Constructor& Leaves() const { return *m_Leaves; }

  // The layer draws each instance twice, once for each winding.
  static constexpr UINT kDrawsPerInstance = 2;

private:
  // How many instances, from the first, fit the frame's budget.
  UINT InstancesWithinBudget() const;

  DS_TexturedMesh m_Mesh;  // its frame's children are the instances, owned here
  DS_3D_in_2D_array_Constructor* m_Leaves;  // the owned copy, seen as its class
};
