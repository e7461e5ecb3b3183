#pragma once

#include "resources/ir/ChamberDesign.h"
#include "resources/ir/StereoResponse.h"

#include <string>

namespace corvalune::ir
{

// Writes a two-channel 96 kHz RIFF WAVE file in the design's sample format. A JUNK chunk
// ahead of the data pads the file to exactly design.fileBytes. Returns false and sets
// error if the layout cannot reach that size or the file cannot be written.
bool writeChamberWav(const std::string& path, const ChamberDesign& design, const StereoResponse& response,
                     std::string& error);

} // namespace corvalune::ir
