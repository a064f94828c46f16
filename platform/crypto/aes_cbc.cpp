// AES-128-CBC over OpenSSL's EVP interface (aes_cbc.h).

#include "platform/crypto/aes_cbc.h"

#include <openssl/evp.h>

#include <climits>

namespace platform::crypto {
namespace {

bool RunAes128Cbc(bool encrypt, const std::uint8_t* key, const std::uint8_t* iv, const void* in, void* out,
                  std::size_t size) {
    if (size % kAesBlockSize != 0 || size > std::size_t{INT_MAX}) return false;
    if (size == 0) return true;
    if (key == nullptr || iv == nullptr || in == nullptr || out == nullptr) return false;
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    if (context == nullptr) return false;
    bool ok = EVP_CipherInit_ex(context, EVP_aes_128_cbc(), nullptr, key, iv, encrypt ? 1 : 0) == 1 &&
              EVP_CIPHER_CTX_set_padding(context, 0) == 1;
    int produced = 0;
    int tail = 0;
    if (ok) {
        ok = EVP_CipherUpdate(context, static_cast<unsigned char*>(out), &produced,
                              static_cast<const unsigned char*>(in), static_cast<int>(size)) == 1;
    }
    if (ok) ok = EVP_CipherFinal_ex(context, static_cast<unsigned char*>(out) + produced, &tail) == 1;
    EVP_CIPHER_CTX_free(context);
    return ok && static_cast<std::size_t>(produced + tail) == size;
}

} // namespace

bool EncryptAes128Cbc(const std::uint8_t* key, const std::uint8_t* iv, const void* in, void* out, std::size_t size) {
    return RunAes128Cbc(true, key, iv, in, out, size);
}

bool DecryptAes128Cbc(const std::uint8_t* key, const std::uint8_t* iv, const void* in, void* out, std::size_t size) {
    return RunAes128Cbc(false, key, iv, in, out, size);
}

} // namespace platform::crypto
