#pragma once

#include "editor/ChamberLookAndFeel.h"
#include "editor/EditorArtwork.h"
#include "editor/PresetsPopupLookAndFeel.h"
#include "plugin/VodovuzIredivProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_opengl/juce_opengl.h>

// The plug-in's window: an illustrated stage laid out in a fixed 2400 x 1600 design
// space that one transform scales and centres in the window. Five sliders and the
// chamber chooser write the processor's parameters; change broadcasts bring host
// changes back. Message thread only.
class VodovuzIredivAudioProcessorEditor : public juce::AudioProcessorEditor,
                                          public juce::Timer,
                                          public juce::Slider::Listener,
                                          public juce::ComboBox::Listener,
                                          public juce::ChangeListener
{
public:
    explicit VodovuzIredivAudioProcessorEditor(VodovuzIredivAudioProcessor& owner);
    ~VodovuzIredivAudioProcessorEditor() override;

    void paint(juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;
    void sliderValueChanged(juce::Slider* slider) override;
    void sliderDragStarted(juce::Slider* slider) override;
    void sliderDragEnded(juce::Slider* slider) override;
    void comboBoxChanged(juce::ComboBox* box) override;
    void changeListenerCallback(juce::ChangeBroadcaster* source) override;

    // Composes the background: the unchanging picture with the rainbow revealed as far
    // as the stretch and the version text.
    void drawFullBackgroundImage();
    // Copies the parameter values into the controls without notifying anyone.
    void updateDisplay();

    // For tests and tools: the content's transform, the controls by component name,
    // the composed background, the chooser, and whether the hardware renderer is on.
    juce::AffineTransform getContentTransform() const { return contentComponent.getTransform(); }
    juce::Slider* findSlider(const juce::String& name);
    juce::ComboBox& getChamberBox() { return chamberBox; }
    juce::Label& getReadout(const juce::String& sliderName);
    juce::Image getComposedBackground() const;
    bool isUsingOpenGL() const { return openGLContext.isAttached(); }
    // The window rectangle that the output lights occupy.
    juce::Rectangle<int> getLightsArea() const;
    // The light image index (0 all off to 3 all on) for an output level in dB.
    static int lightsForLevel(double levelDb);

private:
    void setUpSlider(juce::Slider& slider, const char* name, juce::Slider::SliderStyle style);
    void setUpLabel(juce::Label& label);
    void drawRainbow(juce::Graphics& g, float stretch) const;
    void drawVersion(juce::Graphics& g) const;
    void drawBackground(juce::Graphics& g);
    void drawScene(juce::Graphics& g) const;

    std::shared_ptr<const EditorArtwork> artwork;
    juce::Component contentComponent;
    VodovuzIredivAudioProcessor& chamberProcessor;
    // The background is the shared unchanging picture with this editor's rainbow area
    // on top; it is drawn through a copy made at the window's pixel size, so a repaint
    // copies pixels instead of resampling the 2400 x 1600 picture.
    juce::Image rainbowLayer;
    juce::Image scaledBackground;
    float scaledBackgroundScale = 0.0f;

    juce::Slider inputSlider;
    juce::Slider stretchSlider;
    juce::Slider preDelaySlider;
    juce::Slider wetDrySlider;

    juce::AudioParameterFloat* inputParam = nullptr;
    juce::AudioParameterFloat* stretchParam = nullptr;
    juce::AudioParameterFloat* preDelayParam = nullptr;
    juce::AudioParameterFloat* dryWetParam = nullptr;
    juce::AudioParameterChoice* chamberParam = nullptr;
    juce::AudioParameterInt* preEQParam = nullptr;

    juce::Slider preEQSlider;
    juce::OpenGLContext openGLContext;
    ChamberLookAndFeel chamberLookAndFeel;
    PresetsPopupLookAndFeel presetsLookAndFeel;
    juce::ComboBox chamberBox{juce::String()};
    juce::String currentChamberName;
    juce::Label inputLabel;
    juce::Label stretchLabel;
    juce::Label preDelayLabel;
    bool sliderDragging = false;
    juce::Point<int> lightsPosition;
    int shownLights = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(VodovuzIredivAudioProcessorEditor)
};
