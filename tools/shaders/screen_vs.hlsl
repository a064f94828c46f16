// The built-in screen vertex program: screen positions through the viewport scale and
// offset, the vertex colour through the colour scale, the texture coordinate as it is.

cbuffer jxglScreen : register(b0) {
    float4 jxglViewport;    // xy: scale, zw: offset into clip space
    float4 jxglColorScale;
};

struct VertexIn {
    float3 position : POSITION;
    float4 colour : COLOR;
    float2 texcoord : TEXCOORD0;
};

struct VertexOut {
    float4 position : SV_Position;
    float4 colour : COLOR;
    float2 texcoord : TEXCOORD0;
};

VertexOut main(VertexIn input) {
    VertexOut output;
    output.position = float4(input.position.xy * jxglViewport.xy + jxglViewport.zw, input.position.z, 1.0);
    output.colour = input.colour * jxglColorScale;
    output.texcoord = input.texcoord;
    return output;
}
