/*
 * Implements the Effect interface for a parsed Description on one Direct3D 9 device.
 * CreateOwnRuntimeEffect parses the bytes, builds a RuntimeEffect and creates every shader, so a
 * bad source fails before first use. Setters write into the parameter values and texture slots the
 * effect keeps. Begin optionally saves every device state the current technique touches, BeginPass
 * sends one pass's assignments, CommitChanges re-sends only textures and constants, and End puts
 * the saved values back. OnLostDevice and OnResetDevice drop and recreate what the device holds.
 */
#include "platform/effect/EffectRuntime.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <utility>
#include <vector>

#include "platform/ComPtr.h"
#include "platform/effect/EffectParser.h"

namespace effect {
namespace {

// Decides from level 0's pool whether a texture must be let go before a device reset. A failed
// query or an unlisted resource type counts as default pool, so a doubtful texture is released
// rather than kept.
bool InDefaultPool(IDirect3DBaseTexture9* texture) {
  switch (texture->GetType()) {
    case D3DRTYPE_TEXTURE: {
      D3DSURFACE_DESC d{};
      return FAILED(static_cast<IDirect3DTexture9*>(texture)->GetLevelDesc(0, &d)) || d.Pool == D3DPOOL_DEFAULT;
    }
    case D3DRTYPE_CUBETEXTURE: {
      D3DSURFACE_DESC d{};
      return FAILED(static_cast<IDirect3DCubeTexture9*>(texture)->GetLevelDesc(0, &d)) || d.Pool == D3DPOOL_DEFAULT;
    }
    case D3DRTYPE_VOLUMETEXTURE: {
      D3DVOLUME_DESC d{};
      return FAILED(static_cast<IDirect3DVolumeTexture9*>(texture)->GetLevelDesc(0, &d)) || d.Pool == D3DPOOL_DEFAULT;
    }
    default:
      return true;
  }
}

// The device states one technique's passes touch, with the values they had when Begin
// saved them.
struct SavedStates {
  // Each list holds only reads that succeeded, so RestoreStates writes back exactly those.
  std::vector<std::pair<D3DRENDERSTATETYPE, DWORD>> render;
  std::vector<std::pair<std::pair<DWORD, DWORD>, DWORD>> sampler;  // (stage, state) -> value
  std::vector<std::pair<std::pair<DWORD, DWORD>, DWORD>> stage;
  std::vector<std::pair<DWORD, ComRef<IDirect3DBaseTexture9>>> textures;
  std::vector<std::pair<UINT, std::vector<float>>> vertexConstants;  // register -> 4 floats
  std::vector<std::pair<UINT, std::vector<float>>> pixelConstants;
  // A saved shader may be null when none was set, so these flags tell a saved null shader from one
  // that was never saved.
  bool vertexShaderSaved = false;
  bool pixelShaderSaved = false;
  ComRef<IDirect3DVertexShader9> vertexShader;
  ComRef<IDirect3DPixelShader9> pixelShader;

  // Drops the references taken while saving, without touching the device.
  void Clear() { *this = SavedStates(); }
};

class RuntimeEffect final : public Effect {
 public:
  // Texture and shader slots are sized to match params and shaders so their indices line up; the
  // shader objects themselves are made later by EnsureShader.
  RuntimeEffect(IDirect3DDevice9* device, Description desc)
      : m_Desc(std::move(desc)) {
    m_Device.Assign(device);
    m_Textures.assign(m_Desc.params.size(), nullptr);
    m_VertexShaders.assign(m_Desc.shaders.size(), nullptr);
    m_PixelShaders.assign(m_Desc.shaders.size(), nullptr);
  }

  // Creates every shader once so that a source the device cannot run fails at creation.
  bool CreateShaders(std::string* errors) {
    // Stops at the first shader the device refuses and reports that shader's source line. Shaders
    // already created stay cached and are reused.
    for (size_t i = 0; i < m_Desc.shaders.size(); ++i) {
      if (!EnsureShader(int(i))) {
        if (errors)
          *errors = "line " + std::to_string(m_Desc.shaders[i].line) +
                    ": the device cannot create this shader";
        return false;
      }
    }
    return true;
  }

  ULONG AddRef() override { return ULONG(InterlockedIncrement(&m_Refs)); }
  ULONG Release() override {
    const LONG left = InterlockedDecrement(&m_Refs);
    if (left == 0) delete this;
    return ULONG(left);
  }

  // Matching is exact and case-sensitive, and an unnamed technique cannot be chosen by name.
  // Without any call the first technique, index 0, is used. The call is refused between Begin and
  // End.
  HRESULT SetTechnique(const char* name) override {
    if (!name || m_Begun) return D3DERR_INVALIDCALL;
    for (size_t i = 0; i < m_Desc.techniques.size(); ++i) {
      if (m_Desc.techniques[i].name == name) {
        m_Technique = int(i);
        return D3D_OK;
      }
    }
    return D3DERR_INVALIDCALL;
  }

  HRESULT SetTexture(const char* name, IDirect3DBaseTexture9* texture) override {
    const int i = FindParam(name);
    if (i < 0 || m_Desc.params[i].type != ParamType::Texture) return D3DERR_INVALIDCALL;
    // The effect keeps its own reference, and a null texture clears the slot.
    m_Textures[i].Assign(texture);
    return D3D_OK;
  }

  HRESULT SetFloat(const char* name, float value) override {
    const int i = FindParam(name);
    if (i < 0 || m_Desc.params[i].type != ParamType::Float) return D3DERR_INVALIDCALL;
    m_Desc.params[i].value[0] = value;
    return D3D_OK;
  }

  HRESULT SetFloatArray(const char* name, const float* values, UINT count) override {
    const int i = FindParam(name);
    // Any numeric type is accepted. A shorter count leaves the remaining components as they were,
    // and extra values are ignored: for a matrix, 20 values copy only the first 16.
    if (i < 0 || m_Desc.params[i].type == ParamType::Texture || (!values && count)) return D3DERR_INVALIDCALL;
    Param& p = m_Desc.params[i];
    const UINT size = p.type == ParamType::Float4x4 ? 16 : UINT(p.type) + 1;
    std::copy(values, values + std::min(count, size), p.value);
    return D3D_OK;
  }

  HRESULT SetMatrix(const char* name, const D3DXMATRIX* matrix) override {
    const int i = FindParam(name);
    if (i < 0 || !matrix || m_Desc.params[i].type != ParamType::Float4x4) return D3DERR_INVALIDCALL;
    // The 16 floats are copied in the matrix's memory order, the same order an initialiser fills,
    // so rowMajor and ConstantData decide how they reach the registers.
    std::memcpy(m_Desc.params[i].value, static_cast<const float*>(*matrix), sizeof(float) * 16);
    return D3D_OK;
  }

  // With D3DXFX_DONOTSAVESTATE nothing is saved, and End then restores nothing. m_Pass -1 means no
  // pass is open.
  HRESULT Begin(UINT* passes, DWORD flags) override {
    if (m_Begun || m_Technique < 0) return D3DERR_INVALIDCALL;
    if (!(flags & D3DXFX_DONOTSAVESTATE)) SaveStates(flags);
    m_Begun = true;
    m_Pass = -1;
    if (passes) *passes = UINT(m_Desc.techniques[m_Technique].passes.size());
    return D3D_OK;
  }

  HRESULT BeginPass(UINT pass) override {
    // Only one pass may be open at a time, so EndPass must come before the next BeginPass.
    if (!m_Begun || m_Pass >= 0 || pass >= m_Desc.techniques[m_Technique].passes.size())
      return D3DERR_INVALIDCALL;
    m_Pass = int(pass);
    return ApplyPass(false);
  }

  HRESULT CommitChanges() override {
    if (!m_Begun || m_Pass < 0) return D3DERR_INVALIDCALL;
    // Re-sends the open pass's textures and shader constants so values set after BeginPass reach
    // the device; states and shaders are not sent again.
    return ApplyPass(true);
  }

  HRESULT EndPass() override {
    if (!m_Begun || m_Pass < 0) return D3DERR_INVALIDCALL;
    m_Pass = -1;
    return D3D_OK;
  }

  HRESULT End() override {
    if (!m_Begun) return D3DERR_INVALIDCALL;
    RestoreStates();
    m_Begun = false;
    m_Pass = -1;
    return D3D_OK;
  }

  HRESULT OnLostDevice() override {
    // A device Reset fails while anything holds a default-pool resource: such textures
    // are let go (their owners make new ones after the reset), and so is everything the
    // effect made on the device. Managed textures survive a reset and stay set.
    for (auto& t : m_Textures)
      if (t && InDefaultPool(t)) t.Reset();
    // Shader objects are rebuilt by OnResetDevice or on first use in ApplyPass.
    for (auto& s : m_VertexShaders) s.Reset();
    for (auto& s : m_PixelShaders) s.Reset();
    // Saved states are dropped without being restored, and an open Begin/End is abandoned.
    m_Saved.Clear();
    m_Begun = false;
    m_Pass = -1;
    return D3D_OK;
  }

  // Recreates all shaders. Textures let go in OnLostDevice must be set again by their owners.
  HRESULT OnResetDevice() override { return CreateShaders(nullptr) ? D3D_OK : E_FAIL; }

 private:
  ~RuntimeEffect() override {
    OnLostDevice();
    // The managed textures OnLostDevice kept go with the members, before the device.
  }

  int FindParam(const char* name) const {
    if (!name) return -1;
    for (size_t i = 0; i < m_Desc.params.size(); ++i)
      if (m_Desc.params[i].name == name) return int(i);
    return -1;
  }

  // Creates the shader for index i on first use and caches it, returning whether the slot now
  // holds a shader. A slot left empty is tried again on the next call.
  bool EnsureShader(int i) {
    const Shader& s = m_Desc.shaders[i];
    if (s.pixel) {
      if (!m_PixelShaders[i] &&
          FAILED(m_Device->CreatePixelShader(s.code.data(), m_PixelShaders[i].ReleaseAndGetAddressOf())))
        m_PixelShaders[i].Detach();  // not a reference of ours
      return m_PixelShaders[i] != nullptr;
    }
    if (!m_VertexShaders[i] &&
        FAILED(m_Device->CreateVertexShader(s.code.data(), m_VertexShaders[i].ReleaseAndGetAddressOf())))
      m_VertexShaders[i].Detach();  // not a reference of ours
    return m_VertexShaders[i] != nullptr;
  }

  // Shader constant registers for a numeric parameter: vectors fill x first, matrices
  // go as columns (so "m4x4 r, v, c" computes v times the matrix) unless row_major.
  UINT ConstantData(const Param& p, float* out) const {
    // Example: a matrix value[1] (row 0, column 1) is written by default to out[4], the x of the
    // second register, so each register holds one column; with rowMajor it stays at out[1]. A
    // vector copies its components and leaves the rest of its register zero.
    const UINT regs = RegisterCount(p.type);
    std::fill(out, out + 16, 0.0f);
    if (p.type == ParamType::Float4x4) {
      for (UINT r = 0; r < 4; ++r)
        for (UINT c = 0; c < 4; ++c) out[r * 4 + c] = p.rowMajor ? p.value[r * 4 + c] : p.value[c * 4 + r];
    } else {
      std::copy(p.value, p.value + int(p.type) + 1, out);
    }
    return regs;
  }

  // check keeps the first failure but lets the remaining assignments run, so one bad state does
  // not stop the rest of the pass.
  HRESULT ApplyPass(bool parametersOnly) {
    HRESULT result = D3D_OK;
    auto check = [&](HRESULT hr) {
      if (FAILED(hr) && SUCCEEDED(result)) result = hr;
    };
    const Pass& pass = m_Desc.techniques[m_Technique].passes[m_Pass];
    for (const Assignment& a : pass.assignments) {
      switch (a.kind) {
        case AssignKind::RenderState:
          if (!parametersOnly) check(m_Device->SetRenderState(D3DRENDERSTATETYPE(a.state), a.value));
          break;
        case AssignKind::SamplerState:
          if (!parametersOnly) check(m_Device->SetSamplerState(a.index, D3DSAMPLERSTATETYPE(a.state), a.value));
          break;
        case AssignKind::StageState:
          if (!parametersOnly)
            check(m_Device->SetTextureStageState(a.index, D3DTEXTURESTAGESTATETYPE(a.state), a.value));
          break;
        case AssignKind::SamplerBind: {
          const Sampler& s = m_Desc.samplers[a.ref];
          if (!parametersOnly)
            for (const StateValue& v : s.states)
              check(m_Device->SetSamplerState(a.index, D3DSAMPLERSTATETYPE(v.state), v.value));
          // The sampler's states go first. Its texture is bound again even for CommitChanges,
          // though the states are not.
          if (s.texture >= 0) check(m_Device->SetTexture(a.index, m_Textures[s.texture]));
          break;
        }
        case AssignKind::TextureBind:
          // A ref of -1 comes from 'Texture[i] = null' and unbinds the stage.
          check(m_Device->SetTexture(a.index, a.ref >= 0 ? m_Textures[a.ref].Get() : nullptr));
          break;
        case AssignKind::VertexConstant:
        case AssignKind::PixelConstant: {
          float data[16];
          const UINT regs = ConstantData(m_Desc.params[a.ref], data);
          check(a.kind == AssignKind::VertexConstant ? m_Device->SetVertexShaderConstantF(a.index, data, regs)
                                                     : m_Device->SetPixelShaderConstantF(a.index, data, regs));
          break;
        }
        case AssignKind::VertexShader:
          if (parametersOnly) break;
          // A shader that fails to create counts as E_FAIL and leaves the device's current shader
          // in place.
          if (a.ref >= 0 && !EnsureShader(a.ref)) {
            check(E_FAIL);
            break;
          }
          check(m_Device->SetVertexShader(a.ref >= 0 ? m_VertexShaders[a.ref].Get() : nullptr));
          break;
        case AssignKind::PixelShader:
          if (parametersOnly) break;
          if (a.ref >= 0 && !EnsureShader(a.ref)) {
            check(E_FAIL);
            break;
          }
          check(m_Device->SetPixelShader(a.ref >= 0 ? m_PixelShaders[a.ref].Get() : nullptr));
          break;
      }
    }
    return result;
  }

  // First gathers, with sets, the distinct states, stages, texture stages and constant registers
  // named by any pass of the technique, then reads each once from the device. Sampler states
  // depend on D3DXFX_DONOTSAVESAMPLERSTATE, and constants and shaders on
  // D3DXFX_DONOTSAVESHADERSTATE. Render states, stage states and textures are always saved.
  void SaveStates(DWORD flags) {
    m_Saved.Clear();
    const bool shaders = !(flags & D3DXFX_DONOTSAVESHADERSTATE);
    const bool samplers = !(flags & D3DXFX_DONOTSAVESAMPLERSTATE);
    std::set<DWORD> render, textures;
    std::set<std::pair<DWORD, DWORD>> sampler, stage;
    std::set<UINT> vsRegs, psRegs;
    bool vs = false, ps = false;
    for (const Pass& pass : m_Desc.techniques[m_Technique].passes) {
      for (const Assignment& a : pass.assignments) {
        switch (a.kind) {
          case AssignKind::RenderState: render.insert(a.state); break;
          case AssignKind::SamplerState: sampler.insert({a.index, a.state}); break;
          case AssignKind::StageState: stage.insert({a.index, a.state}); break;
          case AssignKind::SamplerBind:
            for (const StateValue& v : m_Desc.samplers[a.ref].states) sampler.insert({a.index, v.state});
            if (m_Desc.samplers[a.ref].texture >= 0) textures.insert(a.index);
            break;
          case AssignKind::TextureBind: textures.insert(a.index); break;
          case AssignKind::VertexConstant:
          case AssignKind::PixelConstant: {
            auto& regs = a.kind == AssignKind::VertexConstant ? vsRegs : psRegs;
            // A matrix bound at register 8 adds registers 8 to 11.
            for (UINT r = 0; r < RegisterCount(m_Desc.params[a.ref].type); ++r) regs.insert(a.index + r);
            break;
          }
          case AssignKind::VertexShader: vs = true; break;
          case AssignKind::PixelShader: ps = true; break;
        }
      }
    }
    for (DWORD s : render) {
      DWORD v = 0;
      if (SUCCEEDED(m_Device->GetRenderState(D3DRENDERSTATETYPE(s), &v)))
        m_Saved.render.push_back({D3DRENDERSTATETYPE(s), v});
    }
    if (samplers) {
      for (const auto& k : sampler) {
        DWORD v = 0;
        if (SUCCEEDED(m_Device->GetSamplerState(k.first, D3DSAMPLERSTATETYPE(k.second), &v)))
          m_Saved.sampler.push_back({k, v});
      }
    }
    for (const auto& k : stage) {
      DWORD v = 0;
      if (SUCCEEDED(m_Device->GetTextureStageState(k.first, D3DTEXTURESTAGESTATETYPE(k.second), &v)))
        m_Saved.stage.push_back({k, v});
    }
    for (DWORD t : textures) {
      ComRef<IDirect3DBaseTexture9> tex;
      if (SUCCEEDED(m_Device->GetTexture(t, tex.ReleaseAndGetAddressOf())))
        m_Saved.textures.push_back({t, std::move(tex)});
    }
    if (shaders) {
      for (UINT r : vsRegs) {
        std::vector<float> v(4);
        if (SUCCEEDED(m_Device->GetVertexShaderConstantF(r, v.data(), 1)))
          m_Saved.vertexConstants.push_back({r, std::move(v)});
      }
      for (UINT r : psRegs) {
        std::vector<float> v(4);
        if (SUCCEEDED(m_Device->GetPixelShaderConstantF(r, v.data(), 1)))
          m_Saved.pixelConstants.push_back({r, std::move(v)});
      }
      if (vs)
        m_Saved.vertexShaderSaved = SUCCEEDED(m_Device->GetVertexShader(m_Saved.vertexShader.ReleaseAndGetAddressOf()));
      if (ps)
        m_Saved.pixelShaderSaved = SUCCEEDED(m_Device->GetPixelShader(m_Saved.pixelShader.ReleaseAndGetAddressOf()));
    }
  }

  // Writes back in a fixed order: render, sampler and stage states, then textures, constants and
  // shaders. Failures are not reported.
  void RestoreStates() {
    for (const auto& s : m_Saved.render) m_Device->SetRenderState(s.first, s.second);
    for (const auto& s : m_Saved.sampler)
      m_Device->SetSamplerState(s.first.first, D3DSAMPLERSTATETYPE(s.first.second), s.second);
    for (const auto& s : m_Saved.stage)
      m_Device->SetTextureStageState(s.first.first, D3DTEXTURESTAGESTATETYPE(s.first.second), s.second);
    for (const auto& t : m_Saved.textures) m_Device->SetTexture(t.first, t.second);
    for (const auto& c : m_Saved.vertexConstants) m_Device->SetVertexShaderConstantF(c.first, c.second.data(), 1);
    for (const auto& c : m_Saved.pixelConstants) m_Device->SetPixelShaderConstantF(c.first, c.second.data(), 1);
    if (m_Saved.vertexShaderSaved) m_Device->SetVertexShader(m_Saved.vertexShader);
    if (m_Saved.pixelShaderSaved) m_Device->SetPixelShader(m_Saved.pixelShader);
    m_Saved.Clear();
  }

  // Starts at 1 for the reference returned by CreateOwnRuntimeEffect; the Release that brings it
  // to 0 deletes the object.
  LONG m_Refs = 1;
  // Declared before everything made on it, so that it is released after them.
  ComRef<IDirect3DDevice9> m_Device;
  Description m_Desc;
  std::vector<ComRef<IDirect3DBaseTexture9>> m_Textures;  // per parameter; null for non-textures
  std::vector<ComRef<IDirect3DVertexShader9>> m_VertexShaders;
  std::vector<ComRef<IDirect3DPixelShader9>> m_PixelShaders;
  // Index into m_Desc.techniques. ParseEffect refuses a source with no technique, so 0 is always
  // valid.
  int m_Technique = 0;
  bool m_Begun = false;
  // -1 while no pass is open; otherwise the pass that ApplyPass reads.
  int m_Pass = -1;
  SavedStates m_Saved;
};

}  // namespace
}  // namespace effect

// Returns an effect holding one reference, or null with *errors set when the device is missing,
// the source does not parse or a shader cannot be created. A null bytes pointer parses as empty
// text and fails as an effect with no technique.
Effect* CreateOwnRuntimeEffect(IDirect3DDevice9* device, const void* bytes, size_t size,
                               std::string* errors) {
  if (errors) errors->clear();
  if (!device) {
    if (errors) *errors = "no device";
    return nullptr;
  }
  effect::Description desc;
  std::string error;
  if (!effect::ParseEffect(static_cast<const char*>(bytes), bytes ? size : 0, &desc, &error)) {
    if (errors) *errors = error;
    return nullptr;
  }
  auto* e = new effect::RuntimeEffect(device, std::move(desc));
  if (!e->CreateShaders(errors)) {
    // This drops the only reference, which deletes the half-built effect and any shaders it did
    // create.
    e->Release();
    return nullptr;
  }
  return e;
}
