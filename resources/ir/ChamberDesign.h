#pragma once

#include "resources/ir/OctaveBands.h"

#include <array>
#include <optional>
#include <string>

namespace corvalune::ir
{

constexpr double designSampleRate = 96000.0;
constexpr double speedOfSound = 343.0;
constexpr int chamberCount = 10;

enum class SampleFormat
{
    pcm24,
    float32
};

// A shoebox room for the early reflections. x runs across the stereo axis, y from the
// loudspeakers towards the microphones, z up. The left input's loudspeaker stands left
// of the centre line, the right input's is its mirror image, and so are the two
// microphones: the room answers the right input exactly as the mirror of the left.
struct RoomGeometry
{
    double width, length, height; // metres
    double speakerOffset;         // from the centre line
    double speakerY, speakerZ;
    double micY, micZ;  // microphones sit at +/- micSpacing / 2 from the centre line
    double directGain;  // < 1 where the loudspeaker faces away from the microphones
    double earlyGain;   // emphasis of the discrete reflections over the statistics
    double scattering;  // 0: specular walls; 1: irregular, diffusing walls
    double earlyWindow; // seconds after the direct sound until the tail has taken over
};

// A plate: no air path and no discrete reflections, a dense onset shortly after the drive.
struct PlateOnset
{
    double nearPickup, farPickup; // seconds until the pickups on the driven and the other side respond
    double buildUp;               // seconds for the density to build up
};

struct ChamberDesign
{
    const char* name; // the chamber's choice text
    const char* stem; // resource stem: <stem>_L.wav, <stem>_R.wav
    SampleFormat format;
    int frames;
    int fileBytes;

    BandValues rt60;   // designed reverberation time per octave band, seconds
    BandValues toneDb; // colour of the whole response per octave band (loudspeaker, walls, pickups)

    double micSpacing; // sets the interchannel coherence of the tail at low frequencies
    std::optional<RoomGeometry> room;
    std::optional<PlateOnset> plate;

    double modulationDepth; // seconds of slowly swinging delay in the tail (0: none)
    double modulationRate;  // Hz
};

const std::array<ChamberDesign, chamberCount>& getChamberDesigns();

// "<stem>_L.wav" for side 0 (the left input), "<stem>_R.wav" for side 1.
std::string getChamberFileName(const ChamberDesign& design, int side);

// The resource name the table gives that file: "<stem>_L_wav" / "<stem>_R_wav".
std::string getChamberResourceName(const ChamberDesign& design, int side);

} // namespace corvalune::ir
