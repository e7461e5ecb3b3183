/*
 * Builds the plug-in window. The constructor looks up six parameters by ID, configures five
 * sliders, three readout labels and the chamber combo box inside contentComponent, and places them
 * in design coordinates derived from the artwork's fader images; resized then scales that content
 * to the window. User edits go from sliderValueChanged and comboBoxChanged into the parameters,
 * with drag start and end bracketing the host gestures. Processor broadcasts come back through
 * changeListenerCallback into updateDisplay, which is skipped while a slider is being dragged.
 * OpenGL is attached only when the display probe allows it.
 */
#include "editor/VodovuzIredivEditor.h"

#include "editor/EditorLayout.h"
#include "editor/OpenGLSupport.h"

#include <BinaryData.h>

#include <cstdio>

namespace
{
using namespace editorlayout;

template <typename ParameterType>
ParameterType* lookUp(VodovuzIredivAudioProcessor& processor, const char* id)
{
    // A wrong ID, or a parameter of another type, gives nullptr, which only the debug assertion
    // reports.
    auto* parameter = dynamic_cast<ParameterType*>(processor.getParameter(juce::String(id)));
    jassert(parameter != nullptr);
    return parameter;
}

void setRangeFrom(juce::Slider& slider, const juce::NormalisableRange<float>& range, double factor)
{
    // The maximum is the larger of start and end, and an interval of 0 makes the slider
    // continuous. A range of 0 to 0.25 with factor 1000 gives a slider from 0 to 250.
    slider.setRange(range.start * factor, juce::jmax(range.start, range.end) * factor, 0.0);
}

// The shortest form of a value: up to six significant digits, no trailing zeros.
juce::String shortestForm(double value)
{
    char text[32];
    // %.6g turns 100.0 into "100" and 0.1234567 into "0.123457".
    std::snprintf(text, sizeof(text), "%.6g", value);
    return juce::String(text);
}
} // namespace

VodovuzIredivAudioProcessorEditor::VodovuzIredivAudioProcessorEditor(VodovuzIredivAudioProcessor& owner)
    : juce::AudioProcessorEditor(owner), artwork(EditorArtwork::acquire()), chamberProcessor(owner)
{
    // Relies on artwork already being set, which the initialiser list does before the body runs.
    presetsLookAndFeel.setBackgroundImage(artwork->chooserPanel);
    presetsLookAndFeel.setTypeface(artwork->labelTypeface);

    chamberLookAndFeel.setColour(juce::PopupMenu::backgroundColourId, juce::Colours::grey);
    setLookAndFeel(&chamberLookAndFeel);
    // Components without a look-and-feel of their own, such as the popup menus, now use
    // chamberLookAndFeel.
    juce::LookAndFeel::setDefaultLookAndFeel(&chamberLookAndFeel);
    addAndMakeVisible(contentComponent);

    // These must be set before setRangeFrom reads their ranges and before updateDisplay reads
    // their values.
    inputParam = lookUp<juce::AudioParameterFloat>(owner, "input");
    dryWetParam = lookUp<juce::AudioParameterFloat>(owner, "dryWet");
    preDelayParam = lookUp<juce::AudioParameterFloat>(owner, "predelay");
    stretchParam = lookUp<juce::AudioParameterFloat>(owner, "stretch");
    chamberParam = lookUp<juce::AudioParameterChoice>(owner, "chamber");
    preEQParam = lookUp<juce::AudioParameterInt>(owner, "preEQ");

    setUpSlider(inputSlider, "inputSlider", juce::Slider::LinearVertical);
    setRangeFrom(inputSlider, inputParam->range, 1.0);
    inputSlider.setDoubleClickReturnValue(true, 0.0, juce::ModifierKeys::altModifier);

    setUpSlider(stretchSlider, "stretchSlider", juce::Slider::LinearHorizontal);
    setRangeFrom(stretchSlider, stretchParam->range, 1.0);
    stretchSlider.setDoubleClickReturnValue(true, 1.0, juce::ModifierKeys::altModifier);

    setUpSlider(preDelaySlider, "preDelaySlider", juce::Slider::LinearHorizontal);
    // The slider works in milliseconds and the parameter in seconds, hence the factor 1000 here
    // and in updateDisplay, and 0.001 when writing.
    setRangeFrom(preDelaySlider, preDelayParam->range, 1000.0);
    // Puts 100 ms at the middle of the track.
    preDelaySlider.setSkewFactorFromMidPoint(100.0);
    preDelaySlider.setDoubleClickReturnValue(true, 0.0, juce::ModifierKeys::altModifier);

    setUpSlider(wetDrySlider, "wetDrySlider", juce::Slider::RotaryVerticalDrag);
    setRangeFrom(wetDrySlider, dryWetParam->range, 1.0);
    wetDrySlider.setDoubleClickReturnValue(true, 0.5, juce::ModifierKeys::altModifier);
    // A vertical drag of 800 pixels sweeps the whole range.
    wetDrySlider.setMouseDragSensitivity(800);

    setUpSlider(preEQSlider, "preEQSlider", juce::Slider::RotaryVerticalDrag);
    // A fixed, continuous range; sliderValueChanged truncates the value, so 2.9 writes 2.
    preEQSlider.setRange(0.0, 5.0, 0.0);

    for (auto* label : {&inputLabel, &stretchLabel, &preDelayLabel})
        setUpLabel(*label);

    // Item IDs start at 1 because ComboBox reserves 0 for no selection, so choice i has ID i + 1.
    chamberBox.addItemList(chamberParam->choices, 1);
    chamberBox.setLookAndFeel(&presetsLookAndFeel);
    chamberBox.setColour(juce::ComboBox::textColourId, juce::Colours::black);
    chamberBox.addListener(this);
    contentComponent.addAndMakeVisible(chamberBox);

    // The content always keeps its design size; resized only changes its transform.
    contentComponent.setBounds(designBounds());
    // This image is loaded only to read its height.
    const auto chooserHeight = EditorArtwork::loadImage("Highlight_for_Selection_png").getHeight();
    const auto bounds = computeControlBounds(artwork->leftFader.getBounds(), artwork->middleFader.getBounds(),
                                             artwork->rightFader.getBounds(), chooserHeight);
    inputSlider.setBounds(bounds.inputSlider);
    stretchSlider.setBounds(bounds.stretchSlider);
    preDelaySlider.setBounds(bounds.preDelaySlider);
    wetDrySlider.setBounds(bounds.wetDrySlider);
    chamberBox.setBounds(bounds.chamberBox);
    preEQSlider.setBounds(bounds.preEQSlider);
    inputLabel.setBounds(bounds.inputLabel);
    stretchLabel.setBounds(bounds.stretchLabel);
    preDelayLabel.setBounds(bounds.preDelayLabel);

    setSize(openingWidth, openingHeight);
    lightsPosition = lightsAt;

    chamberProcessor.addChangeListener(this);
    // Registered before the first updateDisplay; that call sends no notifications, so no parameter
    // is written back.
    updateDisplay();

    if (openGLContextCanBeMade())
    {
        // Ten times the context's default image cache.
        openGLContext.setImageCacheSize(openGLContext.getImageCacheSize() * 10);
        openGLContext.attachTo(*this);
    }
    startTimer(100);
}

// Timer and listener go first so that no callback reaches a half-destroyed editor. The
// look-and-feels are detached before their members are destroyed.
VodovuzIredivAudioProcessorEditor::~VodovuzIredivAudioProcessorEditor()
{
    stopTimer();
    chamberProcessor.removeChangeListener(this);
    openGLContext.detach();
    chamberBox.setLookAndFeel(nullptr);
    setLookAndFeel(nullptr);
    EditorArtwork::keepForAWhile(artwork);
}

void VodovuzIredivAudioProcessorEditor::setUpSlider(juce::Slider& slider, const char* name,
                                                    juce::Slider::SliderStyle style)
{
    slider.setName(name);
    slider.setSliderStyle(style);
    // No text box: the three labels show the values instead.
    slider.setTextBoxStyle(juce::Slider::NoTextBox, false, 10, 10);
    contentComponent.addAndMakeVisible(slider);
    slider.addListener(this);
}

void VodovuzIredivAudioProcessorEditor::setUpLabel(juce::Label& label)
{
    label.setColour(juce::Label::outlineColourId, juce::Colours::black);
    label.setColour(juce::Label::textColourId, juce::Colours::black);
    label.setColour(juce::Label::backgroundColourId, juce::Colours::grey);
    label.setFont(juce::Font(static_cast<float>(readoutFontHeight)));
    label.setJustificationType(juce::Justification::centred);
    contentComponent.addAndMakeVisible(label);
}

// For a 1000 x 800 window the scale is min(1000/2400, 800/1600) ≈ 0.417, giving 1000 x 667 of
// content, offset about 67 pixels from the top. Windows of at least 2400 x 1600 use exactly 1.0,
// centred.
void VodovuzIredivAudioProcessorEditor::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    // The design space is scaled down to fit, never enlarged beyond 1:1.
    const float scale = (h > 1599 && w > 2399)
                            ? 1.0f
                            : static_cast<float>(juce::jmin(w / static_cast<double>(designWidth),
                                                            h / static_cast<double>(designHeight)));

    drawFullBackgroundImage();

    const auto transform = juce::AffineTransform::scale(scale).followedBy(
        juce::AffineTransform::translation((static_cast<float>(w) - designWidth * scale) * 0.5f,
                                           (static_cast<float>(h) - designHeight * scale) * 0.5f));
    // A window with a zero width or height gives scale 0; the content then keeps its previous
    // transform.
    if (!transform.isSingularity())
    {
        contentComponent.setTransform(transform);
        repaint();
    }
}

// Assigning to a JUCE parameter notifies the host. Exactly one branch matches the slider, and the
// checks do not depend on their order.
void VodovuzIredivAudioProcessorEditor::sliderValueChanged(juce::Slider* slider)
{
    const double value = slider->getValue();
    if (slider == &inputSlider)
    {
        *inputParam = static_cast<float>(value);
        // The readout shows one decimal: 12.34 appears as "12.3".
        inputLabel.setText(juce::String(value, 1), juce::dontSendNotification);
    }
    if (slider == &wetDrySlider)
        *dryWetParam = static_cast<float>(value);
    // 250 on the slider stores 0.25 seconds.
    if (slider == &preDelaySlider)
    {
        *preDelayParam = static_cast<float>(value * 0.001);
        preDelayLabel.setText(juce::String(value, 1), juce::dontSendNotification);
    }
    if (slider == &stretchSlider)
    {
        *stretchParam = static_cast<float>(value);
        stretchLabel.setText(juce::String(value, 1), juce::dontSendNotification);
        // The background is composed again here, since its rainbow depends on the stretch.
        drawFullBackgroundImage();
    }
    if (slider == &preEQSlider)
        *preEQParam = static_cast<int>(value);
    repaint();
}

void VodovuzIredivAudioProcessorEditor::sliderDragStarted(juce::Slider* slider)
{
    // Set for every slider, so that changeListenerCallback leaves all controls alone during any
    // drag.
    sliderDragging = true;
    if (slider == &inputSlider)
        inputParam->beginChangeGesture();
    else if (slider == &wetDrySlider)
        dryWetParam->beginChangeGesture();
    else if (slider == &preEQSlider)
        preEQParam->beginChangeGesture();
    else if (slider == &preDelaySlider)
        preDelayParam->beginChangeGesture();
    else if (slider == &stretchSlider)
    {
        // While the flag is up, each change prepares the responses with quick resampling.
        chamberProcessor.sliderDragInProgress = true;
        stretchParam->beginChangeGesture();
    }
}

void VodovuzIredivAudioProcessorEditor::sliderDragEnded(juce::Slider* slider)
{
    // Cleared before the gesture ends, so the broadcasts that follow update the display again.
    sliderDragging = false;
    if (slider == &inputSlider)
        inputParam->endChangeGesture();
    else if (slider == &wetDrySlider)
        dryWetParam->endChangeGesture();
    else if (slider == &preEQSlider)
        preEQParam->endChangeGesture();
    // The pre-delay is a delay line ahead of the convolvers: its drags rebuild nothing.
    else if (slider == &preDelaySlider)
        preDelayParam->endChangeGesture();
    else if (slider == &stretchSlider)
    {
        // One high-quality preparation with the final value.
        chamberProcessor.sliderDragInProgress = false;
        chamberProcessor.updateFalters(false);
        stretchParam->endChangeGesture();
    }
}

void VodovuzIredivAudioProcessorEditor::comboBoxChanged(juce::ComboBox* box)
{
    // An index of -1, meaning no selection, is ignored.
    if (box == &chamberBox && chamberBox.getSelectedItemIndex() >= 0)
        *chamberParam = chamberBox.getSelectedItemIndex();
}

void VodovuzIredivAudioProcessorEditor::changeListenerCallback(juce::ChangeBroadcaster* source)
{
    // During a drag the echo of the dragged control's own changes must not move it.
    if (!sliderDragging && source == &chamberProcessor)
        updateDisplay();
}

void VodovuzIredivAudioProcessorEditor::updateDisplay()
{
    inputSlider.setValue(inputParam->get(), juce::dontSendNotification);
    // The labels read the slider back, so they show the value after the slider has clamped it: a
    // pre-delay of 0.0125 s shows as "12.5".
    inputLabel.setText(juce::String(inputSlider.getValue(), 1), juce::dontSendNotification);
    stretchSlider.setValue(stretchParam->get(), juce::dontSendNotification);
    stretchLabel.setText(juce::String(stretchSlider.getValue(), 1), juce::dontSendNotification);
    preDelaySlider.setValue(preDelayParam->get() * 1000.0f, juce::dontSendNotification);
    preDelayLabel.setText(shortestForm(preDelaySlider.getValue()), juce::dontSendNotification);
    wetDrySlider.setValue(dryWetParam->get(), juce::dontSendNotification);
    preEQSlider.setValue(preEQParam->get(), juce::dontSendNotification);

    const int chamber = chamberParam->getIndex();
    chamberBox.setSelectedItemIndex(chamber, juce::dontSendNotification);
    // StringArray returns an empty string for an index outside the choices.
    const auto name = chamberParam->choices[chamber];
    // Repaints only when the chamber actually changes, not on every broadcast.
    if (currentChamberName != name)
    {
        currentChamberName = name;
        repaint();
    }
}

juce::Slider* VodovuzIredivAudioProcessorEditor::findSlider(const juce::String& name)
{
    // Matches the names given in setUpSlider; an unknown name returns nullptr.
    for (auto* slider : {&inputSlider, &stretchSlider, &preDelaySlider, &wetDrySlider, &preEQSlider})
        if (slider->getName() == name)
            return slider;
    return nullptr;
}

juce::Label& VodovuzIredivAudioProcessorEditor::getReadout(const juce::String& sliderName)
{
    if (sliderName == "stretchSlider")
        return stretchLabel;
    if (sliderName == "preDelaySlider")
        return preDelayLabel;
    // Any other name, including those of the wet/dry and pre-EQ sliders, which have no readout,
    // gets the input label.
    return inputLabel;
}
