#pragma once
// What one object's 3D draws may cost in a frame. Every instance of a 3D object, and every
// instance of a 3D-in-2D array, is a few draws of a loaded mesh; a damaged count keeps
// thousands of instances, and each draw may blend a picture's worth of pixels (a damaged
// scale) or send tens of thousands of faces (a damaged mesh). The software renderer then
// spends seconds on one frame and the desktop stands still. The instances are therefore
// charged in list order, as the quads of the sprite systems are, and drawn while they fit:
// - their fill: the picture pixels that each draw's projected bounding box covers on the
//   target, from the quad lists' FillBudget (kMaxFillPictures pictures);
// - their faces: each draw's face count, within kMaxMeshFacesPerFrame.
// A translucent part drawn twice pays twice. Real scenes stay far below both bounds, so
// they draw every instance.
//
// The box of a mesh is the cube around its bounding sphere (centre, radius), as the mesh
// loader gives them: the sphere is known for every loaded mesh without reading its vertex
// buffer back, it moves with the mesh when a picture or mesh link is reloaded, and a box
// that holds the sphere holds every vertex, so the charge never falls below what the draw
// fills.
//
// Plain arithmetic over matrices: tests run it without a device.
#include "core/render/QuadList.h"

#include <d3dx9math.h>

#include <cstdint>

struct DS_StageView;

// Faces (triangles) that one object's 3D draws may send in a frame. The largest real scene
// sends about 100,000: a swarm of 300 butterflies, 320 faces each (a body of 192 and two
// wings of 32, each wing drawn twice). Under Wine's software renderer a face that fills
// nothing costs 12 to 18 ns (mesh3d_frame_bench), so the bound is 5 to 7 ms of a frame,
// where a damaged mesh of 65,535 faces drawn twice at each of 4,096 instances would take
// 6 to 10 s.
constexpr std::uint64_t kMaxMeshFacesPerFrame = 400000;

// The transforms a 3D draw goes through after its frame's world matrix, as the layer sets
// them (DS_2D_Light::SetStageTransforms): the stage's world (zoom and pan, or the camera's
// offset and depth), its view and its projection.
struct StageProjection {
  // A frame's world matrix times this gives clip space.
  D3DXMATRIX stageToClip;
  // Picture pixels per unit of area in normalised device coordinates: the inverse of the
  // area stretch of the view and projection, which take picture pixels to the target. The
  // stage's zoom is left out, so a zoomed object costs more picture pixels.
  float picturePerClipArea = 0.0f;
  // False without a stage view: the layer sets no transforms then, and there is nothing to
  // measure with.
  bool valid = false;
};

// The stage's transforms as they stand now (after the layer's depth offset for the object
// being drawn).
StageProjection StageProjectionOf(const DS_StageView* stage);

// The picture pixels that one draw of the box centre +- halfSide (on each axis, in mesh
// space) fills when `world` places it: its corners through the stage to the target, the
// rectangle around them clipped to the target, at most one picture. A box with a corner on
// or behind the camera's plane may cover the whole target, and an area that is not a
// finite number cannot be measured: both cost one picture.
float DrawFillArea(const D3DXVECTOR3& centre, float halfSide, const D3DXMATRIX& world, const StageProjection& stage,
                   float pictureArea);

// One object's budget for one frame.
class MeshDrawBudget {
public:
  // Without a stage (no stage view) or a picture (an area of 0) the fill is not measured,
  // as FillBudget does without a picture; the faces still are.
  MeshDrawBudget(const StageProjection& stage, float pictureArea)
      : m_Stage(stage), m_Picture(pictureArea), m_Fill(stage.valid ? pictureArea : 0.0f) {}

  // Charges `draws` draws of a mesh of `faces` faces whose sphere (centre, radius) `world`
  // places. False when they do not all fit; from then on nothing fits.
  bool Charge(const D3DXVECTOR3& centre, float radius, const D3DXMATRIX& world, UINT faces, UINT draws);

private:
  StageProjection m_Stage;
  float m_Picture;
  FillBudget m_Fill;
  std::uint64_t m_Faces = 0;
  bool m_Spent = false;
};
