#pragma once
// AES-128 in CBC mode without padding: the only cipher the game uses (its save files). Input
// and output are whole 16-byte blocks; the output may be the input.
//
//   uint8_t key[16] = ..., iv[16] = ...;
//   if (!platform::crypto::EncryptAes128Cbc(key, iv, plain, cipher, size)) ...   // size % 16 == 0
//
// Headless and desktop runs share one backend on the OpenSSL EVP interface.

#include <cstddef>
#include <cstdint>

namespace platform::crypto {

/// Bytes of an AES block, of the key and of the initialisation vector.
inline constexpr std::size_t kAesBlockSize = 16;
inline constexpr std::size_t kAes128KeySize = 16;

/// Encrypts `size` bytes (a multiple of 16) of `in` into `out`. False for a size that is not
/// a whole number of blocks, null pointers with a non-zero size, or a library failure.
bool EncryptAes128Cbc(const std::uint8_t* key, const std::uint8_t* iv, const void* in, void* out, std::size_t size);
/// Decrypts `size` bytes (a multiple of 16) of `in` into `out`; false as for encryption.
bool DecryptAes128Cbc(const std::uint8_t* key, const std::uint8_t* iv, const void* in, void* out, std::size_t size);

} // namespace platform::crypto
