// The explosion's "Main": one square sprite lit from within.
//   The noise picture "NoiseTex" is read twice, at the previous and the next cycle's
//   offsets ("noise_shift": previous x, y, next x, y, drift included) and blended across
//   the cycle by "time" (fraction, 1 - fraction).
//   v = (1 - r^2) x A + noise x B - fraction x C, saturated, with r the distance from the
//   sprite's centre (1 at its edges) and A, B, C the three "noise_params": the fire burns
//   from the middle outwards and dies towards the end of each cycle.
//   The colour mixes "color1" (at v = 1) into "color2" (at v = 0), times the gradient
//   "GradientTex" read at (v, 0.5), brightened by 1 + "phase_1st" while fading in; the
//   alpha is v x (1 - "phase_3rd") inside the circle, times the vertex alpha.
texture GradientTex;
texture NoiseTex;
float3 color1 = {1.0, 0.8, 0.3};
float3 color2 = {0.6, 0.1, 0.0};
float4 noise_shift = {0.0, 0.0, 0.0, 0.0};
float3 noise_params = {0.79, 0.15, 0.42};
float2 time = {0.0, 1.0};
float2 phase_3rd = {0.0, 1.0};
float phase_1st = 0.0;

sampler GradientSampler = sampler_state {
  Texture = <GradientTex>;
  MinFilter = Linear; MagFilter = Linear; MipFilter = None;
  AddressU = Clamp; AddressV = Clamp;
};
sampler NoiseSampler = sampler_state {
  Texture = <NoiseTex>;
  MinFilter = Linear; MagFilter = Linear; MipFilter = None;
  AddressU = Wrap; AddressV = Wrap;
};

technique Main {
  pass P0 {
    Lighting = false;
    CullMode = None;
    ZEnable = false;
    AlphaBlendEnable = true;
    SrcBlend = SrcAlpha;
    DestBlend = InvSrcAlpha;
    TexCoordIndex[0] = 0;
    TextureTransformFlags[0] = Disable;
    Sampler[0] = (GradientSampler);
    Sampler[1] = (NoiseSampler);
    PixelShaderConstantF[0] = <color1>;
    PixelShaderConstantF[1] = <color2>;
    PixelShaderConstantF[2] = <noise_shift>;
    PixelShaderConstantF[3] = <noise_params>;
    PixelShaderConstantF[4] = <time>;
    PixelShaderConstantF[5] = <phase_3rd>;
    PixelShaderConstantF[6] = <phase_1st>;
    PixelShader = asm {
      ps_2_0
      def c7, 0.5, 2.0, 1.0, 0.0
      dcl t0.xy
      dcl v0
      dcl_2d s0
      dcl_2d s1
      // the noise at both offsets, blended across the cycle
      add r0.xy, t0, c2
      mov r1.x, c2.z
      mov r1.y, c2.w
      add r1.xy, t0, r1
      texld r0, r0, s1
      texld r1, r1, s1
      lrp r2, c4.x, r1, r0
      // 1 - r^2 from the sprite's centre, and its part of the alpha (0 outside)
      add r3.xy, t0, -c7.x
      mul r3.xy, r3, c7.y
      dp2add r4.x, r3, r3, c7.w
      add r4.x, c7.z, -r4.x
      max r4.y, r4.x, c7.w
      // v
      mul r5.x, r4.x, c3.x
      mad r5.x, r2.x, c3.y, r5.x
      mad_sat r5.x, -c3.z, c4.x, r5.x
      // the gradient at v
      mov r6.x, r5.x
      mov r6.y, c7.x
      texld r6, r6, s0
      // the colour, brightened while fading in
      lrp r7.xyz, r5.x, c0, c1
      mul r7.xyz, r7, r6
      add r8.x, c6.x, c7.z
      mul r7.xyz, r7, r8.x
      // the alpha
      mul r7.w, r5.x, c5.y
      mul r7.w, r7.w, r4.y
      mul r7.w, r7.w, v0.w
      mov oC0, r7
    };
  }
}
