#pragma once
// A claim on a whole X display, whoever asks and whatever their runtime folder: the owner of an
// X selection named for it. The server gives the selection up when the owner's connection
// closes, a crash included, so no claim outlives its process.
#include <memory>
#include <string>

namespace tess {

class TX11Connection;

class TX11DisplayClaim {
 public:
  // Takes the selection `name` unless a live client owns it already. The check and the take are
  // one step for the server (it is grabbed in between): of two that start together, one wins.
  explicit TX11DisplayClaim(const std::string& name);
  ~TX11DisplayClaim();
  TX11DisplayClaim(const TX11DisplayClaim&) = delete;
  TX11DisplayClaim& operator=(const TX11DisplayClaim&) = delete;

  // False when another client holds the claim; also false where the display cannot be reached.
  bool Held() const { return owner_ != 0; }

 private:
  std::shared_ptr<TX11Connection> connection_;
  uint32_t owner_ = 0;  // the window that owns the selection
};

}  // namespace tess
