#pragma once
// What the player's host holds around a document, for programs that load one on a device
// of their own: the device global, the stage view and the host's texture cache (which the
// document's store replaces while it lives). Cleared in the host's order: the document's
// store first, then the cache, the view and the device global; the show that draws with
// them must be gone before.
#include "core/document/DocResManager.h"
#include "core/document/TextureCache.h"
#include "core/render/Device.h"
#include "core/render/StageView.h"

#include <memory>

namespace tw_test {

class HostGlobals {
public:
  HostGlobals() = default;
  HostGlobals(const HostGlobals&) = delete;
  HostGlobals& operator=(const HostGlobals&) = delete;
  ~HostGlobals() { Clear(); }

  // True while another fixture holds the globals: two at once would free each other's.
  static bool Taken() { return g_Device || g_DocResManager || g_StageView || g_TextureCache; }

  void Set(IDirect3DDevice9* device) {
    g_Device = device;
    m_StageView.reset(new DS_StageView());
    g_StageView = m_StageView.get();
    m_HostCache.reset(new DS_TextureCache());
    g_TextureCache = m_HostCache.get();
    m_Set = true;
  }

  // Does nothing unless Set ran: the globals may then be another fixture's.
  void Clear() {
    if (!m_Set) return;
    m_Set = false;
    delete g_DocResManager;
    g_DocResManager = nullptr;
    m_HostCache.reset();
    g_TextureCache = nullptr;
    m_StageView.reset();
    g_StageView = nullptr;
    g_Device = nullptr;
  }

private:
  std::unique_ptr<DS_StageView> m_StageView;
  std::unique_ptr<DS_TextureCache> m_HostCache;
  bool m_Set = false;
};

}  // namespace tw_test
