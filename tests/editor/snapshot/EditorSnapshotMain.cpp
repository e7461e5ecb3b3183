// Writes the editor as it paints in-process, for comparison with the window that a
// host shows: corvalune_editor_snapshot [ID=VALUE ...] [scale=F] out.png (values in the
// parameter's own units; F is the pixels per window unit, as on a HiDPI display).
#include "editor/VodovuzIredivEditor.h"
#include "plugin/VodovuzIredivProcessor.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc < 2)
    {
        std::fprintf(stderr, "usage: corvalune_editor_snapshot [ID=VALUE ...] out.png\n");
        return 2;
    }
    juce::ScopedJuceInitialiser_GUI runtime;
    int status = 0;
    {
        VodovuzIredivAudioProcessor processor;
        float scale = 1.0f;
        for (int i = 1; i < argc - 1; ++i)
        {
            const juce::String setting(argv[i]);
            if (setting.startsWith("scale="))
            {
                scale = setting.fromFirstOccurrenceOf("=", false, false).getFloatValue();
                continue;
            }
            auto* parameter = dynamic_cast<juce::RangedAudioParameter*>(
                processor.getParameter(setting.upToFirstOccurrenceOf("=", false, false)));
            if (parameter == nullptr)
            {
                std::fprintf(stderr, "unknown parameter in %s\n", argv[i]);
                return 1;
            }
            parameter->setValueNotifyingHost(
                parameter->convertTo0to1(setting.fromFirstOccurrenceOf("=", false, false).getFloatValue()));
        }
        VodovuzIredivAudioProcessorEditor editor(processor);
        juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
        const auto image = editor.createComponentSnapshot(editor.getLocalBounds(), true, scale);
        juce::File output(juce::File::getCurrentWorkingDirectory().getChildFile(argv[argc - 1]));
        output.deleteFile();
        juce::FileOutputStream stream(output);
        juce::PNGImageFormat png;
        if (!stream.openedOk() || !png.writeImageToStream(image, stream))
            status = 1;
    }
    return status;
}
