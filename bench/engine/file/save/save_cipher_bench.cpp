// Save encryption against its peer, OpenSSL's EVP interface called directly on the same
// bytes with the same key and IV. The save path adds key and IV derivation and the input and
// output objects but no copies, so the ratio should be about 1. Each benchmark reports bytes
// per second; the program ends with the ratio peer time / ours.
//
// Method: a plaintext of a save with a 10000-byte image (2877216 bytes) is encrypted in
// AES-128-CBC without padding, into a separate output buffer, once per iteration.

#include "engine/file/save/save_cipher.h"
#include "engine/file/save/storage_request.h"

#include "bench/support/bench_support.h"

#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <vector>

namespace {

const uint64_t kSize = SavePlaintextSize(10000);

void BM_EvpDirect(benchmark::State& state) {
    std::vector<uint8_t> in(kSize, 0x5A), out(kSize);
    uint8_t key[16], iv[16];
    CRYPTO::CWinBcrypt cipher;
    cipher.CreateKey(0x12345678u, key);
    cipher.GenerateIv(0xBEEFu, iv);
    for (auto _ : state) {
        EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
        EVP_EncryptInit_ex(context, EVP_aes_128_cbc(), nullptr, key, iv);
        EVP_CIPHER_CTX_set_padding(context, 0);
        int produced = 0, tail = 0;
        EVP_EncryptUpdate(context, out.data(), &produced, in.data(), static_cast<int>(kSize));
        EVP_EncryptFinal_ex(context, out.data() + produced, &tail);
        EVP_CIPHER_CTX_free(context);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kSize));
}
BENCHMARK(BM_EvpDirect)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SaveEncrypt(benchmark::State& state) {
    std::vector<uint8_t> in(kSize, 0x5A), out(kSize);
    CRYPTO::CWinBcrypt cipher;
    CRYPTO::CInputView input(in.data(), kSize);
    CRYPTO::COutputBuffer output(out.data(), kSize);
    for (auto _ : state) {
        if (!cipher.EncryptWithIvSeed(0x12345678u, 0xBEEFu, input, output)) {
            state.SkipWithError("encryption failed");
            break;
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kSize));
}
BENCHMARK(BM_SaveEncrypt)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    bench::RatioReporter reporter;
    if (!bench::RunBenchmarks(argc, argv, reporter)) return 1;
    reporter.PrintRatio("BM_EvpDirect/real_time", "BM_SaveEncrypt/real_time", "save encryption / direct EVP (peer time / ours)");
    return 0;
}
