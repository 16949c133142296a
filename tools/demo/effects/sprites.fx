// Plain sprites: the picture bound on stage 0 times each vertex's colour, blended over the
// scene by its alpha. The sprite generators bind the picture themselves and set no
// technique: this one is the effect's first and only.
technique Main {
  pass P0 {
    Lighting = false;
    CullMode = None;
    ZEnable = false;
    AlphaBlendEnable = true;
    BlendOp = Add;
    SrcBlend = SrcAlpha;
    DestBlend = InvSrcAlpha;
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
