// The project's effect runtime on a real device under Wine: names, state save and
// restore, parameter upload, drawn pixels and a device reset.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/effect/Effect.h"
#include "platform/effect/EffectRuntime.h"
#include "tests/effect/TestDevice.h"

using effect_test::Blue;
using effect_test::DrawQuadThrough;
using effect_test::Green;
using effect_test::Red;
using effect_test::TestDevice;

namespace {

constexpr UINT kSize = 64;

// The runtime itself, not the factory: Wine's effect compiler accepts some sources (those
// whose passes assign nothing), and these tests are about the project's own runtime.
Effect* Create(IDirect3DDevice9* device, const std::string& src, std::string* errors = nullptr) {
  return CreateOwnRuntimeEffect(device, src.data(), src.size(), errors);
}

// AddRef followed by Release leaves the count where it was, and Release's return value is that
// count, so this reads an object's reference count without changing it.
ULONG RefCount(IUnknown* p) {
  p->AddRef();
  return p->Release();
}

// Each test gets its own device with a kSize x kSize back buffer, so the pixel at (x, y) is px[y *
// kSize + x]; the centre pixel (32, 32) is index 2080.
class EffectRuntime : public ::testing::Test {
 protected:
  // Stops the test before any call goes through a null device when the shared device could not be
  // created.
  void SetUp() override { ASSERT_NE(m_Device.get(), nullptr); }
  IDirect3DDevice9* dev() { return m_Device.get(); }


  TestDevice m_Device{kSize, kSize};
};

TEST_F(EffectRuntime, CreationReportsTheFailingLine) {
  std::string errors;
  Effect* e = Create(dev(), "float x;\ntechnique T { pass {\n  Blend = 1; } }", &errors);
  EXPECT_EQ(e, nullptr);
  EXPECT_EQ(errors.rfind("line 3:", 0), 0u) << errors;

  // A null device or a null source gives no effect and fills *errors; 15 is the length of
  // "technique T { }".
  EXPECT_EQ(CreateEffectFromSource(nullptr, "technique T { }", 15, &errors), nullptr);
  EXPECT_EQ(CreateEffectFromSource(dev(), nullptr, 0, &errors), nullptr);
  EXPECT_FALSE(errors.empty());
  // The factory falls back to the runtime and passes its reason on.
  const std::string bad = "technique T {\n pass { Blend = 1; } }";
  EXPECT_EQ(CreateEffectFromSource(dev(), bad.data(), bad.size(), &errors), nullptr);
  EXPECT_EQ(errors.rfind("line 2:", 0), 0u) << errors;

  // A fresh effect has one reference: AddRef makes two, the first Release returns 1 and the second
  // returns 0, which frees it, so no Release follows.
  e = Create(dev(), "technique T { pass { ZEnable = false; } }", &errors);
  ASSERT_NE(e, nullptr) << errors;
  e->AddRef();
  EXPECT_EQ(e->Release(), 1u);
  EXPECT_EQ(e->Release(), 0u);
}

TEST_F(EffectRuntime, NamesAndTypesOfSettersAreChecked) {
  Effect* e = Create(dev(),
                     "float F; float2 F2; float4x4 M; texture T;\n"
                     "technique A { pass { PixelShaderConstantF[0] = <F>; } }\n"
                     "technique B { pass { } pass { } }\n");
  ASSERT_NE(e, nullptr);
  const float values[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  D3DXMATRIX m(values);
  // The initialisers run in array order, so the failing SetTechnique calls on "Z" and nullptr come
  // after "B" is chosen, and the later Begin shows that they left it selected.
  struct Case {
    const char* what;
    HRESULT got;
    bool ok;
  } cases[] = {
      {"float on float", e->SetFloat("F", 1), true},
      {"float on float2", e->SetFloat("F2", 1), false},
      {"float on unknown", e->SetFloat("Nope", 1), false},
      {"float on null name", e->SetFloat(nullptr, 1), false},
      {"array on float2", e->SetFloatArray("F2", values, 2), true},
      {"longer array than the parameter", e->SetFloatArray("F2", values, 16), true},
      {"array on texture", e->SetFloatArray("T", values, 1), false},
      {"matrix on matrix", e->SetMatrix("M", &m), true},
      {"matrix on float", e->SetMatrix("F", &m), false},
      {"null texture", e->SetTexture("T", nullptr), true},
      {"texture on float", e->SetTexture("F", nullptr), false},
      {"names are case sensitive", e->SetTexture("t", nullptr), false},
      {"known technique", e->SetTechnique("B"), true},
      {"unknown technique", e->SetTechnique("Z"), false},
      {"null technique", e->SetTechnique(nullptr), false},
  };
  // Only success or failure is compared, not the exact HRESULT, so any failing code satisfies a
  // false case.
  for (const Case& c : cases) EXPECT_EQ(SUCCEEDED(c.got), c.ok) << c.what;

  // The failed SetTechnique kept "B", which has two passes.
  UINT passes = 0;
  ASSERT_EQ(e->Begin(&passes, 0), D3D_OK);
  EXPECT_EQ(passes, 2u);
  // Technique B has passes 0 and 1, so index 2 is out of range; the BeginPass(1) that follows
  // still succeeds after this failure.
  EXPECT_FALSE(SUCCEEDED(e->BeginPass(2)));
  // While a Begin is open, a second Begin and a change of technique are both refused.
  EXPECT_FALSE(SUCCEEDED(e->Begin(&passes, 0)));
  EXPECT_FALSE(SUCCEEDED(e->SetTechnique("A")));
  EXPECT_EQ(e->BeginPass(1), D3D_OK);
  // A pass is open, so starting another fails; EndPass, End and CommitChanges each fail once
  // nothing of their kind is open.
  EXPECT_FALSE(SUCCEEDED(e->BeginPass(0)));
  EXPECT_EQ(e->EndPass(), D3D_OK);
  EXPECT_FALSE(SUCCEEDED(e->EndPass()));
  EXPECT_EQ(e->End(), D3D_OK);
  EXPECT_FALSE(SUCCEEDED(e->End()));
  EXPECT_FALSE(SUCCEEDED(e->CommitChanges()));
  e->Release();
}

// The pass sets one state of each kind the probe reads: render states, states and texture of
// sampler 1 through S, a texture stage state, constant c3 from C and an assembled pixel shader.
const char kStateSource[] = R"(
texture T;
float4 C = {0.25, 0.5, 0.75, 1};
sampler S = sampler_state { Texture = <T>; AddressU = Mirror; MinFilter = Point; };
technique Main { pass {
  AlphaBlendEnable = true; SrcBlend = SrcAlpha; CullMode = CW;
  Sampler[1] = (S);
  ColorOp[0] = SelectArg2;
  PixelShaderConstantF[3] = <C>;
  PixelShader = asm { ps_2_0
    mov oC0, c3
  };
} }
)";

TEST_F(EffectRuntime, BeginSavesWhatThePassesTouchAndEndRestoresIt) {
  IDirect3DTexture9* before = m_Device.MakeTexture(4, 4, [](UINT, UINT) { return 0xFF0000FFu; });
  IDirect3DTexture9* mine = m_Device.MakeTexture(4, 4, [](UINT, UINT) { return 0xFFFF0000u; });
  ASSERT_TRUE(before && mine);
  ID3DXBuffer* code = nullptr;
  const char ps[] = "ps_2_0\nmov oC0, c0\n";
  // sizeof ps - 1 leaves the terminating null out of the assembler's input.
  ASSERT_EQ(D3DXAssembleShader(ps, sizeof ps - 1, nullptr, nullptr, 0, &code, nullptr), D3D_OK);
  IDirect3DPixelShader9* previous = nullptr;
  // A shader of the test's own, so that the effect's shader and the one restored afterwards can be
  // told apart by pointer.
  ASSERT_EQ(dev()->CreatePixelShader(static_cast<const DWORD*>(code->GetBufferPointer()), &previous), D3D_OK);
  code->Release();

  Effect* e = Create(dev(), kStateSource);
  ASSERT_NE(e, nullptr);
  ASSERT_EQ(e->SetTexture("T", mine), D3D_OK);

  const float nines[4] = {9, 9, 9, 9};
  // Every value here differs from what the pass sets, so probe() can tell restored state from the
  // pass's state.
  auto setBefore = [&]() {
    dev()->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    dev()->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
    dev()->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    dev()->SetSamplerState(1, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
    dev()->SetSamplerState(1, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    dev()->SetTexture(1, before);
    dev()->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    dev()->SetPixelShaderConstantF(3, nines, 1);
    dev()->SetPixelShader(previous);
  };
  struct Probe {
    DWORD alpha, src, cull, address, filter, op;
    IDirect3DBaseTexture9* texture;
    IDirect3DPixelShader9* shader;
    float constant[4];
  };
  // The Get calls add references to the texture and the shader; these are released at once, and
  // the pointers stay valid because the test still holds both objects.
  auto probe = [&]() {
    Probe p{};
    dev()->GetRenderState(D3DRS_ALPHABLENDENABLE, &p.alpha);
    dev()->GetRenderState(D3DRS_SRCBLEND, &p.src);
    dev()->GetRenderState(D3DRS_CULLMODE, &p.cull);
    dev()->GetSamplerState(1, D3DSAMP_ADDRESSU, &p.address);
    dev()->GetSamplerState(1, D3DSAMP_MINFILTER, &p.filter);
    dev()->GetTextureStageState(0, D3DTSS_COLOROP, &p.op);
    dev()->GetTexture(1, &p.texture);
    dev()->GetPixelShader(&p.shader);
    dev()->GetPixelShaderConstantF(3, p.constant, 1);
    if (p.texture) p.texture->Release();  // only the pointers are compared
    if (p.shader) p.shader->Release();
    return p;
  };
  auto expectBefore = [&](const Probe& p) {
    EXPECT_EQ(p.alpha, DWORD(FALSE));
    EXPECT_EQ(p.src, DWORD(D3DBLEND_ONE));
    EXPECT_EQ(p.cull, DWORD(D3DCULL_NONE));
    EXPECT_EQ(p.address, DWORD(D3DTADDRESS_WRAP));
    EXPECT_EQ(p.filter, DWORD(D3DTEXF_LINEAR));
    EXPECT_EQ(p.op, DWORD(D3DTOP_MODULATE));
    EXPECT_EQ(p.texture, before);
    EXPECT_EQ(p.shader, previous);
    EXPECT_EQ(p.constant[0], 9.0f);
  };

  setBefore();
  // Counted before Begin so that the check after End can show that binding mine through the
  // sampler left no extra reference behind.
  const ULONG mineRefs = RefCount(mine);
  UINT passes = 0;
  ASSERT_EQ(e->Begin(&passes, 0), D3D_OK);
  ASSERT_EQ(passes, 1u);
  ASSERT_EQ(e->BeginPass(0), D3D_OK);
  Probe during = probe();
  EXPECT_EQ(during.alpha, DWORD(TRUE));
  EXPECT_EQ(during.src, DWORD(D3DBLEND_SRCALPHA));
  EXPECT_EQ(during.cull, DWORD(D3DCULL_CW));
  EXPECT_EQ(during.address, DWORD(D3DTADDRESS_MIRROR));
  EXPECT_EQ(during.filter, DWORD(D3DTEXF_POINT));
  EXPECT_EQ(during.op, DWORD(D3DTOP_SELECTARG2));
  EXPECT_EQ(during.texture, mine);
  EXPECT_NE(during.shader, previous);
  EXPECT_NE(during.shader, nullptr);
  // 0.5 is C.y, so c3 came from C and not from the nines set before.
  EXPECT_EQ(during.constant[1], 0.5f);
  e->EndPass();
  ASSERT_EQ(e->End(), D3D_OK);
  expectBefore(probe());
  EXPECT_EQ(RefCount(mine), mineRefs) << "End must drop every reference it took";

  // D3DXFX_DONOTSAVESTATE leaves the pass's states in place.
  setBefore();
  // With D3DXFX_DONOTSAVESTATE nothing is captured, so after End blending stays on and mine stays
  // on stage 1.
  ASSERT_EQ(e->Begin(&passes, D3DXFX_DONOTSAVESTATE), D3D_OK);
  ASSERT_EQ(e->BeginPass(0), D3D_OK);
  e->EndPass();
  e->End();
  const Probe after = probe();
  EXPECT_EQ(after.alpha, DWORD(TRUE));
  EXPECT_EQ(after.texture, mine);

  // Shader state is left alone with D3DXFX_DONOTSAVESHADERSTATE, render states are not.
  setBefore();
  ASSERT_EQ(e->Begin(&passes, D3DXFX_DONOTSAVESHADERSTATE), D3D_OK);
  ASSERT_EQ(e->BeginPass(0), D3D_OK);
  e->EndPass();
  e->End();
  const Probe shaderKept = probe();
  // Render states are restored, but the shader and c3 keep the pass's values: 0.25 is C.x.
  EXPECT_EQ(shaderKept.alpha, DWORD(FALSE));
  EXPECT_NE(shaderKept.shader, previous);
  EXPECT_EQ(shaderKept.constant[0], 0.25f);

  // Clears the bindings the last run left on the device before the objects are released.
  dev()->SetTexture(1, nullptr);
  dev()->SetPixelShader(nullptr);
  e->Release();
  previous->Release();
  before->Release();
  mine->Release();
}

TEST_F(EffectRuntime, ParameterValuesReachTheDeviceAtBeginPassAndCommit) {
  // S has no setter call, so its default 7 is what reaches c1.
  Effect* e = Create(dev(),
                     "float4 C; float4x4 M; row_major float4x4 R; float S = 7;\n"
                     "technique T { pass {\n"
                     "  PixelShaderConstantF[0] = <C>;\n"
                     "  PixelShaderConstantF[1] = <S>;\n"
                     "  VertexShaderConstantF[0] = <M>;\n"
                     "  VertexShaderConstantF[4] = <R>;\n"
                     "} }\n");
  ASSERT_NE(e, nullptr);
  const float c1[4] = {0.1f, 0.2f, 0.3f, 0.4f};
  const float c2[4] = {0.5f, 0.6f, 0.7f, 0.8f};
  const float mv[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  const D3DXMATRIX m(mv);
  ASSERT_EQ(e->SetFloatArray("C", c1, 4), D3D_OK);
  ASSERT_EQ(e->SetMatrix("M", &m), D3D_OK);
  ASSERT_EQ(e->SetMatrix("R", &m), D3D_OK);

  UINT passes = 0;
  ASSERT_EQ(e->Begin(&passes, 0), D3D_OK);
  ASSERT_EQ(e->BeginPass(0), D3D_OK);
  float got[8] = {};
  // Two registers, c0 and c1, fill got[0..7].
  dev()->GetPixelShaderConstantF(0, got, 2);
  EXPECT_EQ(got[0], 0.1f);
  EXPECT_EQ(got[3], 0.4f);
  EXPECT_EQ(got[4], 7.0f);  // a float fills x, the rest is 0
  EXPECT_EQ(got[5], 0.0f);
  float vs[32] = {};
  // M fills c0..c3 and R fills c4..c7, 32 floats in all.
  dev()->GetVertexShaderConstantF(0, vs, 8);
  // Matrices go as columns, so c0 holds the first column: 1, 5, 9, 13.
  EXPECT_EQ(vs[0], 1.0f);
  EXPECT_EQ(vs[1], 5.0f);
  EXPECT_EQ(vs[3], 13.0f);
  // vs[4] is c1.x, the top of the second column, which is 2.
  EXPECT_EQ(vs[4], 2.0f);
  // row_major goes as rows: c4 holds 1, 2, 3, 4.
  EXPECT_EQ(vs[16], 1.0f);
  EXPECT_EQ(vs[17], 2.0f);
  EXPECT_EQ(vs[19], 4.0f);

  // This is called between BeginPass and EndPass, so the device keeps the old value until
  // CommitChanges.
  ASSERT_EQ(e->SetFloatArray("C", c2, 4), D3D_OK);
  dev()->GetPixelShaderConstantF(0, got, 1);
  EXPECT_EQ(got[0], 0.1f) << "a value set inside a pass waits for CommitChanges";
  ASSERT_EQ(e->CommitChanges(), D3D_OK);
  dev()->GetPixelShaderConstantF(0, got, 1);
  EXPECT_EQ(got[0], 0.5f);
  e->EndPass();
  e->End();
  e->Release();
}

TEST_F(EffectRuntime, DrawsAConstantColourThroughAnAssembledPixelShader) {
  Effect* e = Create(dev(),
                     "float4 Colour = {1, 0, 0, 1};\n"
                     "technique T { pass {\n"
                     "  PixelShaderConstantF[0] = <Colour>;\n"
                     "  PixelShader = asm { ps_2_0\n mov oC0, c0\n };\n"
                     "} }\n");
  ASSERT_NE(e, nullptr);
  // Replaces the default red; blue 0.5 x 255 = 127.5 is expected as 128 within 2.
  const float colour[4] = {0.0f, 1.0f, 0.5f, 1.0f};
  ASSERT_EQ(e->SetFloatArray("Colour", colour, 4), D3D_OK);
  dev()->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
  ASSERT_TRUE(DrawQuadThrough(m_Device, e));
  const auto px = m_Device.ReadBackBuffer();
  ASSERT_EQ(px.size(), size_t(kSize) * kSize);
  // Checks the first pixel, the centre (row 32, column 32) and the last.
  for (DWORD c : {px[0], px[kSize * kSize / 2 + kSize / 2], px.back()}) {
    EXPECT_NEAR(Red(c), 0, 2);
    EXPECT_NEAR(Green(c), 255, 2);
    EXPECT_NEAR(Blue(c), 128, 2);
  }
  e->Release();
}

TEST_F(EffectRuntime, SamplerStateBlocksBindTextureAndFilters) {
  // A 2 x 2 texture: red, green / blue, white. Point filtering keeps the colours exact
  // right up to the middle of the target, where linear filtering would mix them.
  const DWORD texels[4] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu};
  // texels[y * 2 + x] puts red at (0, 0), green at (1, 0), blue at (0, 1) and white at (1, 1).
  IDirect3DTexture9* tex = m_Device.MakeTexture(2, 2, [&](UINT x, UINT y) { return texels[y * 2 + x]; });
  ASSERT_NE(tex, nullptr);
  Effect* e = Create(dev(),
                     "texture Picture;\n"
                     "sampler S = sampler_state { Texture = <Picture>; MinFilter = Point; MagFilter = Point;\n"
                     "  AddressU = Clamp; AddressV = Clamp; };\n"
                     "technique T { pass {\n"
                     "  Sampler[0] = (S);\n"
                     "  PixelShader = asm { ps_2_0\n dcl t0.xy\n dcl_2d s0\n texld r0, t0, s0\n mov oC0, r0\n };\n"
                     "} }\n");
  ASSERT_NE(e, nullptr);
  ASSERT_EQ(e->SetTexture("Picture", tex), D3D_OK);
  // Set before the draw so that the check after it shows End put Linear back, while the exact
  // colours show the pass's Point was in force.
  dev()->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
  ASSERT_TRUE(DrawQuadThrough(m_Device, e));
  const auto px = m_Device.ReadBackBuffer();
  ASSERT_EQ(px.size(), size_t(kSize) * kSize);
  auto at = [&](UINT x, UINT y) { return px[size_t(y) * kSize + x] & 0xFFFFFFu; };
  // Pixel 31 samples u = 31.5 / 64 = 0.492, still texel 0 (red); pixel 32 samples 0.508, texel 1
  // (green).
  EXPECT_EQ(at(kSize / 2 - 1, 0), 0xFF0000u);
  EXPECT_EQ(at(kSize / 2, 0), 0x00FF00u);
  EXPECT_EQ(at(0, kSize - 1), 0x0000FFu);
  EXPECT_EQ(at(kSize - 1, kSize / 2), 0xFFFFFFu);
  DWORD filter = 0;
  dev()->GetSamplerState(0, D3DSAMP_MAGFILTER, &filter);
  EXPECT_EQ(filter, DWORD(D3DTEXF_LINEAR)) << "End restores the sampler state";
  e->Release();
  tex->Release();
}

// Untransformed positions in clip space, -1..1, which the effect's vertex shader transforms.
struct ClipVertex {
  float x, y, z, u, v;
};

// Draws a clip-space quad over the whole target through a vertex shader whose matrix
// squeezes it into the left half.
void DrawThroughVertexShader(TestDevice& device, Effect* e) {
  D3DXMATRIX scale, move, m;
  // With row vectors, scale then move gives x' = 0.5x - 0.5: x = -1 goes to -1 and x = 1 goes to
  // 0, so only screen columns 0..31 are covered.
  D3DXMatrixScaling(&scale, 0.5f, 1.0f, 1.0f);
  D3DXMatrixTranslation(&move, -0.5f, 0.0f, 0.0f);
  m = scale * move;
  // A fatal assertion here returns from this helper only, and the calling test goes on.
  ASSERT_EQ(e->SetMatrix("WorldViewProj", &m), D3D_OK);
  IDirect3DDevice9* dev = device.get();
  const ClipVertex quad[4] = {{-1, 1, 0.5f, 0, 0}, {1, 1, 0.5f, 1, 0}, {-1, -1, 0.5f, 0, 1}, {1, -1, 0.5f, 1, 1}};
  dev->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
  // Set outside the effect so that the quad's winding and any depth buffer cannot hide it; the
  // pass touches neither state.
  dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  dev->SetRenderState(D3DRS_ZENABLE, FALSE);
  ASSERT_EQ(dev->BeginScene(), D3D_OK);
  UINT passes = 0;
  ASSERT_EQ(e->Begin(&passes, 0), D3D_OK);
  ASSERT_EQ(passes, 1u);
  ASSERT_EQ(e->BeginPass(0), D3D_OK);
  dev->SetFVF(D3DFVF_XYZ | D3DFVF_TEX1);
  dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(ClipVertex));
  e->EndPass();
  e->End();
  dev->EndScene();
}

// The vertex shader's m4x4 dots v0 with c0..c3, so those registers must hold the matrix's columns,
// which is how the runtime uploads a matrix. Target and Kept are bound only so that the reset test
// has textures held by the effect.
const char kVertexShaderSource[] = R"(
float4x4 WorldViewProj;
float4 Colour = {1, 1, 0, 1};
texture Target;
texture Kept;
technique T { pass {
  Texture[1] = <Target>;
  Texture[2] = <Kept>;
  VertexShaderConstantF[0] = <WorldViewProj>;
  PixelShaderConstantF[0] = <Colour>;
  VertexShader = asm { vs_2_0
    dcl_position v0
    m4x4 oPos, v0, c0
  };
  PixelShader = asm { ps_2_0
    mov oC0, c0
  };
} }
)";

void ExpectLeftHalfDrawn(TestDevice& device) {
  const auto px = device.ReadBackBuffer();
  ASSERT_EQ(px.size(), size_t(kSize) * kSize);
  // Middle row at x = 16 (inside the squeezed quad) and x = 48 (outside it, still the black clear
  // colour).
  const DWORD left = px[size_t(kSize / 2) * kSize + kSize / 4] & 0xFFFFFFu;
  const DWORD right = px[size_t(kSize / 2) * kSize + 3 * kSize / 4] & 0xFFFFFFu;
  EXPECT_EQ(left, 0xFFFF00u);
  EXPECT_EQ(right, 0x000000u);
}

TEST_F(EffectRuntime, VertexShaderTakesTheMatrixParameter) {
  Effect* e = Create(dev(), kVertexShaderSource);
  ASSERT_NE(e, nullptr);
  DrawThroughVertexShader(m_Device, e);
  ExpectLeftHalfDrawn(m_Device);
  IDirect3DVertexShader9* vs = nullptr;
  dev()->GetVertexShader(&vs);
  // No vertex shader was set before Begin, so End puts null back.
  EXPECT_EQ(vs, nullptr) << "End restores the fixed-function vertex pipeline";
  if (vs) vs->Release();
  e->Release();
}

TEST_F(EffectRuntime, BlendStatesOfThePassApply) {
  Effect* e = Create(dev(),
                     "technique T { pass {\n"
                     "  AlphaBlendEnable = true; SrcBlend = SrcAlpha; DestBlend = InvSrcAlpha;\n"
                     "  PixelShader = asm { ps_2_0\n def c0, 1, 0, 0, 0.5\n mov oC0, c0\n };\n"
                     "} }\n");
  ASSERT_NE(e, nullptr);
  dev()->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0);
  ASSERT_TRUE(DrawQuadThrough(m_Device, e));
  const auto px = m_Device.ReadBackBuffer();
  ASSERT_FALSE(px.empty());
  // Red 1 at alpha 0.5 over cleared blue gives red 0.5 x 255 ≈ 128 and blue 255 x (1 - 0.5) ≈ 127;
  // px[100] is row 1, column 36.
  EXPECT_NEAR(Red(px[100]), 128, 3);
  EXPECT_NEAR(Blue(px[100]), 127, 3);
  DWORD blend = 1;
  dev()->GetRenderState(D3DRS_ALPHABLENDENABLE, &blend);
  // Blending was off before the draw and End turns it off again.
  EXPECT_EQ(blend, DWORD(FALSE));
  e->Release();
}

// A default-pool render target handed to an effect blocks a device Reset until the
// effect's OnLostDevice lets it go; afterwards the effect draws again, and a managed
// texture it was given is still bound.
TEST_F(EffectRuntime, ResetCycle) {
  Effect* e = Create(dev(), kVertexShaderSource);
  ASSERT_NE(e, nullptr);
  IDirect3DTexture9* kept = m_Device.MakeTexture(4, 4, [](UINT, UINT) { return 0xFF00FF00u; });
  ASSERT_NE(kept, nullptr);
  ASSERT_EQ(e->SetTexture("Kept", kept), D3D_OK);
  IDirect3DTexture9* target = nullptr;
  ASSERT_EQ(dev()->CreateTexture(16, 16, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT,
                                 &target, nullptr),
            D3D_OK);
  ASSERT_EQ(e->SetTexture("Target", target), D3D_OK);
  target->Release();  // the effect holds the only reference now
  DrawThroughVertexShader(m_Device, e);

  // A D3D9 Reset fails while any default-pool resource is alive, and the effect still holds the
  // only reference to target.
  EXPECT_FALSE(SUCCEEDED(m_Device.Reset())) << "the held render target must block the reset";
  // After OnLostDevice the effect no longer holds the default-pool target, so Reset can succeed.
  ASSERT_EQ(e->OnLostDevice(), D3D_OK);
  ASSERT_EQ(m_Device.Reset(), D3D_OK);
  ASSERT_EQ(e->OnResetDevice(), D3D_OK);

  // Drawing after the reset shows the shaders and parameters are usable again.
  DrawThroughVertexShader(m_Device, e);
  ExpectLeftHalfDrawn(m_Device);
  UINT passes = 0;
  // Whether the managed texture survived the reset is checked while the pass is open, where the
  // texture is bound to stage 2.
  ASSERT_EQ(e->Begin(&passes, D3DXFX_DONOTSAVESTATE), D3D_OK);
  ASSERT_EQ(e->BeginPass(0), D3D_OK);
  IDirect3DBaseTexture9* bound = nullptr;
  dev()->GetTexture(2, &bound);
  EXPECT_EQ(bound, kept);
  if (bound) bound->Release();
  e->EndPass();
  e->End();
  // DONOTSAVESTATE left the texture and both shaders bound, so they are cleared by hand.
  dev()->SetTexture(2, nullptr);
  dev()->SetVertexShader(nullptr);
  dev()->SetPixelShader(nullptr);

  // And again, in the middle of a Begin: the effect forgets its saved states safely.
  ASSERT_EQ(e->Begin(&passes, 0), D3D_OK);
  // Losing the device while a Begin is open makes the effect drop its saved states; End then
  // reports failure rather than restoring them.
  ASSERT_EQ(e->OnLostDevice(), D3D_OK);
  EXPECT_FALSE(SUCCEEDED(e->End()));
  ASSERT_EQ(m_Device.Reset(), D3D_OK);
  ASSERT_EQ(e->OnResetDevice(), D3D_OK);
  e->Release();
  // Only the test's own reference remains once the effect is released.
  EXPECT_EQ(RefCount(kept), 1u) << "releasing the effect lets go of its textures";
  kept->Release();
}

// The same promise for an effect the platform's compiler made (under Wine it accepts
// sources whose passes assign nothing): a render target set on it must not block the
// device Reset once the effect was told the device is lost. (Wine's compiler-made effects
// answer OnResetDevice with E_NOTIMPL, which callers ignore.)
TEST_F(EffectRuntime, CompilerMadeEffectLetsRenderTargetsGoOnLoss) {
  // No pass assigns anything, so the platform compiler can build this source.
  const std::string src = "texture Target;\ntexture Kept;\ntechnique A { pass { } }\n";
  Effect* e = CreateEffectFromSource(dev(), src.data(), src.size());
  ASSERT_NE(e, nullptr);
  IDirect3DTexture9* kept = m_Device.MakeTexture(4, 4, [](UINT, UINT) { return 0xFF00FF00u; });
  ASSERT_NE(kept, nullptr);
  IDirect3DTexture9* target = nullptr;
  ASSERT_EQ(dev()->CreateTexture(16, 16, 1, D3DUSAGE_RENDERTARGET, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT,
                                 &target, nullptr),
            D3D_OK);
  ASSERT_EQ(e->SetTexture("Target", target), D3D_OK);
  ASSERT_EQ(e->SetTexture("Kept", kept), D3D_OK);
  target->Release();  // the effect holds the only reference now
  // Counted after both textures are set, so the check after the reset compares like with like.
  const ULONG keptRefs = RefCount(kept);

  EXPECT_FALSE(SUCCEEDED(m_Device.Reset())) << "the held render target must block the reset";
  ASSERT_EQ(e->OnLostDevice(), D3D_OK);
  EXPECT_EQ(m_Device.Reset(), D3D_OK);
  // The result is not checked.
  e->OnResetDevice();
  // The managed texture is still referenced the same number of times: the loss released only the
  // default-pool target.
  EXPECT_EQ(RefCount(kept), keptRefs) << "a managed texture stays set";
  e->Release();
  kept->Release();
}

}  // namespace
