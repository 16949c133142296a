#include "objects/mesh3d/MeshDrawBudget.h"

#include "core/render/StageView.h"

#include <cmath>
#include <limits>

StageProjection StageProjectionOf(const DS_StageView* stage) {
  StageProjection p;
  D3DXMatrixIdentity(&p.stageToClip);
  if (!stage) return p;
  // The stage's world multiplies every world matrix from the right (ApplyViewTransform):
  // applied to the identity, it gives that factor alone.
  D3DXMATRIX identity, stageWorld, viewProjection;
  D3DXMatrixIdentity(&identity);
  stage->ApplyViewTransform(identity, stageWorld);
  D3DXMatrixMultiply(&viewProjection, &stage->view, &stage->projection);
  D3DXMatrixMultiply(&p.stageToClip, &stageWorld, &viewProjection);
  const float stretch = viewProjection._11 * viewProjection._22 - viewProjection._12 * viewProjection._21;
  // A flat view gives an infinite ratio, and every draw then costs a whole picture.
  p.picturePerClipArea = 1.0f / std::fabs(stretch);
  p.valid = true;
  return p;
}

float DrawFillArea(const D3DXVECTOR3& centre, float halfSide, const D3DXMATRIX& world, const StageProjection& stage,
                   float pictureArea) {
  D3DXMATRIX m;
  D3DXMatrixMultiply(&m, &world, &stage.stageToClip);
  // The box's centre and its three half edges in clip space; each corner is the centre
  // plus or minus each edge.
  const float c[4] = {centre.x * m._11 + centre.y * m._21 + centre.z * m._31 + m._41,
                      centre.x * m._12 + centre.y * m._22 + centre.z * m._32 + m._42,
                      centre.x * m._13 + centre.y * m._23 + centre.z * m._33 + m._43,
                      centre.x * m._14 + centre.y * m._24 + centre.z * m._34 + m._44};
  const float h = halfSide;
  const float edge[3][4] = {{h * m._11, h * m._12, h * m._13, h * m._14},
                            {h * m._21, h * m._22, h * m._23, h * m._24},
                            {h * m._31, h * m._32, h * m._33, h * m._34}};
  float left = std::numeric_limits<float>::infinity(), right = -left;
  float top = left, bottom = -left;
  for (int corner = 0; corner < 8; ++corner) {
    float x = c[0], y = c[1], w = c[3];
    for (int e = 0; e < 3; ++e) {
      const float s = (corner >> e) & 1 ? 1.0f : -1.0f;
      x += s * edge[e][0];
      y += s * edge[e][1];
      w += s * edge[e][3];
    }
    // On or behind the camera's plane a corner has no place on the target (NaN fails too).
    if (!(w > 0.0f)) return pictureArea;
    x /= w;
    y /= w;
    if (!std::isfinite(x) || !std::isfinite(y)) return pictureArea;
    left = std::fmin(left, x);
    right = std::fmax(right, x);
    top = std::fmin(top, y);
    bottom = std::fmax(bottom, y);
  }
  // The target spans -1 .. 1 on both axes; the rasteriser fills nothing beyond it.
  const float width = std::fmin(right, 1.0f) - std::fmax(left, -1.0f);
  const float height = std::fmin(bottom, 1.0f) - std::fmax(top, -1.0f);
  if (!(width > 0.0f) || !(height > 0.0f)) return 0.0f;
  const float area = width * height * stage.picturePerClipArea;
  return area < pictureArea ? area : pictureArea;
}

bool MeshDrawBudget::Charge(const D3DXVECTOR3& centre, float radius, const D3DXMATRIX& world, UINT faces,
                            UINT draws) {
  if (m_Spent) return false;
  m_Faces += std::uint64_t(faces) * draws;
  if (m_Faces > kMaxMeshFacesPerFrame) {
    m_Spent = true;
    return false;
  }
  // Worked out only when the budget would use it: an unmeasured fill costs nothing.
  const float area = m_Stage.valid && m_Picture > 0.0f ? DrawFillArea(centre, radius, world, m_Stage, m_Picture) : 0.0f;
  if (m_Fill.Take(draws, [area](UINT) { return area; }) < draws) {
    m_Spent = true;
    return false;
  }
  return true;
}
