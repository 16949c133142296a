// The text objects' effect.
//   "CommonVretexColor" the text picture "Texture1" times the vertex colour, laid over the
//                       frame by its alpha.
//   "ScrollText"        the same, with the picture repeated and its coordinates moved by
//                       "Shift": its first value moves v, its second u (a text that
//                       scrolls along x fills the second).
// The rectangle may face either way, so nothing culls.
texture Texture1;
float2 Shift = {0.0, 0.0};

sampler TextSampler = sampler_state {
  Texture = <Texture1>;
  MinFilter = Linear; MagFilter = Linear; MipFilter = None;
  AddressU = Clamp; AddressV = Clamp;
};
sampler TileSampler = sampler_state {
  Texture = <Texture1>;
  MinFilter = Linear; MagFilter = Linear; MipFilter = None;
  AddressU = Wrap; AddressV = Wrap;
};

technique CommonVretexColor {
  pass P0 {
    Lighting = false;
    CullMode = None;
    ZEnable = false;
    AlphaBlendEnable = true;
    SrcBlend = SrcAlpha;
    DestBlend = InvSrcAlpha;
    TexCoordIndex[0] = 0;
    TextureTransformFlags[0] = Disable;
    Sampler[0] = (TextSampler);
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

technique ScrollText {
  pass P0 {
    Lighting = false;
    CullMode = None;
    ZEnable = false;
    AlphaBlendEnable = true;
    SrcBlend = SrcAlpha;
    DestBlend = InvSrcAlpha;
    TexCoordIndex[0] = 0;
    TextureTransformFlags[0] = Disable;
    Sampler[0] = (TileSampler);
    PixelShaderConstantF[0] = <Shift>;
    PixelShader = asm {
      ps_2_0
      dcl t0.xy
      dcl v0
      dcl_2d s0
      mov r1.x, c0.y
      mov r1.y, c0.x
      add r1.xy, t0, r1
      texld r0, r1, s0
      mul r0, r0, v0
      mov oC0, r0
    };
  }
}
