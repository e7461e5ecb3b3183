#include "render/OutputPath.h"

#include <sys/stat.h>

namespace corvalune::render
{
bool isSameFile(const juce::File& input, const juce::File& output)
{
    struct stat in = {}, out = {};
    if (::stat(input.getFullPathName().toRawUTF8(), &in) != 0 ||
        ::stat(output.getFullPathName().toRawUTF8(), &out) != 0)
        return false; // an output that does not exist yet cannot be the input
    return in.st_dev == out.st_dev && in.st_ino == out.st_ino;
}
} // namespace corvalune::render
