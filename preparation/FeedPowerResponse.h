#pragma once

#include <functional>

// The power response of the filters through which the processor feeds its convolvers
// (FeedFilters at the default preset), measured from their impulse response at a rate.
// Plain C++: the impulse-response generator sets its levels with it too.
std::function<double(double frequencyHz)> getFeedPowerResponse(double sampleRate);
