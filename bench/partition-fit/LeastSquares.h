#pragma once

#include <cstddef>
#include <vector>

namespace bench
{

// Weights w >= 0 minimising the sum over rows of ((x_i . w - y_i) / y_i)^2: the relative error of a
// linear cost model. A weight that would come out negative is left out (fixed at 0) and the rest
// refitted, until none is negative.
std::vector<double> fitNonNegativeRelative(const std::vector<std::vector<double>>& rows,
                                           const std::vector<double>& targets);

} // namespace bench
