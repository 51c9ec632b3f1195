// How many block references one picture, selection test or paint may open. The nesting limit bounds
// the depth of a reference tree, not its width: a block that inserts itself several times would be
// opened without end and without memory to spare.
#pragma once

namespace tovi {

// References nested deeper than this are taken to be a cycle and left out.
inline constexpr int kMaxBlockDepth = 16;
// Far more than real drawings place (trees, cars, fittings by the thousand), few enough to draw at once.
inline constexpr long kMaxBlockInstances = 50000;

class BlockBudget {
 public:
  explicit BlockBudget(long limit = kMaxBlockInstances) : left_(limit) {}
  // One more reference may be opened; false (and Cut() from then on) once the budget is spent.
  bool Take() {
    if (left_ > 0) {
      --left_;
      return true;
    }
    cut_ = true;
    return false;
  }
  bool Cut() const { return cut_; }

 private:
  long left_;
  bool cut_ = false;
};

// What the user is told when a budget cut a picture short.
inline constexpr const char* kBlocksCutMessage = "ブロックの参照が多すぎるため、一部を描いていません";

}  // namespace tovi
