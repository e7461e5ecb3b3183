#pragma once

#include "lv2/LilvHost.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace corvalune::lv2test
{
inline const std::string stateKey = std::string(pluginUri) + ":StateString";

// The instance's saved settings as the plug-in stores them through the state
// interface: the base64 text of its "PLUGINSETTINGS" block.
inline std::string storedStateText(Lv2Instance& instance)
{
    for (const auto& property : instance.storeProperties())
        if (property.key == stateKey && !property.value.empty())
            return std::string(property.value.data(), property.value.size() - 1); // without its terminator
    ADD_FAILURE() << "no " << stateKey << " stored";
    return {};
}

inline juce::MemoryBlock decodeStateText(const std::string& text)
{
    juce::MemoryBlock block;
    EXPECT_TRUE(block.fromBase64Encoding(text)) << text;
    return block;
}

// The normalised parameter values of a "PLUGINSETTINGS" block, by attribute name.
inline std::map<std::string, double> settingsOf(const juce::MemoryBlock& block)
{
    std::map<std::string, double> values;
    const auto xml =
        juce::AudioProcessor::getXmlFromBinary(block.getData(), static_cast<int>(block.getSize()));
    EXPECT_NE(xml, nullptr);
    if (xml == nullptr)
        return values;
    EXPECT_TRUE(xml->hasTagName("PLUGINSETTINGS"));
    for (int i = 0; i < xml->getNumAttributes(); ++i)
        values[xml->getAttributeName(i).toStdString()] = xml->getAttributeValue(i).getDoubleValue();
    return values;
}

inline std::map<std::string, double> settingsOf(Lv2Instance& instance)
{
    return settingsOf(decodeStateText(storedStateText(instance)));
}

// Runs silent blocks so that queued parameter changes reach the processor.
inline void runSilence(Lv2Instance& instance, int blocks, int frames = 256)
{
    std::vector<float> left(static_cast<std::size_t>(frames)), right(static_cast<std::size_t>(frames));
    for (int b = 0; b < blocks; ++b)
    {
        std::fill(left.begin(), left.end(), 0.0f);
        std::fill(right.begin(), right.end(), 0.0f);
        instance.run(left.data(), right.data(), frames);
    }
}
} // namespace corvalune::lv2test
