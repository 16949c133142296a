#pragma once
// Small 3D scenes inside a slide: the description base of a 3D object (how many instances,
// at what scale, with which mesh and picture), its drawable parts, and the runtime object
// that owns one frame tree per instance and draws every part at the frames that use it.
// The concrete objects (the clock) build the parts and the trees with their controllers.
#include "objects/DS_ViewObjCtrl.h"
#include "objects/mesh3d/TexturedMesh.h"
#include "core/document/FileLink.h"

#include <list>
#include <vector>

// A mesh and picture drawn once at every frame of its list (frames of all instances). The
// list does not own the frames: their trees belong to the runtime object.
struct DS_3DPart : DS_TexturedMesh {
  std::list<DS_Frame*> frames;
};

// Deletes a frame tree depth first: every child's subtree, then the frame itself (whose
// destructor deletes its controller). A frame does not delete its children, so whoever
// owns a root calls this.
void DeleteFrameTree(DS_Frame* root);

// The part's picture from the texture link's current frame and its mesh from the mesh
// link, both through the document's resource manager. Without a manager, or for a link
// that gives nothing, that half of the part is left empty.
void LoadPartResources(const DS_ImageFileLink& textureLink, DS_3DPart& part, const DS_MeshFile& meshLink);

class DS_3D_Obj_Ctrl : public DS_ViewObjCtrl {
public:
  // A document asking for more instances than this gets this many. The count is read
  // straight from the document, and every instance is a frame tree (a butterfly's is three
  // frames, three controllers and five draws) that is built at once and then updated and
  // drawn every frame: a damaged count near 2^32 would ask for terabytes and a frame that
  // never ends. Real swarms stay far below this, so every count an author would store
  // keeps all its instances, and with them its order of random draws. At the bound the
  // trees take a few megabytes and every instance is updated each frame; the drawing stops
  // at the frame's budget (MeshDrawBudget.h), so the player keeps drawing and answering.
  static constexpr unsigned kMaxInstances = 4096;

  DS_3D_Obj_Ctrl();
  DS_3D_Obj_Ctrl(const DS_3D_Obj_Ctrl& other);
  ~DS_3D_Obj_Ctrl() override;

  DS_ABObj* CreateRuntimeObject() override;
  void Write(DS_IOF_Virtual& archive) override { WritePart(archive); }

  // Creates the parts and loads their meshes and pictures.
  virtual void CreateParts(std::vector<DS_3DPart>& parts) = 0;
  // Refills every part's frame list from the instances: part 0 is drawn at each instance's
  // root, part 1 at the root's children (a butterfly's wings, a clock's hands). Part 0
  // lists the roots in instance order and part 1 the children with the newest instance's
  // first: the runtime object relies on both orders when it draws only the instances that
  // fit the frame's budget.
  virtual void AttachInstances(const std::list<DS_Frame*>& instances, std::vector<DS_3DPart>& parts);
  // A new frame tree (its root) for one instance, with its controllers.
  virtual DS_Frame* CreateInstance() = 0;
  virtual int QueryFlag() { return 0; }
  virtual DS_3D_Obj_Ctrl* Clone() = 0;

  // "DS_3D_Obj_Ctrl", version 1 (read and not looked at): count, scale, texture link,
  // mesh link, then the placed-object part.
  bool ReadPart(DS_IOF_Virtual& archive);
  void WritePart(DS_IOF_Virtual& archive);
  static constexpr unsigned kVersion = 1;

  MediaParamT<unsigned> m_InstanceCount{1u};
  MediaParamT<unsigned> m_Scale{50u};
  DS_ImageFileLink m_TextureLink;
  DS_MeshFile m_MeshLink;
};

class DS_3DObjArray : public DS_ABObj {
public:
  // Takes ownership of the description: builds its parts and its instances at once.
  explicit DS_3DObjArray(DS_3D_Obj_Ctrl* description);
  ~DS_3DObjArray() override;

  // Every part at its frames. An instance costs its root's draws of part 0 and its
  // children's draws of part 1; the instances are charged in list order against the
  // frame's budget (MeshDrawBudget), and once one does not fit, neither it nor any later
  // one is drawn. Within each part the draws keep the order of its list.
  void Render(DS_ABRender& context) override;
  void UpdateFrame(double time) override;
  bool HitTest(float x, float y) override;
  void OnRuntimeEvent(int, int) override {}
  void OnScreenSizeChanged() override {}

  // Grows the instance list at its end or drops its oldest instances until it holds
  // count (at most kMaxInstances) trees, then lets the description rebuild the parts'
  // frame lists.
  void OnCountChanged(unsigned count);

  const std::list<DS_Frame*>& Instances() const { return m_Instances; }
  const std::vector<DS_3DPart>& Parts() const { return m_Parts; }
  DS_3D_Obj_Ctrl& Object() const { return *m_Object; }

private:
  // The instances that fit the frame's budget, from the first: how many roots (part 0's
  // frames) and children (part 1's list entries) they hold, and whether they are all.
  struct BudgetedFrames {
    size_t roots = 0;
    size_t children = 0;
    bool all = true;
  };
  BudgetedFrames InstancesWithinBudget() const;

  DS_3D_Obj_Ctrl* m_Object;  // the base's description, not owned twice
  std::list<DS_Frame*> m_Instances;
  std::vector<DS_3DPart> m_Parts;
  DS_ParamBinder m_Binder;
};
