#pragma once
#include <cstddef>
#include <vector>

#include "kit/media/CaptureDevice.h"
#include "kit/media/RgbaFrame.h"

namespace kit {

// What the synthetic cameras see: colour bars that slide sideways frame by frame (the front
// camera's run the other way, in other colours) with the recording time stamped at the top left
// as "mm:ss.cc". Deterministic, so two runs of the same frames encode the same bytes.
RgbaFrame captureTestPicture(int width, int height, CaptureDevicePosition camera, int frameIndex,
                             double seconds);

// What the synthetic microphone hears: a 440 Hz tone at a fifth of full scale, `count` samples
// from sample `first` on.
void captureTestTone(int sampleRate, long long first, size_t count, std::vector<float>& out);

}  // namespace kit
