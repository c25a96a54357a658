#pragma once
// A SHA-256 digest fed chunk by chunk, so a copy is hashed while it is made.
#include <array>
#include <memory>
#include <string_view>

namespace exporting {

class Sha256 {
 public:
  using Digest = std::array<unsigned char, 32>;
  Sha256();
  void update(std::string_view bytes);
  Digest finish();

 private:
  std::unique_ptr<void, void (*)(void*)> context_;
};

}  // namespace exporting
