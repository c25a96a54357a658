/*
 * Wraps one OpenSSL digest context: construct it, feed it through update in chunks of any size,
 * then call finish once.
 */
#include "export/sha256.hpp"

#include <openssl/evp.h>

#include <new>

namespace exporting {

Sha256::Sha256() : context_(EVP_MD_CTX_new(), [](void* context) { EVP_MD_CTX_free(static_cast<EVP_MD_CTX*>(context)); }) {
  if (!context_ || EVP_DigestInit_ex(static_cast<EVP_MD_CTX*>(context_.get()), EVP_sha256(), nullptr) != 1) {
    throw std::bad_alloc();
  }
}

void Sha256::update(std::string_view bytes) {
  EVP_DigestUpdate(static_cast<EVP_MD_CTX*>(context_.get()), bytes.data(), bytes.size());
}

// Finalises the context, so neither update nor a second finish may follow; another digest needs a
// new object.
Sha256::Digest Sha256::finish() {
  Digest digest{};
  unsigned int length = 0;
  EVP_DigestFinal_ex(static_cast<EVP_MD_CTX*>(context_.get()), digest.data(), &length);
  return digest;
}

}  // namespace exporting
