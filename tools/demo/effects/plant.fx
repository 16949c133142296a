// A swaying picture (a plant, a flag, a curtain) on a fixed quad. Its bottom edge stays
// put; the rest is read sideways from the picture by
//   (1 - v) * (WMagnitude * sin(Frequency * Time) + BMagnitude * sin(2 * Frequency * Time + 2 pi v)),
// a lean that grows with the height above the bottom edge ("WMagnitude", the wind) and a
// bend running up the stem ("BMagnitude"). "color" multiplies the picture, alpha included;
// the result is blended over the scene by its alpha.
texture Texture;
float Time = 0.0;
float Frequency = 0.0;
float WMagnitude = 0.0;
float BMagnitude = 0.0;
float4 color = {1.0, 1.0, 1.0, 1.0};

sampler TextureSampler = sampler_state {
  Texture = <Texture>;
  MinFilter = Linear; MagFilter = Linear; MipFilter = None;
  AddressU = Clamp; AddressV = Clamp;
};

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
    Sampler[0] = (TextureSampler);
    PixelShaderConstantF[0] = <color>;
    PixelShaderConstantF[1] = <Time>;
    PixelShaderConstantF[2] = <Frequency>;
    PixelShaderConstantF[3] = <WMagnitude>;
    PixelShaderConstantF[4] = <BMagnitude>;
    PixelShader = asm {
      ps_2_0
      def c10, 0.15915494, 0.5, 6.2831853, -3.1415927
      def c11, 1.2732395, -0.40528473, 0.225, 1.0
      dcl t0.xy
      dcl_2d s0
      // the two phases: F T and 2 F T + 2 pi v
      mul r0.x, c2.x, c1.x
      add r0.y, r0.x, r0.x
      mad r0.y, t0.y, c10.z, r0.y
      // both into [-pi, pi]
      mad r0.xy, r0, c10.x, c10.y
      frc r0.xy, r0
      mad r0.xy, r0, c10.z, c10.w
      // sine of each: a parabola, then one refinement step
      abs r8.xy, r0
      mul r8.xy, r8, r0
      mul r8.xy, r8, c11.y
      mad r8.xy, r0, c11.x, r8
      abs r9.xy, r8
      mad r9.xy, r8, r9, -r8
      mad r1.xy, r9, c11.z, r8
      // W sin a + B sin b, times the height above the bottom edge
      mul r1.x, r1.x, c3.x
      mad r1.x, r1.y, c4.x, r1.x
      add r2.x, c11.w, -t0.y
      mul r1.x, r1.x, r2.x
      add r3.x, t0.x, r1.x
      mov r3.y, t0.y
      texld r4, r3, s0
      mul r4, r4, c0
      mov oC0, r4
    };
  }
}
