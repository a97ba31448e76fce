// The speaker on Linux: on a virtual console the console's own tone generator (KIOCSOUND takes
// the timer divisor as the PC's timer did), elsewhere the terminal's bell; a tone still
// sounding when the process ends is silenced on the way out. And the recording fake.
#include "platform/speaker.h"

#include <linux/kd.h>
#include <sys/ioctl.h>

#include "platform/console.h"
#include "platform/exits.h"

namespace qx::plat {

namespace {

// The descriptor of a virtual console among the standard ones, or -1.
int virtual_console() {
  for (int fd = 0; fd <= 2; ++fd) {
    char type = 0;
    if (ioctl(fd, KDGKBTYPE, &type) == 0) return fd;
  }
  return -1;
}

volatile int sounding_fd = -1;

// Async-signal-safe: an ioctl only.
void silence_on_exit() {
  if (sounding_fd >= 0) ioctl(sounding_fd, KIOCSOUND, 0);
  sounding_fd = -1;
}

void linux_tone(uint16_t divisor) {
  int fd = virtual_console();
  if (fd >= 0 && ioctl(fd, KIOCSOUND, int(divisor)) == 0) {
    sounding_fd = fd;
    add_exit_handler(silence_on_exit);
    return;
  }
  console_beep();
}

void linux_silence() {
  if (sounding_fd >= 0) ioctl(sounding_fd, KIOCSOUND, 0);
  sounding_fd = -1;
}

const SPEAKER_OPS_T linux_speaker = {linux_tone, linux_silence};
const SPEAKER_OPS_T* current = &linux_speaker;

std::vector<uint16_t> fake_calls;
void fake_tone(uint16_t divisor) { fake_calls.push_back(divisor); }
void fake_silence() { fake_calls.push_back(0); }
const SPEAKER_OPS_T fake_speaker = {fake_tone, fake_silence};

}  // namespace

const SPEAKER_OPS_T& speaker_ops() { return *current; }
void set_speaker_ops(const SPEAKER_OPS_T* ops) { current = ops ? ops : &linux_speaker; }

FakeSpeaker::FakeSpeaker() { fake_calls.clear(); }
FakeSpeaker::~FakeSpeaker() { uninstall(); }
void FakeSpeaker::install() {
  fake_calls.clear();
  set_speaker_ops(&fake_speaker);
}
void FakeSpeaker::uninstall() {
  if (current == &fake_speaker) set_speaker_ops(nullptr);
}
std::vector<uint16_t> FakeSpeaker::calls() const { return fake_calls; }

}  // namespace qx::plat
