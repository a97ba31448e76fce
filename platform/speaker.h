// The PC speaker: the timer's channel 2 driving the speaker at 1193182 / divisor hertz, and
// the speaker data off. On a Linux virtual console the console sounds the tone itself; on any
// other terminal a tone is the terminal's bell. Tests install a fake that records the calls.
#pragma once
#include <cstdint>
#include <vector>

namespace qx::plat {

// The PC timer's input clock: a divisor d gives a tone of TIMER_HZ / d hertz.
constexpr uint32_t SPEAKER_TIMER_HZ = 1193182;

struct SPEAKER_OPS_T {
  // Starts a square wave of SPEAKER_TIMER_HZ / divisor hertz, which sounds until stopped.
  // REQUIRES: divisor != 0.
  void (*tone)(uint16_t divisor);
  // The speaker off; nothing when it is silent.
  void (*silence)();
};

// The table in use (the Linux one unless a test installed another).
const SPEAKER_OPS_T& speaker_ops();
// Installs `ops`; null puts the Linux table back. Tests only.
void set_speaker_ops(const SPEAKER_OPS_T* ops);

// A speaker for tests: each call is kept, a tone as its divisor, silence as 0.
class FakeSpeaker {
 public:
  FakeSpeaker();
  ~FakeSpeaker();
  FakeSpeaker(const FakeSpeaker&) = delete;
  FakeSpeaker& operator=(const FakeSpeaker&) = delete;
  void install();
  void uninstall();
  std::vector<uint16_t> calls() const;
};

}  // namespace qx::plat
