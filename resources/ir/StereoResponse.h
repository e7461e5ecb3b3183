#pragma once

#include <vector>

namespace corvalune::ir
{

// The room's answer to one input: what the left and the right output pick up.
struct StereoResponse
{
    std::vector<double> left, right;
};

// A true-stereo chamber: the answers to the left input and to the right input.
struct ChamberResponse
{
    StereoResponse leftInput, rightInput;
};

} // namespace corvalune::ir
