#pragma once
// The boundary control of one side of a flow system's area: what a sprite does at that
// side (wrap with a fade, bounce, or come back after a pause), with the stored record.

#include "core/archive/DS_IOF.h"
#include "core/params/MediaParam.h"
#include "objects/DS_ViewObjCtrl.h"
#include "objects/sprites/SpriteState.h"

// The boundary behaviour of one side of a flow system's area.
class DS_BoundControl : public DS_IOF_Item {
public:
  using Test = bool (DS_SpriteState::*)(const DS_ViewObjCtrl&) const;

  DS_BoundControl() = default;
  DS_BoundControl(const DS_BoundControl&) = delete;
  DS_BoundControl& operator=(const DS_BoundControl&) = delete;

  void Write(DS_IOF_Virtual& archive) override { WritePart(archive); }
  // Stores the side (0 top, 1 bottom, 2 left, 3 right) and its two edge tests.
  void SetSide(int side);
  // True when this control handled the sprite this frame.
  bool Process(DS_SpriteState& sprite, DS_ViewObjCtrl& d);
  // Values only (mode, times, delays), each with an undo snapshot.
  void CopyValues(const DS_BoundControl& source);

  // The record "DS_BoundControl", version 1: mode, fade-out, fade-in, delay min, delay max.
  bool ReadPart(DS_IOF_Virtual& archive);
  void ReadFields(DS_IOF_Virtual& archive);
  void WritePart(DS_IOF_Virtual& archive);

  int m_Side = -1;
  Test m_OutsideTest = nullptr;
  Test m_CrossingTest = nullptr;
  MediaParamT<int> m_Mode{0};
  MediaParamT<unsigned> m_FadeOutTime{0u};
  MediaParamT<unsigned> m_FadeInTime{0u};
  MediaParamT<unsigned> m_DelayMin{0u};
  MediaParamT<unsigned> m_DelayMax{0u};

  // Whether the control watches `side` with the two tests SetSide(side) stores.
  bool HasSideTests(int side) const;
  // Process for a control with HasSideTests(Side), given its side's edge in d's pixels
  // (taken once for many sprites): the same steps, with the tests known where the call
  // is compiled.
  template <int Side>
  bool ProcessOwnSide(DS_SpriteState& sprite, DS_ViewObjCtrl& d, float edge) {
    return Run<Side>(sprite, d, edge);
  }

private:
  // The crossing or the outside test of the sprite: with Side -1 the side's own tests run
  // inline and any other through its pointer; with a side, that side's tests against edge.
  template <int Side>
  bool Passes(bool crossing, const DS_SpriteState& s, const DS_ViewObjCtrl& d, float edge) const;
  template <int Side>
  bool Run(DS_SpriteState& s, DS_ViewObjCtrl& d, float edge);
  // The first frame of each mode, once its edge test has passed.
  bool Enter(DS_SpriteState& s, DS_ViewObjCtrl& d);
  bool BeginBounce(DS_SpriteState& s, DS_ViewObjCtrl& d);
  bool BeginReturn(DS_SpriteState& s, DS_ViewObjCtrl& d);
  bool Continue(DS_SpriteState& s, DS_ViewObjCtrl& d);
};

// Every flow sprite meets up to four controls each frame, and nearly always leaves each
// at its edge test: Process and the tests are here so that they inline into the update.
template <int Side>
[[gnu::always_inline]] inline bool DS_BoundControl::Passes(bool crossing, const DS_SpriteState& s,
                                                           const DS_ViewObjCtrl& d, float edge) const {
  if constexpr (Side >= 0) {
    return crossing ? s.Crosses<Side>(edge) : s.IsOutside<Side>(edge);
  } else {
    const Test test = crossing ? m_CrossingTest : m_OutsideTest;
    switch (m_Side) {
      case 0:
        if (test == &DS_SpriteState::IsOutsideTop) return s.IsOutsideTop(d);
        if (test == &DS_SpriteState::CrossesTopEdge) return s.CrossesTopEdge(d);
        break;
      case 1:
        if (test == &DS_SpriteState::IsOutsideBottom) return s.IsOutsideBottom(d);
        if (test == &DS_SpriteState::CrossesBottomEdge) return s.CrossesBottomEdge(d);
        break;
      case 2:
        if (test == &DS_SpriteState::IsOutsideLeft) return s.IsOutsideLeft(d);
        if (test == &DS_SpriteState::CrossesLeftEdge) return s.CrossesLeftEdge(d);
        break;
      case 3:
        if (test == &DS_SpriteState::IsOutsideRight) return s.IsOutsideRight(d);
        if (test == &DS_SpriteState::CrossesRightEdge) return s.CrossesRightEdge(d);
        break;
      default:
        break;
    }
    return (s.*test)(d);
  }
}

template <int Side>
[[gnu::always_inline]] inline bool DS_BoundControl::Run(DS_SpriteState& s, DS_ViewObjCtrl& d, float edge) {
  if (s.boundarySide != -1) return s.boundarySide == m_Side ? Continue(s, d) : false;
  // Bounce starts when the sprite crosses the edge, wrap and return when it is past it.
  const int mode = m_Mode.Get();
  if (mode < 0 || mode > 2) return false;
  if (!Passes<Side>(mode == 1, s, d, edge)) return false;
  if (mode == 0) return Enter(s, d);
  return mode == 1 ? BeginBounce(s, d) : BeginReturn(s, d);
}

[[gnu::always_inline]] inline bool DS_BoundControl::Process(DS_SpriteState& s, DS_ViewObjCtrl& d) {
  // A control without a side has no edge to watch.
  if (!m_OutsideTest || !m_CrossingTest) return false;
  return Run<-1>(s, d, 0.0f);
}
