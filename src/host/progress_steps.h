// How far a long load or save has come, for a progress bar: fractions that rise, at most one call per
// hundredth, the last call 1.
#pragma once

#include <cstddef>
#include <functional>
#include <limits>

namespace tovi {

using ProgressFn = std::function<void(double fraction)>;

// Turns counts of work done into the calls of a ProgressFn (an empty one is never called).
class ProgressSteps {
 public:
  ProgressSteps(const ProgressFn& report, std::size_t total) : report_(report ? &report : nullptr), total_(total) {
    next_ = report_ && total_ > 0 ? NextAt() : kNever;
  }
  // `done` of the total are done; a count below an earlier one is ignored.
  void At(std::size_t done) {
    if (done >= next_) Tell(done);
  }
  void Step() { At(++done_); }
  // The job is over: the last call, with 1.
  void Finish() {
    if (report_) (*report_)(1.0);
    next_ = kNever;
  }

 private:
  static constexpr std::size_t kNever = std::numeric_limits<std::size_t>::max();
  // The first count that reaches the hundredth after the one told.
  std::size_t NextAt() const { return ((told_ + 1) * total_ + 99) / 100; }
  void Tell(std::size_t done) {
    // 1 is left for Finish, so that the fractions keep rising however the counts end.
    std::size_t hundredths = done >= total_ ? 99 : done * 100 / total_;
    if (hundredths > 99) hundredths = 99;
    if (hundredths > told_) {
      told_ = hundredths;
      (*report_)(static_cast<double>(told_) / 100.0);
    }
    next_ = told_ >= 99 ? kNever : NextAt();
  }

  const ProgressFn* report_;
  std::size_t total_;
  std::size_t done_ = 0;
  std::size_t told_ = 0;
  std::size_t next_ = kNever;
};

}  // namespace tovi
