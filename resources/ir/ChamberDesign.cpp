#include "resources/ir/ChamberDesign.h"

namespace corvalune::ir
{

namespace
{

// Byte counts: RIFF header, format chunk(s), a JUNK chunk that pads to the count, data.
constexpr int sixSeconds = 576000, sevenSeconds = 672000, tenSecondsAndOne = 960001, threeSeconds = 288000;

ChamberDesign room(const char* name, const char* stem, SampleFormat format, int frames, int bytes,
                   BandValues rt60, BandValues toneDb, double micSpacing, RoomGeometry geometry)
{
    return {name, stem, format, frames, bytes, rt60, toneDb, micSpacing, geometry, std::nullopt, 0.0, 0.0};
}

std::array<ChamberDesign, chamberCount> makeDesigns()
{
    using F = SampleFormat;
    //                                  63    125   250   500   1k    2k    4k    8k    16k
    std::array<ChamberDesign, chamberCount> designs{{
        // Balanced and silky: a large, well-diffused chamber with a gentle top.
        room("Beautiful Smooth Chamber", "Chamber_Two", F::pcm24, sixSeconds, 3456736,
             {3.0, 3.35, 3.55, 3.7, 3.55, 3.3, 2.85, 2.2, 1.5},
             {-1.0, 0.0, 0.0, 0.0, 0.0, 0.0, -0.5, -1.5, -3.0}, 0.7,
             {6.4, 5.3, 3.7, 1.0, 1.0, 1.2, 4.2, 1.8, 0.35, 1.0, 0.9, 0.035}),
        // Dark and long: the biggest chamber, soft top end, the low mids hang on.
        room("Thick Smooth Chamber", "Chamber_Five", F::pcm24, sixSeconds, 3456736,
             {4.4, 4.55, 4.55, 4.4, 4.0, 3.4, 2.6, 1.8, 1.25},
             {1.5, 1.5, 1.0, 0.0, -1.0, -2.5, -4.0, -6.0, -9.0}, 0.8,
             {7.6, 6.1, 4.3, 1.2, 1.0, 1.3, 5.0, 2.0, 0.3, 0.9, 1.0, 0.045}),
        // The reference chamber: even decay, slightly rolled-off air.
        room("Classic Chamber", "Chamber_Four", F::pcm24, sixSeconds, 3456736,
             {2.5, 2.75, 3.0, 3.1, 3.0, 2.75, 2.4, 1.9, 1.3}, {0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, -1.0, -2.5},
             0.6, {6.0, 4.8, 3.4, 0.9, 0.9, 1.2, 3.9, 1.7, 0.4, 1.0, 0.75, 0.03}),
        // An old chamber heard through old equipment: thin lows, no air, a forward midrange.
        room("Old Mid-Range Chamber", "Chamber_One", F::pcm24, sixSeconds, 3456736,
             {1.85, 2.2, 2.75, 3.2, 3.3, 2.85, 2.1, 1.3, 0.9},
             {-9.0, -5.0, -1.5, 1.0, 2.0, 1.0, -2.5, -6.0, -11.0}, 0.5,
             {5.2, 4.3, 3.1, 0.8, 0.8, 1.1, 3.4, 1.6, 0.4, 1.1, 0.6, 0.03}),
        // Small, hard and bright: the top octaves last nearly as long as the mids.
        room("Bright Sun Chamber", "SunsetChamber", F::pcm24, threeSeconds, 1728736,
             {1.45, 1.6, 1.8, 1.9, 2.0, 2.0, 1.85, 1.7, 1.4}, {-2.0, -1.0, 0.0, 0.0, 0.5, 1.5, 3.0, 4.0, 4.0},
             0.5, {4.8, 4.0, 3.0, 0.7, 0.8, 1.2, 3.1, 1.7, 0.45, 1.0, 0.8, 0.025}),
        // A live recording room heard from a distance: natural, neutral, under a second.
        room("Main Studio Room", "RoomB_Far_2", F::float32, threeSeconds, 2304736,
             {1.0, 0.95, 0.9, 0.85, 0.8, 0.75, 0.68, 0.58, 0.45},
             {0.0, 0.0, 0.0, 0.0, 0.0, 0.0, -0.5, -1.5, -3.0}, 1.0,
             {11.0, 8.6, 4.8, 1.5, 1.8, 1.4, 7.4, 2.4, 1.0, 1.0, 0.45, 0.08}),
        // Bare, parallel hard walls: distinct early reflections and a brighter, longer decay.
        room("Reflective Room", "RoomB_Far_1", F::float32, threeSeconds, 2304736,
             {1.3, 1.35, 1.4, 1.45, 1.45, 1.4, 1.3, 1.15, 0.95},
             {-1.0, 0.0, 0.0, 0.0, 0.5, 1.0, 2.0, 2.5, 2.0}, 0.9,
             {9.2, 7.1, 4.0, 1.3, 1.5, 1.4, 5.8, 2.2, 1.0, 1.4, 0.15, 0.1}),
        // A damped booth with the microphones close to the loudspeaker.
        room("Small Dry Room", "RoomB_Close_1", F::float32, threeSeconds, 2304736,
             {0.5, 0.42, 0.36, 0.32, 0.3, 0.28, 0.26, 0.23, 0.19},
             {0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, -1.0, -2.0}, 0.5,
             {4.4, 3.7, 2.6, 0.5, 1.0, 1.3, 1.9, 1.4, 1.0, 0.9, 0.5, 0.03}),
        // A steel plate: instant dense onset, no room, a long decay that keeps its shine.
        {"Deep Lush Plate",
         "Plate_1",
         F::pcm24,
         sevenSeconds,
         4032736,
         {3.0, 3.6, 4.1, 4.5, 4.75, 4.75, 4.6, 4.25, 3.6},
         {-6.0, -3.0, -1.0, 0.0, 0.0, 0.5, 1.0, 1.5, 1.0},
         0.35,
         std::nullopt,
         PlateOnset{0.0006, 0.0011, 0.004},
         0.0,
         0.0},
        // A vast, smooth hall with a slowly swimming tail, as from a digital reverberator.
        {"Digital Buddha",
         "Quantec",
         F::pcm24,
         tenSecondsAndOne,
         5760082,
         {6.4, 7.1, 7.6, 7.8, 7.7, 7.1, 6.3, 5.3, 4.2},
         {0.0, 0.0, 0.0, 0.0, 0.0, -0.5, -1.5, -3.0, -5.0},
         1.5,
         RoomGeometry{34.0, 24.0, 14.0, 3.0, 4.0, 1.6, 16.0, 3.5, 0.6, 0.8, 1.0, 0.06},
         std::nullopt,
         0.00025,
         0.35},
    }};
    return designs;
}

} // namespace

const std::array<ChamberDesign, chamberCount>& getChamberDesigns()
{
    static const auto designs = makeDesigns();
    return designs;
}

std::string getChamberFileName(const ChamberDesign& design, int side)
{
    return std::string(design.stem) + (side == 0 ? "_L.wav" : "_R.wav");
}

std::string getChamberResourceName(const ChamberDesign& design, int side)
{
    return std::string(design.stem) + (side == 0 ? "_L_wav" : "_R_wav");
}

} // namespace corvalune::ir
