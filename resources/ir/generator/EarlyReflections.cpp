/*
 * Renders the direct sound and early reflections at two microphones with the image-source method.
 * Each axis is mirrored on its own by getAxisImages, and every combination of an x, y and z image
 * gives one source whose summed bounce count is its reflection order. Each image is jittered by
 * the seeded noise and, if it arrives within the early window, adds a windowed-sinc impulse to a
 * buffer kept per microphone and per order. Each order's buffer is then transformed and multiplied
 * by the tone filter and the wall filter raised to that order, using log spectra. The results are
 * summed and inverted back to time.
 */
#include "resources/ir/generator/EarlyReflections.h"

#include "resources/ir/Fft.h"
#include "resources/ir/generator/GaussianNoise.h"
#include "resources/ir/generator/SpectralShape.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>

namespace corvalune::ir
{

namespace
{

constexpr double pi = 3.14159265358979323846;

struct Point
{
    double x, y, z;
};

double distance(const Point& a, const Point& b)
{
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

// A band-limited impulse at a fractional position (Blackman-windowed sinc).
void addImpulse(std::vector<double>& buffer, double position, double amplitude)
{
    // The kernel spans 24 taps, from centre-11 to centre+12. For position 100.3 that is taps
    // 89..112, with x running from -11.3 to 11.7.
    constexpr int halfWidth = 12;
    const long centre = long(std::floor(position));
    for (long i = centre - halfWidth + 1; i <= centre + halfWidth; ++i)
    {
        // Taps outside the buffer are dropped, so an impulse near either end is cut off rather
        // than wrapped.
        if (i < 0 || size_t(i) >= buffer.size())
            continue;
        const double x = double(i) - position;
        // x is zero only when position is a whole number; using the limit value 1 there avoids
        // 0/0.
        const double sinc = std::abs(x) < 1.0e-12 ? 1.0 : std::sin(pi * x) / (pi * x);
        // This maps x from -12..12 onto 0..1, so the Blackman window is 1 at the impulse (w = 0.5)
        // and 0 at both edges.
        const double w = (x + halfWidth) / (2.0 * halfWidth);
        const double window = 0.42 - 0.5 * std::cos(2.0 * pi * w) + 0.08 * std::cos(4.0 * pi * w);
        buffer[size_t(i)] += amplitude * sinc * window;
    }
}

// Mirror-image coordinate along one axis and the number of wall bounces it stands for.
struct AxisImage
{
    double coordinate;
    int bounces;
};

// Walls sit at 0 and roomSize. The plain image for n lies at source + 2nL and stands for |2n|
// bounces; the mirrored one lies at -source + 2nL and stands for |2n-1| bounces. For example, n =
// 0 mirrored gives -source with 1 bounce, and n = 1 mirrored gives 2L - source, also with 1
// bounce.
std::vector<AxisImage> getAxisImages(double source, double roomSize, double reach)
{
    std::vector<AxisImage> images;
    // reach 30 m with roomSize 4 m gives ceil(3.75) + 1 = 5, so n runs from -5 to 5 and yields 22
    // images. Images beyond reach are removed later by the arrival-time test.
    const int count = int(std::ceil(reach / (2.0 * roomSize))) + 1;
    for (int n = -count; n <= count; ++n)
        for (int mirrored = 0; mirrored <= 1; ++mirrored)
            images.push_back(
                {(mirrored ? -source : source) + 2.0 * n * roomSize, std::abs(2 * n - mirrored)});
    return images;
}

} // namespace

EarlyReflections renderEarlyReflections(const ChamberDesign& design, const RoomGeometry& room, uint64_t seed)
{
    const double fs = designSampleRate;
    const double centre = 0.5 * room.width;
    // The speaker sits speakerOffset to the left of the width's centre line, and the microphones
    // sit symmetrically at plus and minus half the spacing around it.
    const Point speaker{centre - room.speakerOffset, room.speakerY, room.speakerZ};
    const Point mics[2] = {{centre - 0.5 * design.micSpacing, room.micY, room.micZ},
                           {centre + 0.5 * design.micSpacing, room.micY, room.micZ}};

    EarlyReflections result;
    result.nearArrival = distance(speaker, mics[0]) / speedOfSound;
    result.farArrival = distance(speaker, mics[1]) / speedOfSound;
    // Reflections arriving after this time at a microphone are skipped.
    const double lastArrival = std::max(result.nearArrival, result.farArrival) + room.earlyWindow;

    // Room for the wall and tone filters to ring out after the last reflection.
    const RealFft fft(RealFft::nextPowerOfTwo(size_t((lastArrival + 0.15) * fs)));
    // For example, a lastArrival of 0.1 s with fs = 96000 needs 24000 samples, which rounds up to
    // 32768.
    const size_t length = fft.getSize();

    // Per microphone, one impulse train per reflection order: order n passes the wall filter n times.
    std::map<int, std::vector<double>> ordersByMic[2];
    // All images draw from one sequence in loop order, so changing the room size or loop order
    // changes every later image's jitter.
    GaussianNoise jitter(seed);
    // The search distance covers the longest kept path plus the microphone spacing as margin.
    const double reach = lastArrival * speedOfSound + design.micSpacing;
    const auto xs = getAxisImages(speaker.x, room.width, reach);
    const auto ys = getAxisImages(speaker.y, room.length, reach);
    const auto zs = getAxisImages(speaker.z, room.height, reach);

    for (const auto& ix : xs)
        for (const auto& iy : ys)
            for (const auto& iz : zs)
            {
                const int order = ix.bounces + iy.bounces + iz.bounces;
                // Irregular walls: each image wanders a little and its strength varies,
                // identically for both microphones, so the mirrored room stays a mirror.
                const double spread = room.scattering * 0.12 * std::sqrt(double(order));
                const Point image{ix.coordinate + spread * jitter.next(),
                                  iy.coordinate + spread * jitter.next(),
                                  iz.coordinate + spread * jitter.next()};
                const double strengthSpread = room.scattering * 0.35;
                // Only the chosen branch runs, so order 0 takes no strength draw. For other orders
                // the factor's median is exp(-s²); with scattering 1, s = 0.35 and the median is
                // about 0.885.
                const double strength = order == 0
                                            ? room.directGain
                                            : room.earlyGain * std::exp(strengthSpread * jitter.next() -
                                                                        strengthSpread * strengthSpread);

                for (int mic = 0; mic < 2; ++mic)
                {
                    const double d = distance(image, mics[mic]);
                    // Each microphone tests this on its own, so the two may keep different sets of
                    // images.
                    if (d / speedOfSound > lastArrival)
                        continue;
                    // An order's buffer is created only when its first impulse lands, so orders
                    // with no arrivals cost no FFT. The map iterates them in ascending order.
                    auto& buffer = ordersByMic[mic][order];
                    if (buffer.empty())
                        buffer.assign(length, 0.0);
                    // The position in samples is the travel time times fs, and dividing by d gives
                    // spherical spreading.
                    addImpulse(buffer, d / speedOfSound * fs, strength / d);
                }
            }

    // Filters as log spectra, so that order n's filter is tone * wall^n.
    const BandValues wall = getWallReflection(design, room);
    std::vector<double> wallMagnitude(fft.getSpectrumSize()), toneMagnitude(fft.getSpectrumSize());
    for (size_t k = 0; k < wallMagnitude.size(); ++k)
    {
        // Bin k lies at k·fs/length Hz, from DC up to Nyquist.
        const double frequency = double(k) * fs / double(length);
        wallMagnitude[k] = interpolateAcrossBands(wall, frequency);
        toneMagnitude[k] = getToneMagnitude(design, frequency);
    }
    // Minimum-phase filters are causal, so the colouring rings only after each impulse.
    const auto wallLog = makeMinimumPhaseLog(wallMagnitude, fft);
    const auto toneLog = makeMinimumPhaseLog(toneMagnitude, fft);

    std::vector<double>* outputs[2] = {&result.response.left, &result.response.right};
    std::vector<RealFft::Complex> spectrum, total;
    for (int mic = 0; mic < 2; ++mic)
    {
        total.assign(fft.getSpectrumSize(), RealFft::Complex());
        for (const auto& [order, impulses] : ordersByMic[mic])
        {
            // Each order is transformed separately because it gets its own wall power. The sum
            // then needs one inverse per microphone.
            fft.forward(impulses, spectrum);
            for (size_t k = 0; k < total.size(); ++k)
                total[k] += spectrum[k] * std::exp(toneLog[k] + double(order) * wallLog[k]);
        }
        fft.inverse(total, *outputs[mic]);
    }
    return result;
}

} // namespace corvalune::ir
