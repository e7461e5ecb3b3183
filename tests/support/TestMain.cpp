#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

// The processor broadcasts changes through the message manager, so every test
// process gets one, as a host would provide.
int main(int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juceRuntime;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
