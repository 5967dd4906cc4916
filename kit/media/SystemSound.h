#pragma once
#include <cstdint>

namespace kit {

// The system sound service. Nothing sounds or vibrates here; each play is counted so a test
// can tell that the phone would have buzzed.
namespace SystemSound {
inline constexpr uint32_t kVibrate = 4095;
void play(uint32_t soundId);
int playedCount(uint32_t soundId);
void resetCounts();
}  // namespace SystemSound

}  // namespace kit
