// The built-in screen pixel programs, one per value of PROGRAM:
//   0 vertex colour; 1 texture times colour (alpha of the colour); 2 twice that;
//   3 texture times colour; 4 twice that (the last four with the alpha test);
//   6 a texel of array slice 0; 7 a depth texel as depth; 8 a depth texel of slice 0 as
//   depth; 9 the gamma curve over a texture. Programs 6 to 8 load the texel under the texture
//   coordinate (not the pixel position), so a copy between differing rectangles reads its
//   source rectangle.

struct PixelIn {
    float4 position : SV_Position;
    float4 colour : COLOR;
    float2 texcoord : TEXCOORD0;
};

#if PROGRAM <= 4
cbuffer jxglAlphaTest : register(b0) {
    float vATest;
};
#endif
#if PROGRAM == 9
cbuffer jxglGamma : register(b0) {
    float gamma;
};
#endif
#if PROGRAM == 6 || PROGRAM == 8
Texture2DArray tex : register(t0);
#elif PROGRAM != 0
Texture2D tex : register(t0);
#endif
#if (PROGRAM >= 1 && PROGRAM <= 4) || PROGRAM == 9
SamplerState smp : register(s0);
#endif

#if PROGRAM >= 6 && PROGRAM <= 8
/// The texel of level 0 (and slice 0) under a texture coordinate.
float4 TexelAt(float2 texcoord) {
    uint width, height;
#if PROGRAM == 7
    tex.GetDimensions(width, height);
    return tex.Load(int3(texcoord * float2(width, height), 0));
#else
    uint slices;
    tex.GetDimensions(width, height, slices);
    return tex.Load(int4(texcoord * float2(width, height), 0, 0));
#endif
}
#endif

#if PROGRAM == 7 || PROGRAM == 8
float main(PixelIn input) : SV_Depth {
    return TexelAt(input.texcoord).r;
}
#else
float4 main(PixelIn input) : SV_Target {
#if PROGRAM == 0
    clip(input.colour.a - vATest);
    return input.colour;
#elif PROGRAM == 1 || PROGRAM == 2
    const float4 texel = tex.Sample(smp, input.texcoord);
    clip(input.colour.a - vATest);
    return float4(texel.rgb * input.colour.rgb * (PROGRAM == 2 ? 2.0 : 1.0), input.colour.a);
#elif PROGRAM == 3 || PROGRAM == 4
    const float4 texel = tex.Sample(smp, input.texcoord) * input.colour * (PROGRAM == 4 ? 2.0 : 1.0);
    clip(texel.a - vATest);
    return texel;
#elif PROGRAM == 6
    return TexelAt(input.texcoord);
#else
    const float4 texel = tex.Sample(smp, input.texcoord);
    return float4(exp2(gamma * log2(texel.rgb)), texel.a);
#endif
}
#endif
