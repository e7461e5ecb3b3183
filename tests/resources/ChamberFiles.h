#pragma once

#include "resources/ir/StereoResponse.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

// Reading the embedded chamber files the way the plug-in does: JUCE's WAV reader on a
// memory stream over the table's bytes.
namespace chamberfiles
{

std::unique_ptr<juce::AudioFormatReader> openWav(const char* data, int size);

// Both channels of a file as doubles; empty if JUCE cannot read it.
corvalune::ir::StereoResponse readWav(const char* data, int size);

// Both files of chamber chamberIndex through the chamber lookup.
corvalune::ir::ChamberResponse readChamber(int chamberIndex);

} // namespace chamberfiles
