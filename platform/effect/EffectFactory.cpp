// Creating an effect: the platform's compiler first (on Windows it compiles any HLSL), then
// the project's own runtime for the subset of the effect-file syntax it reads.
#include "platform/effect/Effect.h"

#include "platform/effect/EffectRuntime.h"

namespace {

// Forwards the narrow interface to a D3DX effect.
class D3DXEffectAdapter final : public Effect {
 public:
  // Takes over the caller's reference to the D3DX effect without adding one; the destructor gives
  // it back.
  explicit D3DXEffectAdapter(ID3DXEffect* effect) : m_Effect(effect) {}

  ULONG AddRef() override { return InterlockedIncrement(&m_Refs); }
  // The adapter deletes itself when the last reference goes. The destructor is private, so this is
  // the only way it ends.
  ULONG Release() override {
    const LONG left = InterlockedDecrement(&m_Refs);
    if (left == 0) delete this;
    return ULONG(left);
  }
  // A null name returns E_INVALIDARG, and an unknown technique returns E_FAIL.
  HRESULT SetTechnique(const char* name) override {
    if (!name) return E_INVALIDARG;
    D3DXHANDLE h = m_Effect->GetTechniqueByName(name);
    return h ? m_Effect->SetTechnique(h) : E_FAIL;
  }
  HRESULT SetTexture(const char* name, IDirect3DBaseTexture9* texture) override {
    D3DXHANDLE h = Param(name);
    return h ? m_Effect->SetTexture(h, texture) : E_FAIL;
  }
  HRESULT SetFloat(const char* name, float value) override {
    D3DXHANDLE h = Param(name);
    return h ? m_Effect->SetFloat(h, value) : E_FAIL;
  }
  HRESULT SetFloatArray(const char* name, const float* values, UINT count) override {
    D3DXHANDLE h = Param(name);
    return h ? m_Effect->SetFloatArray(h, values, count) : E_FAIL;
  }
  HRESULT SetMatrix(const char* name, const D3DXMATRIX* matrix) override {
    D3DXHANDLE h = Param(name);
    return h ? m_Effect->SetMatrix(h, matrix) : E_FAIL;
  }
  HRESULT Begin(UINT* passes, DWORD flags) override { return m_Effect->Begin(passes, flags); }
  HRESULT BeginPass(UINT pass) override { return m_Effect->BeginPass(pass); }
  HRESULT CommitChanges() override { return m_Effect->CommitChanges(); }
  HRESULT EndPass() override { return m_Effect->EndPass(); }
  HRESULT End() override { return m_Effect->End(); }
  HRESULT OnLostDevice() override { return m_Effect->OnLostDevice(); }
  HRESULT OnResetDevice() override { return m_Effect->OnResetDevice(); }

 private:
  ~D3DXEffectAdapter() override { m_Effect->Release(); }
  // A null or unknown parameter name gives a null handle, which each setter turns into E_FAIL.
  D3DXHANDLE Param(const char* name) const {
    return name ? m_Effect->GetParameterByName(nullptr, name) : nullptr;
  }

  ID3DXEffect* m_Effect;
  LONG m_Refs = 1;
};

}  // namespace

Effect* CreateEffectFromSource(IDirect3DDevice9* device, const void* bytes, size_t size,
                               std::string* errors) {
  if (errors) errors->clear();
  if (!device || !bytes || size == 0) {
    if (errors) *errors = "no device or empty effect source";
    return nullptr;
  }
  // Larger sources do not fit the int-sized length D3DXCreateEffect takes and go straight to the
  // project's runtime.
  if (size <= 0x7fffffff) {
    ID3DXEffect* effect = nullptr;
    ID3DXBuffer* messages = nullptr;
    const HRESULT hr = D3DXCreateEffect(device, bytes, UINT(size), nullptr, nullptr, 0, nullptr,
                                        &effect, &messages);
    // The compiler's messages are released unread; `errors` is only filled by the check above or
    // by the project's runtime.
    if (messages) messages->Release();
    if (SUCCEEDED(hr) && effect) return new D3DXEffectAdapter(effect);
  }
  // Reached both when D3DX fails and when the source is too large for it.
  return CreateOwnRuntimeEffect(device, bytes, size, errors);
}
