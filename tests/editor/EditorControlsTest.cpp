/*
 * Drives the editor that EditorFixture opens, with no real mouse or host: events made by
 * mouseEventAt go straight into the sliders, and parameters are set the way a host sets them,
 * followed by a run of the message loop so that updates sent later can reach the controls. Child
 * bounds and readouts are checked in design units, along with the transform that scales the design
 * space into the window. Drags are checked for the preparation requests, gestures and held-back
 * host changes they cause. The last two tests open and close several editors while processBlock
 * runs on another thread.
 */
#include "EditorFixture.h"

#include <atomic>
#include <thread>

namespace
{
// Counts each value change and each gesture begin or end that a parameter reports to it. It must
// be removed before it goes out of scope, as the chooser test does at its end.
struct ParameterEvents : juce::AudioProcessorParameter::Listener
{
    void parameterValueChanged(int, float) override { ++changes; }
    void parameterGestureChanged(int, bool) override { ++gestures; }
    int changes = 0;
    int gestures = 0;
};

// The centre of the local bounds, so the point is in the component's own coordinates, which is
// what mouseEventAt expects.
juce::Point<float> centreOf(juce::Component& c)
{
    return c.getLocalBounds().toFloat().getCentre();
}

// A press, moves to each of the points, and a release, as the mouse delivers them.
void dragThrough(juce::Slider& slider, juce::Point<float> start,
                 std::initializer_list<juce::Point<float>> moves)
{
    // Every event carries the start as its down position, so the slider measures each move from
    // the press point.
    slider.mouseDown(mouseEventAt(slider, start, start));
    auto last = start;
    for (auto p : moves)
    {
        // dragged is true for the moves, so the slider takes them as a drag rather than a held
        // press.
        slider.mouseDrag(mouseEventAt(slider, p, start, 1, true));
        last = p;
    }
    // The release comes at the last move, or at the start when there were none. It is flagged as
    // dragged only if a move happened, so an empty list gives a plain click.
    slider.mouseUp(mouseEventAt(slider, last, start, 1, moves.size() > 0));
}
} // namespace

// Bounds are in design units whatever the window size: the editor is 750 x 500, yet the input
// slider reaches y = 258 + 1062 = 1320, which fits the 2400 x 1600 design space.
TEST_F(EditorFixture, ChildrenSitWhereTheLayoutPutsThem)
{
    struct Case
    {
        const char* name;
        juce::Rectangle<int> bounds;
    };
    for (const auto& c :
         {Case{"inputSlider", {107, 258, 254, 1062}}, Case{"stretchSlider", {214, 1256, 1008, 254}},
          Case{"preDelaySlider", {1091, 1256, 1004, 254}}, Case{"wetDrySlider", {1937, 39, 476, 493}},
          Case{"preEQSlider", {1637, 703, 450, 450}}})
        EXPECT_EQ(slider(c.name).getBounds(), c.bounds) << c.name;
    EXPECT_EQ(editor->getChamberBox().getBounds(), juce::Rectangle<int>(1737, 562, 470, 61));
    EXPECT_EQ(editor->getReadout("inputSlider").getBounds(), juce::Rectangle<int>(182, 286, 100, 60));
    EXPECT_EQ(editor->getReadout("stretchSlider").getBounds(), juce::Rectangle<int>(676, 1244, 100, 60));
    EXPECT_EQ(editor->getReadout("preDelaySlider").getBounds(), juce::Rectangle<int>(1580, 1244, 100, 60));
    EXPECT_EQ(editor->getWidth(), 750);
    EXPECT_EQ(editor->getHeight(), 500);
}

TEST_F(EditorFixture, DesignSpaceIsScaledAndCentredInTheWindow)
{
    struct Case
    {
        int width, height;
        float scale, x, y;
    };
    // The scale is the smaller of width / 2400 and height / 1600, capped at 1, and the space left
    // over is split evenly. For 3000 x 2000 the scale is capped at 1, leaving 600 x 400 spare, so
    // the offset is 300, 200. For 1000 x 500 the scale is 500 / 1600 = 0.3125, the design is 750
    // wide, and (1000 - 750) / 2 = 125.
    for (const auto& c : {Case{750, 500, 0.3125f, 0.0f, 0.0f}, Case{1500, 1000, 0.625f, 0.0f, 0.0f},
                          Case{2400, 1600, 1.0f, 0.0f, 0.0f}, Case{3000, 2000, 1.0f, 300.0f, 200.0f},
                          Case{1000, 500, 0.3125f, 125.0f, 0.0f}})
    {
        editor->setSize(c.width, c.height);
        const auto t = editor->getContentTransform();
        EXPECT_FLOAT_EQ(t.mat00, c.scale) << c.width << " x " << c.height;
        EXPECT_FLOAT_EQ(t.mat11, c.scale) << c.width << " x " << c.height;
        EXPECT_FLOAT_EQ(t.getTranslationX(), c.x) << c.width << " x " << c.height;
        EXPECT_FLOAT_EQ(t.getTranslationY(), c.y) << c.width << " x " << c.height;
    }
    // A window of no size keeps the last usable transform.
    const auto before = editor->getContentTransform();
    // A 0 x 0 window would give a scale of zero; the transform must stay as it was.
    editor->setSize(0, 0);
    EXPECT_EQ(editor->getContentTransform(), before);
}

TEST_F(EditorFixture, EachControlWritesItsParameter)
{
    struct Case
    {
        const char* slider;
        double value;
        const char* parameter;
        float expected;
    };
    // The pre-delay slider is in milliseconds and its parameter in seconds, so 250 becomes 0.25.
    // The pre-EQ slider lands on whole values: 2.7 gives 2, not the nearest 3, and 4.95 gives 4.
    for (const auto& c :
         {Case{"inputSlider", -7.5, "input", -7.5f}, Case{"stretchSlider", 1.6, "stretch", 1.6f},
          Case{"preDelaySlider", 250.0, "predelay", 0.25f}, Case{"wetDrySlider", 0.3, "dryWet", 0.3f},
          Case{"preEQSlider", 2.7, "preEQ", 2.0f}, Case{"preEQSlider", 4.95, "preEQ", 4.0f}})
    {
        slider(c.slider).setValue(c.value, juce::sendNotificationSync);
        auto& p = parameter(c.parameter);
        // getValue is normalised to 0..1, so convertFrom0to1 turns it back into parameter units
        // before the comparison.
        EXPECT_NEAR(p.convertFrom0to1(p.getValue()), c.expected, 1e-5) << c.slider << " = " << c.value;
    }
}

TEST_F(EditorFixture, DoubleClickResetsFadersAndTheDryWetKnob)
{
    struct Case
    {
        const char* name;
        double moved;
        double reset;
    };
    // The pre-EQ case is moved to 3.0 and must still read 3.0 after the double click.
    for (const auto& c :
         {Case{"inputSlider", 4.0, 0.0}, Case{"stretchSlider", 1.8, 1.0}, Case{"preDelaySlider", 400.0, 0.0},
          Case{"wetDrySlider", 0.9, 0.5}, Case{"preEQSlider", 3.0, 3.0}})
    {
        auto& s = slider(c.name);
        s.setValue(c.moved, juce::sendNotificationSync);
        const auto at = centreOf(s);
        // clicks = 2 makes the slider see this event as a double click.
        s.mouseDoubleClick(mouseEventAt(s, at, at, 2));
        EXPECT_NEAR(s.getValue(), c.reset, 1e-9) << c.name;
    }
    // A double click is also a press and a release, so the drag flag must be clear once it is
    // over.
    EXPECT_FALSE(processor->sliderDragInProgress.load());
}

TEST_F(EditorFixture, StretchDragPreparesQuicklyThenOnceWithHighQuality)
{
    auto& s = slider("stretchSlider");
    // The counts are compared as differences from these values, so any requests made while the
    // fixture was set up do not count.
    const int quickBefore = processor->getPreparationRequestCount(true);
    const int fullBefore = processor->getPreparationRequestCount(false);
    const float y = s.getHeight() / 2.0f;
    s.mouseDown(mouseEventAt(s, {300.0f, y}, {300.0f, y}));
    EXPECT_TRUE(processor->sliderDragInProgress.load());
    for (float x : {350.0f, 420.0f, 500.0f})
        s.mouseDrag(mouseEventAt(s, {x, y}, {300.0f, y}, 1, true));
    // At least one quick request per move; more are allowed. None of high quality may come while
    // the press is held.
    EXPECT_GE(processor->getPreparationRequestCount(true) - quickBefore, 3);
    EXPECT_EQ(processor->getPreparationRequestCount(false), fullBefore);
    s.mouseUp(mouseEventAt(s, {500.0f, y}, {300.0f, y}, 1, true));
    EXPECT_FALSE(processor->sliderDragInProgress.load());
    EXPECT_EQ(processor->getPreparationRequestCount(false) - fullBefore, 1);

    // A click without movement still ends with one high-quality preparation.
    const int fullBeforeClick = processor->getPreparationRequestCount(false);
    // An empty move list gives a press and an undragged release at x = 500.
    dragThrough(s, {500.0f, y}, {});
    EXPECT_EQ(processor->getPreparationRequestCount(false) - fullBeforeClick, 1);
}

// The pre-delay is a delay line ahead of the convolvers: a drag of it prepares nothing,
// neither while it moves nor when it ends.
TEST_F(EditorFixture, PreDelayDragPreparesNothing)
{
    auto& s = slider("preDelaySlider");
    const int quickBefore = processor->getPreparationRequestCount(true);
    const int fullBefore = processor->getPreparationRequestCount(false);
    const float y = s.getHeight() / 2.0f;
    s.mouseDown(mouseEventAt(s, {300.0f, y}, {300.0f, y}));
    for (float x : {350.0f, 420.0f, 500.0f})
        s.mouseDrag(mouseEventAt(s, {x, y}, {300.0f, y}, 1, true));
    s.mouseUp(mouseEventAt(s, {500.0f, y}, {300.0f, y}, 1, true));
    // This check shows that the drag did move the parameter, so the unchanged counts below mean
    // that no preparation was asked for.
    EXPECT_GT(parameter("predelay").getValue(), 0.0f) << "the drag moved the pre-delay";
    EXPECT_EQ(processor->getPreparationRequestCount(true), quickBefore);
    EXPECT_EQ(processor->getPreparationRequestCount(false), fullBefore);
    EXPECT_FALSE(processor->sliderDragInProgress.load());
}

TEST_F(EditorFixture, DragsAreGesturesAndTheChooserWritesOnceWithoutOne)
{
    ParameterEvents inputEvents, chamberEvents;
    parameter("input").addListener(&inputEvents);
    parameter("chamber").addListener(&chamberEvents);

    auto& input = slider("inputSlider");
    // A press at y = 500 and one move to y = 600 form one gesture, whose begin and end make
    // gestures equal 2.
    dragThrough(input, {127.0f, 500.0f}, {{127.0f, 600.0f}});
    EXPECT_EQ(inputEvents.gestures, 2);

    // Choosing from the box writes the parameter once, with no gesture around the write.
    editor->getChamberBox().setSelectedItemIndex(4, juce::sendNotificationSync);
    EXPECT_EQ(chamberEvents.changes, 1);
    EXPECT_EQ(chamberEvents.gestures, 0);
    EXPECT_EQ(dynamic_cast<juce::AudioParameterChoice&>(parameter("chamber")).getIndex(), 4);

    // The listeners are removed here because they die at the end of this body, while the
    // parameters live on until TearDown.
    parameter("input").removeListener(&inputEvents);
    parameter("chamber").removeListener(&chamberEvents);
}

TEST_F(EditorFixture, HostChangesWaitWhileAnySliderIsDragged)
{
    auto& wet = slider("wetDrySlider");
    const auto at = centreOf(wet);
    wet.mouseDown(mouseEventAt(wet, at, at));
    const double inputBefore = slider("inputSlider").getValue();
    // The host change comes while the dry/wet knob is still pressed, so the input slider must keep
    // its old value.
    setFromHost("input", -12.0f);
    dispatchMessages();
    EXPECT_EQ(slider("inputSlider").getValue(), inputBefore);
    wet.mouseUp(mouseEventAt(wet, at, at));

    // After the release, a further host change and a run of messages bring both the held input
    // value of -12 and the new stretch to their sliders, so the held value is not lost.
    setFromHost("stretch", 1.5f);
    dispatchMessages();
    EXPECT_NEAR(slider("inputSlider").getValue(), -12.0, 1e-5);
    EXPECT_NEAR(slider("stretchSlider").getValue(), 1.5, 1e-5);
    EXPECT_EQ(editor->getReadout("stretchSlider").getText(), "1.5");
}

// The readout format depends on where the value came from: set on the slider, 12 ms shows as
// "12.0"; set by the host as 0.012 s, it shows as "12", and 0 shows as "0".
TEST_F(EditorFixture, PreDelayReadoutHasTwoFormats)
{
    slider("preDelaySlider").setValue(12.0, juce::sendNotificationSync);
    EXPECT_EQ(editor->getReadout("preDelaySlider").getText(), "12.0");
    setFromHost("predelay", 0.012f);
    dispatchMessages();
    EXPECT_EQ(editor->getReadout("preDelaySlider").getText(), "12");
    setFromHost("predelay", 0.0f);
    dispatchMessages();
    EXPECT_EQ(editor->getReadout("preDelaySlider").getText(), "0");
}

TEST_F(EditorFixture, ChooserListsTheChambersAndFollowsTheParameter)
{
    auto& box = editor->getChamberBox();
    auto& chamber = dynamic_cast<juce::AudioParameterChoice&>(parameter("chamber"));
    // An ASSERT, so that the loop below can index choices by box position.
    ASSERT_EQ(box.getNumItems(), chamber.choices.size());
    EXPECT_EQ(box.getNumItems(), 10);
    for (int i = 0; i < box.getNumItems(); ++i)
    {
        EXPECT_EQ(box.getItemText(i), chamber.choices[i]);
        // Item ids are the index plus 1, because a JUCE combo box keeps id 0 for no selection.
        EXPECT_EQ(box.getItemId(i), i + 1);
    }
    // The host sets the choice in its own units, index 7, which setFromHost turns into 0..1.
    setFromHost("chamber", 7.0f);
    dispatchMessages();
    EXPECT_EQ(box.getSelectedItemIndex(), 7);
    EXPECT_EQ(box.getText(), chamber.choices[7]);
}

TEST(SeveralEditors, EachKeepsItsLookWhicheverClosesFirst)
{
    VodovuzIredivAudioProcessor first, second;
    auto a = std::make_unique<VodovuzIredivAudioProcessorEditor>(first);
    auto b = std::make_unique<VodovuzIredivAudioProcessorEditor>(second);
    // Taken before b closes, so that it can be compared pixel by pixel afterwards.
    const auto aBefore = a->createComponentSnapshot(a->getLocalBounds());

    // b's look-and-feel is the default; closing b hands the default to a's.
    b.reset();
    auto& fallback = juce::LookAndFeel::getDefaultLookAndFeel();
    EXPECT_NE(dynamic_cast<ChamberLookAndFeel*>(&fallback), nullptr);
    const auto aAfter = a->createComponentSnapshot(a->getLocalBounds());
    int differing = 0;
    for (int y = 0; y < aBefore.getHeight(); ++y)
        for (int x = 0; x < aBefore.getWidth(); ++x)
            differing += aBefore.getPixelAt(x, y) != aAfter.getPixelAt(x, y);
    EXPECT_EQ(differing, 0);

    a.reset();
    // Once both editors are closed, the default look-and-feel is no longer a ChamberLookAndFeel.
    EXPECT_EQ(dynamic_cast<ChamberLookAndFeel*>(&juce::LookAndFeel::getDefaultLookAndFeel()), nullptr);
}

// Makes no checks of its own: the test passes if editors open, paint and close without a crash or
// hang while another thread keeps calling processBlock on both processors.
TEST(EditorLifetime, OpensAndClosesWhileAudioAndPreparationsRun)
{
    VodovuzIredivAudioProcessor first, second;
    for (auto* p : {&first, &second})
    {
        // Both processors are prepared before the audio thread starts, so processBlock never runs
        // on an unprepared processor.
        p->setPlayConfigDetails(2, 2, 48000.0, 256);
        p->prepareToPlay(48000.0, 256);
    }

    std::atomic<bool> running{true};
    std::thread audio(
        [&]
        {
            juce::AudioBuffer<float> block(2, 256);
            juce::MidiBuffer midi;
            // The fixed seed gives the same noise on every run, with samples from -0.1 to 0.1.
            juce::Random random(3);
            while (running)
            {
                for (int c = 0; c < 2; ++c)
                    for (int i = 0; i < 256; ++i)
                        block.setSample(c, i, random.nextFloat() * 0.2f - 0.1f);
                first.processBlock(block, midi);
                second.processBlock(block, midi);
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });

    auto& chamber = *first.getParameter(juce::String("chamber"));
    for (int i = 0; i < 50; ++i)
    {
        if (i % 10 == 0)
        {
            // i / 10 runs from 0 to 4, so the chamber steps through choices 0 to 4 of the ten,
            // normalised by 9.
            chamber.setValueNotifyingHost(static_cast<float>(i / 10) / 9.0f);
            VodovuzIredivAudioProcessorEditor editor(first);
            editor.createComponentSnapshot(editor.getLocalBounds(), true, 0.25f);
            // Lets queued messages run for 60 ms before the editor is destroyed at the end of the
            // block; the other passes close it after 2 ms.
            EditorFixture::dispatchMessages(60);
        }
        else
        {
            VodovuzIredivAudioProcessorEditor editor(first);
            EditorFixture::dispatchMessages(2);
        }
    }
    // Two editors are open at once and closed in both orders, with messages run before and after
    // each close.
    for (bool firstClosesFirst : {true, false})
    {
        auto a = std::make_unique<VodovuzIredivAudioProcessorEditor>(first);
        auto b = std::make_unique<VodovuzIredivAudioProcessorEditor>(second);
        EditorFixture::dispatchMessages(120);
        (firstClosesFirst ? a : b).reset();
        EditorFixture::dispatchMessages(120);
    }
    // The audio thread is stopped and joined before the processors it uses go out of scope.
    running = false;
    audio.join();
}
