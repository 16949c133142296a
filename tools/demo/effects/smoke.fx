// Smoke puffs straight over the frame. The generator binds its picture to stage 0 itself
// and selects no technique, so the first technique is the one that draws:
//   "SmokePuffs"  the stage-0 picture times the vertex colour, laid over the frame by its
//                 alpha.
// Puffs turn as they spin, so nothing culls.
technique SmokePuffs {
  pass P0 {
    Lighting = false;
    CullMode = None;
    ZEnable = false;
    AlphaBlendEnable = true;
    BlendOp = Add;
    SrcBlend = SrcAlpha;
    DestBlend = InvSrcAlpha;
    SeparateAlphaBlendEnable = false;
    TexCoordIndex[0] = 0;
    TextureTransformFlags[0] = Disable;
    MinFilter[0] = Linear;
    MagFilter[0] = Linear;
    MipFilter[0] = None;
    AddressU[0] = Clamp;
    AddressV[0] = Clamp;
    PixelShader = asm {
      ps_2_0
      dcl t0.xy
      dcl v0
      dcl_2d s0
      texld r0, t0, s0
      mul r0, r0, v0
      mov oC0, r0
    };
  }
}
