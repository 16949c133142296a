/*
 * Keeps one frame tree per instance of a 3D object and draws each part at the frames that use it.
 * The constructor builds the parts, then triggers a listener bound to the description's instance
 * count right away. OnCountChanged grows or trims the tree list and has AttachInstances refill
 * parts 0 and 1 from it. Render first asks InstancesWithinBudget how many instances, from the
 * first, fit the frame's MeshDrawBudget, then hands each drawn part to the layer, trimmed to those
 * instances when not all fit. The destructor deletes the trees, then empties the part lists that
 * pointed into them.
 */
#include "objects/mesh3d/Object3D.h"

#include "core/archive/DS_IOF.h"
#include "core/document/DocResManager.h"
#include "core/params/StoredParams.h"
#include "core/render/StageView.h"
#include "layers/DS_ABRender.h"
#include "layers/RecordHead.h"
#include "objects/mesh3d/MeshDrawBudget.h"

#include <algorithm>

void DeleteFrameTree(DS_Frame* root) {
  if (!root) return;
  for (DS_Frame* child : root->children) DeleteFrameTree(child);
  root->children.clear();
  delete root;
}

void LoadPartResources(const DS_ImageFileLink& textureLink, DS_3DPart& part, const DS_MeshFile& meshLink) {
  if (!g_DocResManager) return;
  DS_TextureSet& set = textureLink.GetTextureSet(*g_DocResManager);
  part.texture.Assign(set.CurrentTexture());

  const DS_MeshRecord& mesh = g_DocResManager->GetMesh(meshLink.GetKey(), 32);
  part.vertexBuffer.Assign(mesh.vertexBuffer);
  part.indexBuffer.Assign(mesh.indexBuffer);
  part.vertexCount = mesh.vertexCount;
  // Parts are drawn indexed: the indexed count is the one the draw reads.
  part.indexedPrimitiveCount = mesh.faceCount;
  part.primitiveType = D3DPT_TRIANGLELIST;
  // The bounding sphere copied here is what InstancesWithinBudget charges against the fill budget
  // for each draw of this part.
  part.boundingRadius = mesh.radius;
  part.boundingCentre = mesh.centre;
}

// ---------------------------------------------------------------------------------------

DS_3D_Obj_Ctrl::DS_3D_Obj_Ctrl() : DS_ViewObjCtrl() { m_Speed.StoreWithSnapshot(50u); }

DS_3D_Obj_Ctrl::DS_3D_Obj_Ctrl(const DS_3D_Obj_Ctrl& other)
    : DS_ViewObjCtrl(other), m_TextureLink(other.m_TextureLink), m_MeshLink(other.m_MeshLink) {
  m_InstanceCount.StoreWithSnapshot(other.m_InstanceCount.Get());
  m_Scale.StoreWithSnapshot(other.m_Scale.Get());
}

DS_3D_Obj_Ctrl::~DS_3D_Obj_Ctrl() = default;

DS_ABObj* DS_3D_Obj_Ctrl::CreateRuntimeObject() { return new DS_3DObjArray(Clone()); }

// The reads follow WritePart's order: head, count, scale, texture link, mesh link, then the base
// part. One failed read anywhere makes the whole call return false.
bool DS_3D_Obj_Ctrl::ReadPart(DS_IOF_Virtual& archive) {
  ReadKnownRecordHead(archive);
  ReadStoredInt(archive, m_InstanceCount);
  ReadStoredInt(archive, m_Scale);
  ReadFileLink(archive, m_TextureLink);
  ReadFileLink(archive, m_MeshLink);
  DS_ViewObjCtrl::ReadPart(archive);
  return !archive.Failed();
}

void DS_3D_Obj_Ctrl::WritePart(DS_IOF_Virtual& archive) {
  WriteRecordHead(archive, L"DS_3D_Obj_Ctrl", kVersion);
  WriteStoredInt(archive, m_InstanceCount.Get());
  WriteStoredInt(archive, m_Scale.Get());
  // Each link is prepared just before it is written. Without a manager, the links are written as
  // they stand.
  if (g_DocResManager) g_DocResManager->PrepareLinkForSave(m_TextureLink);
  WriteFileLink(archive, m_TextureLink);
  if (g_DocResManager) g_DocResManager->PrepareLinkForSave(m_MeshLink);
  WriteFileLink(archive, m_MeshLink);
  DS_ViewObjCtrl::WritePart(archive);
}

// ---------------------------------------------------------------------------------------

namespace {

// A mesh that failed to load (or holds no faces) has nothing to draw; without frames
// there is nowhere to draw it.
bool IsDrawnPart(const DS_3DPart& part) {
  return part.vertexBuffer && part.indexBuffer && part.indexedPrimitiveCount != 0 && part.vertexCount != 0 &&
         !part.frames.empty();
}

}  // namespace

DS_3DObjArray::DS_3DObjArray(DS_3D_Obj_Ctrl* description) : DS_ABObj(description), m_Object(description) {
  if (!m_Object) return;
  m_Object->CreateParts(m_Parts);
  auto* listener = new DS_FunLightCtrl<unsigned, DS_3DObjArray>(&m_Object->m_InstanceCount,
                                                                 &DS_3DObjArray::OnCountChanged, this);
  m_Binder.Add(listener);
  listener->OnChanged(nullptr);
}

DS_3DObjArray::~DS_3DObjArray() {
  for (DS_Frame* root : m_Instances) DeleteFrameTree(root);
  m_Instances.clear();
  // The parts' lists pointed into the trees just deleted.
  for (DS_3DPart& part : m_Parts) part.frames.clear();
}

void DS_3DObjArray::OnCountChanged(unsigned count) {
  if (!m_Object) return;
  // A count of 5000 gives 4096 instances, and a count of 0 deletes every tree.
  const size_t wanted = std::min(count, DS_3D_Obj_Ctrl::kMaxInstances);
  while (m_Instances.size() < wanted) m_Instances.push_back(m_Object->CreateInstance());
  // The oldest instances go first: the newest stay where they are.
  while (m_Instances.size() > wanted) {
    DeleteFrameTree(m_Instances.front());
    m_Instances.pop_front();
  }
  // The part lists are refilled after every change, because frames of deleted trees would
  // otherwise stay listed.
  m_Object->AttachInstances(m_Instances, m_Parts);
}

void DS_3DObjArray::UpdateFrame(double time) {
  if (!m_Object) return;
  m_Object->UpdateTiming(time);
  for (DS_Frame* root : m_Instances)
    if (root) root->UpdateTransform(nullptr);
}

DS_3DObjArray::BudgetedFrames DS_3DObjArray::InstancesWithinBudget() const {
  BudgetedFrames fit;
  // Only parts 0 and 1 are charged; a part that fails IsDrawnPart is charged nothing.
  const DS_3DPart* rootPart = m_Parts.size() > 0 && IsDrawnPart(m_Parts[0]) ? &m_Parts[0] : nullptr;
  const DS_3DPart* childPart = m_Parts.size() > 1 && IsDrawnPart(m_Parts[1]) ? &m_Parts[1] : nullptr;
  if (!rootPart && !childPart) return fit;
  MeshDrawBudget budget(StageProjectionOf(g_StageView), g_ScreenLayout.PictureArea());
  // A part that is not drawn costs nothing.
  auto charge = [&budget](const DS_3DPart* part, const DS_Frame* frame) {
    // A translucent part is drawn once per winding, so it is charged two draws.
    return !part || !frame ||
           budget.Charge(part->boundingCentre, part->boundingRadius, frame->world, part->indexedPrimitiveCount,
                         part->translucent ? 2u : 1u);
  };
  for (const DS_Frame* root : m_Instances) {
    // AttachInstances lists no frame of a missing root.
    if (!root) continue;
    bool fits = charge(rootPart, root);
    // Once one child fails, && stops charging the remaining children, and the whole instance
    // counts as not fitting.
    for (const DS_Frame* child : root->children) fits = fits && charge(childPart, child);
    if (!fits) {
      fit.all = false;
      return fit;
    }
    // For example, with three instances of two children each and the third failing, roots is 2 and
    // children is 4.
    ++fit.roots;
    fit.children += root->children.size();
  }
  return fit;
}

void DS_3DObjArray::Render(DS_ABRender& context) {
  const BudgetedFrames fit = InstancesWithinBudget();
  for (size_t p = 0; p < m_Parts.size(); ++p) {
    const DS_3DPart& part = m_Parts[p];
    if (!IsDrawnPart(part)) continue;
    DS_3DPartView view;
    view.mesh = DS_MeshView::Of(part);
    view.texture = part.texture;
    view.translucent = part.translucent;
    view.frames = &part.frames;
    if (!fit.all && p < 2) {
      // Part 0 lists the roots in instance order, so the instances that fit own its first
      // frames; part 1 lists the newest instance's children first, so they own its last.
      const size_t count = p == 0 ? fit.roots : fit.children;
      // If no instance fits, this part is skipped entirely.
      if (count == 0) continue;
      // AttachInstances puts later instances' children in front, so the first instances' children
      // sit at the end. For example, a list of 6 with 4 fitting children starts at frame 2.
      view.firstFrame = p == 0 ? 0u : UINT(part.frames.size() - count);
      view.frameCount = UINT(count);
    }
    context.DrawMeshPart(view);
  }
}

// Without a description, nothing is hit.
bool DS_3DObjArray::HitTest(float x, float y) { return m_Object ? m_Object->HitTest(x, y) : false; }

void DS_3D_Obj_Ctrl::AttachInstances(const std::list<DS_Frame*>& instances, std::vector<DS_3DPart>& parts) {
  // With fewer than two parts, the lists are left untouched.
  if (parts.size() < 2) return;
  parts[0].frames.clear();
  parts[1].frames.clear();
  for (DS_Frame* root : instances) {
    if (!root) continue;
    // The front is taken before inserting, so this root's children keep their own order and all
    // land ahead of earlier roots' children.
    auto front = parts[1].frames.begin();
    for (DS_Frame* child : root->children) parts[1].frames.insert(front, child);
    parts[0].frames.push_back(root);
  }
}
