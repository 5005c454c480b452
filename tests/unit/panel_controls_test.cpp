/*
 * Checks the panel controls by rendering them to images and sampling pixels, and by driving them
 * with mouse events. The fixture creates one JUCE GUI initialiser that every test in the suite
 * shares. render takes a snapshot at scale 1, and pixel, near and boxOf turn that snapshot into
 * colour and position checks. DesktopMouse puts a host on the desktop and feeds timed events to
 * its peer, so hit tests, hover and drag capture go through JUCE itself. ControlBoard places every
 * control over its background as a panel layout says, which allows whole-panel checks at two
 * widths.
 */
#include "panel/AboutOverlay.h"
#include "panel/BottleSlider.h"
#include "panel/FrameTicker.h"
#include "panel/ImageFader.h"
#include "panel/LivingKnob.h"
#include "panel/OverlayToggle.h"
#include "panel/PanelImages.h"
#include "panel/PanelLayout.h"

#include "GuiTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <typeinfo>

namespace
{

// Fixture for every TEST_F here: the GUI initialiser lives from the first test of the suite to the
// last, so each test can create components, fonts and images without setting JUCE up again.
struct ControlsTest : ::testing::Test
{
    static void SetUpTestSuite()
    {
        ignoreXErrors();
        // X errors are silenced before the initialiser opens its display connection, so tests can
        // run where no real display is present.
        gui = new juce::ScopedJuceInitialiser_GUI();
    }
    static void TearDownTestSuite() { delete gui; }
    // Owned raw pointer: created in SetUpTestSuite and deleted in TearDownTestSuite, null in
    // between.
    static juce::ScopedJuceInitialiser_GUI* gui;
};
juce::ScopedJuceInitialiser_GUI* ControlsTest::gui = nullptr;

// Used to turn the rotary angles and pose angles in degrees into radians for comparison.
constexpr float pi = 3.1415927f;
const juce::Colour accent (0xFFE08A3C);

juce::Image solidImage (int w, int h, juce::Colour colour)
{
    juce::Image image (juce::Image::ARGB, w, h, true);
    image.clear (image.getBounds(), colour);
    return image;
}

// Takes a snapshot of the component with its children at scale 1, so the image's pixels map one to
// one onto the component's local coordinates.
juce::Image render (juce::Component& c)
{
    return c.createComponentSnapshot (c.getLocalBounds(), true, 1.0f);
}

// Rounds fractional positions to the nearest pixel, so a probe at 24.5 reads pixel 25 (halves
// round up).
juce::Colour pixel (const juce::Image& image, float x, float y)
{
    return image.getPixelAt (juce::roundToInt (x), juce::roundToInt (y));
}

// Per-channel comparison including alpha. Each channel may differ by at most the tolerance, which
// absorbs antialiasing and blending rounding.
bool near (juce::Colour a, juce::Colour b, int tolerance = 6)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
        && std::abs (a.getBlue() - b.getBlue()) <= tolerance && std::abs (a.getAlpha() - b.getAlpha()) <= tolerance;
}

// Bounding box of the pixels that satisfy a predicate.
template <typename Predicate>
juce::Rectangle<int> boxOf (const juce::Image& image, Predicate wanted)
{
    // Starts inverted (min at the far edge, max at -1), so the first matching pixel sets all four
    // bounds.
    int x0 = image.getWidth(), y0 = image.getHeight(), x1 = -1, y1 = -1;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (wanted (image.getPixelAt (x, y)))
            {
                x0 = juce::jmin (x0, x); y0 = juce::jmin (y0, y);
                x1 = juce::jmax (x1, x); y1 = juce::jmax (y1, y);
            }
    // With no match x1 stays -1 and an empty rectangle comes back. Otherwise the bounds are
    // inclusive, hence the +1: pixels 44 to 255 give width 212.
    return x1 < 0 ? juce::Rectangle<int>() : juce::Rectangle<int> (x0, y0, x1 - x0 + 1, y1 - y0 + 1);
}

// Thresholds pick out the pure green test pictures while rejecting shadows, the accent and blends
// at the edges.
bool isGreen (juce::Colour c) { return c.getGreen() > 200 && c.getRed() < 40 && c.getBlue() < 40 && c.getAlpha() > 200; }

// A host window on the desktop, so mouse events take JUCE's real path: hit tests, enter and exit, and the
// pressed component keeping the drag. Buttons ask the server where the pointer is to decide whether a release
// is a click; the server's one pointer is shared by every test process, so button clicks go in as touches,
// which JUCE judges by the event's own position.
struct DesktopMouse
{
    // Top-level window for the child under test. Its peer receives every synthetic event.
    juce::Component host;
    // Source type for every event sent through send. Wheel events always use the mouse type.
    juce::MouseInputSource::InputSourceType type = juce::MouseInputSource::InputSourceType::mouse;

    // The child is given bounds relative to the host. The host is made visible only after it is on
    // the desktop, so a peer exists when the first event is sent.
    DesktopMouse (juce::Component& child, juce::Rectangle<int> childBounds, int w, int h)
    {
        host.setBounds (3000, 3000, w, h);   // off screen, away from the server's own pointer
        host.addAndMakeVisible (child);
        child.setBounds (childBounds);
        // Creates the native peer that getPeer() returns in send and wheel. Without it those calls
        // would dereference null.
        host.addToDesktop (0);
        host.setVisible (true);
    }

    // Moving the pointer far outside first lets hovered components get their exit before the host
    // leaves the desktop, so no hover state outlives the test.
    ~DesktopMouse()
    {
        send ({ -50.0f, -50.0f }, {});
        host.removeFromDesktop();
    }

    // Every event goes through the peer with absolute host coordinates and a timestamp that is
    // strictly increasing.
    void send (juce::Point<float> at, juce::ModifierKeys mods)
    {
        time += 500;   // far apart, so no two clicks make a double-click
        // JUCE derives down, drag and up from the change in modifier keys between successive
        // events at this peer.
        host.getPeer()->handleMouseEvent (type, at, mods,
                                          juce::MouseInputSource::defaultPressure,
                                          juce::MouseInputSource::defaultOrientation, time);
    }
    void move (float x, float y) { send ({ x, y }, {}); }
    void press (float x, float y) { send ({ x, y }, juce::ModifierKeys::leftButtonModifier); }
    // A drag is just another event with the left button held at the new position. JUCE sends it to
    // the component that was pressed, even outside that component.
    void drag (float x, float y) { press (x, y); }
    void release (float x, float y) { send ({ x, y }, {}); }
    // Moving first gives the component its enter before the press, as a real pointer would.
    void click (float x, float y) { move (x, y); press (x, y); release (x, y); }
    // A single step with deltaY 0.5 and no reversal, smooth or inertial flags.
    void wheel (float x, float y)
    {
        // The wheel step is one fixed upward scroll.
        juce::MouseWheelDetails details { 0.0f, 0.5f, false, false, false };
        move (x, y);
        // Advances the shared timestamp as send does, so later clicks stay half a second apart.
        host.getPeer()->handleMouseWheel (juce::MouseInputSource::InputSourceType::mouse, { x, y }, time += 500, details);
    }

    // Starts at the wall clock so events look current to JUCE, then only grows.
    juce::int64 time = juce::Time::currentTimeMillis();
};
} // namespace

// ---------------------------------------------------------------------------------------------------------
// Construction: what the panel relies on without setting it itself.

TEST_F (ControlsTest, ControlsAreConfiguredAsTheirPanelExpects)
{
    // The rotary span runs from 1.25π to 2.75π, 270 degrees centred on the top. That matches the
    // -135 to +135 degree angles in the pose test below.
    LivingKnob knob ({}, 40.0f, KnobMotion::grow, accent);
    EXPECT_EQ (knob.getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
    EXPECT_EQ (knob.getTextBoxPosition(), juce::Slider::NoTextBox);
    EXPECT_FLOAT_EQ (knob.getRotaryParameters().startAngleRadians, 1.25f * pi);
    EXPECT_FLOAT_EQ (knob.getRotaryParameters().endAngleRadians, 2.75f * pi);
    EXPECT_TRUE (knob.getRotaryParameters().stopAtEnd);
    // Drag sensitivity is the number of pixels of drag for the full range, so a 260 px drag moves
    // the knob from one end to the other.
    EXPECT_EQ (knob.getMouseDragSensitivity(), 260);
    EXPECT_TRUE (knob.isScrollWheelEnabled());
    EXPECT_TRUE (knob.getMouseCursor() == juce::MouseCursor::PointingHandCursor);
    // Scale starts at 0.5 before any layout sets it. The hit test below relies on this default.
    EXPECT_FLOAT_EQ (knob.scale, 0.5f);
    EXPECT_FALSE (knob.hover);

    for (const bool vertical : { false, true })
    {
        // Faders opt out of the wheel here. The wheel test later confirms that a wheel over a
        // fader leaves its value alone.
        ImageFader fader ({}, vertical);
        EXPECT_EQ (fader.getSliderStyle(), vertical ? juce::Slider::LinearVertical : juce::Slider::LinearHorizontal);
        EXPECT_EQ (fader.getTextBoxPosition(), juce::Slider::NoTextBox);
        EXPECT_FALSE (fader.isScrollWheelEnabled());
        EXPECT_TRUE (fader.getMouseCursor() == juce::MouseCursor::PointingHandCursor);
        EXPECT_FLOAT_EQ (fader.scale, 0.5f);
    }

    // Empty full and empty pictures, levels 20 and 180, in picture pixels.
    BottleSlider bottle ({}, {}, 20.0f, 180.0f, accent);
    EXPECT_EQ (bottle.getSliderStyle(), juce::Slider::LinearVertical);
    EXPECT_EQ (bottle.getTextBoxPosition(), juce::Slider::NoTextBox);
    EXPECT_FALSE (bottle.isScrollWheelEnabled());
    EXPECT_EQ (bottle.getMouseDragSensitivity(), 220);
    EXPECT_TRUE (bottle.getMouseCursor() == juce::MouseCursor::UpDownResizeCursor);
    EXPECT_FALSE (bottle.isTimerRunning());
    // -1 is the starting proportion that the first value change is measured from (see the slosh
    // test: 0.5 is counted as a rise of 1.5).
    EXPECT_FLOAT_EQ (bottle.lastProportion, -1.0f);

    // Mode 2 is the glowOnly mode.
    OverlayToggle toggle (2, accent, {});
    EXPECT_EQ (toggle.mode, OverlayToggle::glowOnly);
    EXPECT_TRUE (toggle.getMouseCursor() == juce::MouseCursor::PointingHandCursor);

    // No flash is pending on a new button. The flash counter drives the red glow.
    PanicButton panic;
    EXPECT_EQ (panic.getName(), "Panic");
    EXPECT_EQ (panic.flashCount, 0);
    EXPECT_TRUE (panic.getMouseCursor() == juce::MouseCursor::PointingHandCursor);

    // No callback is set, so clicks do nothing until the panel assigns one (checked in the hotspot
    // test).
    TitleHotspot hotspot;
    EXPECT_FALSE (hotspot.onClick);
    EXPECT_TRUE (hotspot.getMouseCursor() == juce::MouseCursor::PointingHandCursor);
}

// ---------------------------------------------------------------------------------------------------------
// LivingKnob

TEST_F (ControlsTest, KnobPoseFollowsValueMotionAndPress)
{
    // Each case gives the expected pose for a motion, a value proportion p and the pressed flag.
    // dyOverR is the vertical offset divided by the drawn radius.
    struct Case { KnobMotion motion; float p; bool pressed; float degrees, sx, sy, dyOverR; };
    // Angles go linearly from -135 at p 0 to +135 at p 1. In the grow row at p 0.5 the value is
    // 1.035, half of the 0.07 growth reached at p 1. Pressing at p 1 adds 0.02 more (1.09).
    const Case cases[] {
        { KnobMotion::none,   0.0f, false, -135.0f, 1.0f,  1.0f,  0.0f },
        { KnobMotion::none,   1.0f, true,   135.0f, 1.0f,  1.0f,  0.0f },
        { KnobMotion::grow,   0.5f, false,    0.0f, 1.035f, 1.035f, 0.0f },
        { KnobMotion::grow,   1.0f, false,  135.0f, 1.07f, 1.07f, 0.0f },
        { KnobMotion::grow,   1.0f, true,   135.0f, 1.09f, 1.09f, 0.0f },
        { KnobMotion::squash, 1.0f, true,   135.0f, 1.16f, 0.74f, 0.26f },
        { KnobMotion::squash, 0.0f, false, -135.0f, 1.0f,  1.0f,  0.0f },
        { static_cast<KnobMotion> (7), 1.0f, true, 135.0f, 1.0f, 1.0f, 0.0f },   // unknown: like none
    };
    for (const auto& c : cases)
    {
        LivingKnob knob ({}, 40.0f, c.motion, accent);
        // A non-default scale makes the radius that dy is measured against 30 rather than 20.
        knob.scale = 0.75f;
        const auto pose = knob.poseFor (c.p, c.pressed);
        // The radius is size times scale, 40 × 0.75 = 30. So the squash case expects dy = 0.26 ×
        // 30 = 7.8.
        const float r = 40.0f * 0.75f;
        SCOPED_TRACE (::testing::Message() << "motion " << (int) c.motion << " p " << c.p << " pressed " << c.pressed);
        // Converts the table's degrees to radians: 135 degrees is 2.356 rad.
        EXPECT_NEAR (pose.angle, c.degrees * pi / 180.0f, 1.0e-5f);
        EXPECT_NEAR (pose.sx, c.sx, 1.0e-5f);
        EXPECT_NEAR (pose.sy, c.sy, 1.0e-5f);
        EXPECT_NEAR (pose.dy, c.dyOverR * r, 1.0e-4f);
    }
}

TEST_F (ControlsTest, KnobDrawsShadowDotAndArcEvenWithABlankPicture)
{
    // Size 100 at scale 1: r = 100, dot ring 78, dot radius 10, arc radius 114.
    LivingKnob knob (loadPanelImage ("no_such_picture_png"), 100.0f, KnobMotion::none, accent);
    // A 300 px square with centre (150, 150). At scale 1 the arc radius of 114 still fits inside
    // the bounds.
    knob.setBounds (0, 0, 300, 300);
    knob.scale = 1.0f;
    knob.setRange (0.0, 1.0);

    // dot is where the value dot's centre should be. The two arc flags say whether the value arc
    // covers the probes at three and nine o'clock.
    struct Case { double value; bool hover; juce::Point<float> dot; bool arcAtThreeOClock, arcAtNine; };
    // diag is the ring radius times cos 45°, about 55.15: the x and y offset of a dot at ±135
    // degrees.
    const float ring = 78.0f, diag = ring * std::sqrt (0.5f);
    // At 0.5 the dot is at the top. At 1.0 it has turned 135 degrees clockwise to the lower right,
    // and at 0.0 to the lower left. The arc shows only while hovered: at 0.5 it runs from -135 to
    // 0 and so covers nine o'clock but not three, and at 0.0 it is empty.
    const Case cases[] {
        { 0.5, false, { 150.0f, 150.0f - ring }, false, false },
        { 0.5, true,  { 150.0f, 150.0f - ring }, false, true },
        { 1.0, true,  { 150.0f + diag, 150.0f + diag }, true, true },
        { 1.0, false, { 150.0f + diag, 150.0f + diag }, false, false },
        { 0.0, true,  { 150.0f - diag, 150.0f + diag }, false, false },
    };
    // The arc is drawn in the accent with alpha 0xE6, which the probes compare against.
    const juce::Colour dotColour (0xFF2D2522), arcColour = accent.withAlpha ((juce::uint8) 0xE6);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (::testing::Message() << "value " << c.value << " hover " << c.hover);
        // dontSendNotification changes the value without listeners. The repaint comes from the
        // snapshot itself.
        knob.setValue (c.value, juce::dontSendNotification);
        knob.hover = c.hover;
        const auto image = render (knob);
        // The dot's lower right shows the dark dot, its upper left the bright highlight.
        EXPECT_TRUE (near (pixel (image, c.dot.x + 6.0f, c.dot.y + 5.0f), dotColour)) << pixel (image, c.dot.x + 6.0f, c.dot.y + 5.0f).toDisplayString (true);
        EXPECT_TRUE (near (pixel (image, c.dot.x - 1.0f, c.dot.y - 2.0f), accent.brighter (0.4f)));
        // The probe lies on the arc radius at angle +90 degrees, which the arc covers only when
        // the value passes the top and the knob is hovered.
        EXPECT_EQ (near (pixel (image, 150.0f + 114.0f, 150.0f), arcColour), c.arcAtThreeOClock);
        EXPECT_EQ (near (pixel (image, 150.0f - 114.0f, 150.0f), arcColour), c.arcAtNine);
        // Shadow: offset down and right of the centre, faint black.
        EXPECT_EQ (pixel (image, 150.0f, 150.0f), juce::Colours::black.withAlpha ((juce::uint8) 0x21));
    }
}

TEST_F (ControlsTest, KnobPictureTurnsThenScalesAlongTheScreenAxesAtFullOpacity)
{
    // A 200 x 200 picture, green with a red mark at its top, on a squash knob of size 100 at scale 1.
    auto picture = solidImage (200, 200, juce::Colour (0xFF00FF00));
    // A 20 px red mark, centred across the top, shows which way the picture has been turned.
    picture.clear ({ 90, 0, 20, 20 }, juce::Colour (0xFFFF0000));
    // The picture is 200 px across and the knob size is 100. The expected boxes below show the
    // picture drawn at its own 200 px before the pose's scale factors apply.
    LivingKnob knob (picture, 100.0f, KnobMotion::squash, accent);
    knob.setBounds (0, 0, 300, 300);
    knob.scale = 1.0f;
    knob.setRange (0.0, 1.0);

    // p = 0.5: upright, sx = 1.06, sy = 0.9, sitting 10 px lower: 212 x 180 around (150, 160).
    knob.setValue (0.5, juce::dontSendNotification);
    auto image = render (knob);
    // Counts the green body and the red mark together, so the box is the whole drawn picture.
    const auto box = boxOf (image, [] (juce::Colour c) { return isGreen (c) || c.getRed() > 200; });
    // 212 wide around x 150 spans 44 to 256. 180 high around y 160 spans 70 to 250.
    EXPECT_NEAR (box.getX(), 44, 1);
    EXPECT_NEAR (box.getRight(), 256, 1);
    EXPECT_NEAR (box.getY(), 70, 1);
    EXPECT_NEAR (box.getBottom(), 250, 1);
    EXPECT_EQ (pixel (image, 150.0f, 160.0f), juce::Colour (0xFF00FF00));
    EXPECT_GT (pixel (image, 150.0f, 79.0f).getRed(), 200);   // the mark at the top

    // At the minimum the mark points down and to the left (-135 degrees), scaled by sx = sy = 1.
    knob.setValue (0.0, juce::dontSendNotification);
    image = render (knob);
    // Finds only the red mark, then takes its centre.
    const auto mark = boxOf (image, [] (juce::Colour c) { return c.getRed() > 200 && c.getGreen() < 60; }).getCentre();
    // The mark's centre lies 90 px from the picture centre (100 - 10). Turned 135 degrees it sits
    // 90 × sin 45° ≈ 63.6 px to the left of and below the centre.
    EXPECT_NEAR (mark.x, 150 - 63, 3);
    EXPECT_NEAR (mark.y, 150 + 63, 3);
}

TEST_F (ControlsTest, KnobTakesClicksOnlyInsideItsBody)
{
    LivingKnob knob ({}, 40.0f, KnobMotion::none, accent);
    knob.setBounds (0, 0, 60, 60);
    // Before the first layout pass the radius uses scale 0.5: 1.1 x 40 x 0.5 = 22.
    EXPECT_TRUE (knob.hitTest (52, 30));
    // The centre is (30, 30) with radius 22, so x 52 is on the edge and 53 is outside. The corner
    // lies far outside the circle even though it is inside the bounds.
    EXPECT_FALSE (knob.hitTest (53, 30));
    EXPECT_FALSE (knob.hitTest (0, 0));
    knob.setBounds (0, 0, 120, 120);
    knob.scale = 1.0f;
    // At scale 1 the radius is 1.1 × 40 = 44, so from centre 60 the top edge is y 16, and y 15
    // misses.
    EXPECT_TRUE (knob.hitTest (60, 16));
    EXPECT_FALSE (knob.hitTest (60, 15));

    // Through the real mouse path a click in the corner lands on the component below.
    struct Below : juce::Component
    {
        int downs = 0;
        void mouseDown (const juce::MouseEvent&) override { ++downs; }
    } below;
    below.setBounds (0, 0, 120, 120);
    // below is the direct child of the desktop host and spans all of it.
    DesktopMouse mouse (below, below.getBounds(), 120, 120);
    // The knob goes inside below, filling it once it has the 120 px bounds from above.
    below.addAndMakeVisible (knob);
    knob.setRange (0.0, 1.0);
    knob.setValue (0.25);
    // (3, 3) fails the knob's hit test, so JUCE passes the press down to the component underneath.
    mouse.click (3.0f, 3.0f);
    EXPECT_EQ (below.downs, 1);
    // The centre hits the knob, which takes the press, so below's count stays at 1.
    mouse.click (60.0f, 60.0f);
    EXPECT_EQ (below.downs, 1);
}

TEST_F (ControlsTest, KnobArcShowsOnHoverAndThroughADragThatLeavesIt)
{
    juce::Component host;
    LivingKnob knob ({}, 40.0f, KnobMotion::none, accent);
    knob.setRange (0.0, 1.0);
    knob.setValue (1.0);
    // The host fills the whole 400 px window, so a drag to (300, 300) stays on the desktop window
    // while leaving the knob.
    DesktopMouse mouse (host, { 0, 0, 400, 400 }, 400, 400);
    host.addAndMakeVisible (knob);
    knob.setBounds (0, 0, 120, 120);
    knob.scale = 1.0f;
    const juce::Colour arcColour = accent.withAlpha ((juce::uint8) 0xE6);
    // The probe is 45.6 px right of the centre at three o'clock, a point the arc covers at value 1
    // when drawn at scale 1.
    const auto arcShows = [&] { return near (pixel (render (knob), 60.0f + 45.6f, 60.0f), arcColour); };

    EXPECT_FALSE (arcShows());
    mouse.move (60.0f, 60.0f);
    EXPECT_TRUE (knob.hover);
    EXPECT_TRUE (arcShows());
    // The press at the centre makes the knob the component that keeps receiving the drag.
    mouse.press (60.0f, 60.0f);
    mouse.drag (300.0f, 300.0f);   // off the knob, button still held
    EXPECT_TRUE (knob.isMouseButtonDown());
    EXPECT_TRUE (arcShows());
    // The release away from the knob ends the capture, and the knob then sees the pointer outside,
    // so hover clears.
    mouse.release (300.0f, 300.0f);
    EXPECT_FALSE (knob.hover);
    EXPECT_FALSE (arcShows());
}

TEST_F (ControlsTest, MouseWheelMovesAKnobButNotAnImageFader)
{
    juce::Component host;
    LivingKnob knob ({}, 40.0f, KnobMotion::none, accent);
    ImageFader fader (solidImage (10, 20, juce::Colours::green), true);
    DesktopMouse mouse (host, { 0, 0, 300, 200 }, 300, 200);
    host.addAndMakeVisible (knob);
    host.addAndMakeVisible (fader);
    knob.setBounds (0, 0, 120, 120);
    fader.setBounds (200, 0, 30, 200);
    // Both go through the Slider base class so one loop sets the same range and starting value.
    for (juce::Slider* s : { (juce::Slider*) &knob, (juce::Slider*) &fader })
    {
        s->setRange (0.0, 1.0);
        s->setValue (0.5);
    }
    // Each wheel event first moves the pointer, so it is sent to the component under it: the knob,
    // then the fader.
    mouse.wheel (60.0f, 60.0f);
    mouse.wheel (215.0f, 100.0f);
    // Only inequality is checked, so the test does not depend on the wheel step size or direction.
    EXPECT_NE (knob.getValue(), 0.5);
    EXPECT_EQ (fader.getValue(), 0.5);
}

// ---------------------------------------------------------------------------------------------------------
// ImageFader

TEST_F (ControlsTest, FaderThumbTravelsItsTrackWithAShadow)
{
    // Thumbs of the design: horizontal 49 x 88 in a 339 x 88 track, vertical 58 x 103 in 58 x 307; at scale 0.5.
    struct Case { bool vertical; double value; juce::Rectangle<float> expected; };
    // At scale 0.5 the horizontal thumb is 24.5 × 44, centred vertically: (88 - 44) / 2 = 22. Its
    // travel is 170 - 24.5 = 145.5, so value 0.5 gives x 72.75. The vertical thumb is 29 × 51.5,
    // and at value 0 its top is 154 - 51.5 = 102.5.
    const Case cases[] {
        { false, 0.0, { 0.0f, 22.0f, 24.5f, 44.0f } },
        { false, 1.0, { 145.5f, 22.0f, 24.5f, 44.0f } },   // right edge on the component's right edge
        { false, 0.5, { 72.75f, 22.0f, 24.5f, 44.0f } },
        { true,  0.0, { 0.0f, 102.5f, 29.0f, 51.5f } },    // bottom edge on the component's bottom edge
        { true,  1.0, { 0.0f, 0.0f, 29.0f, 51.5f } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (::testing::Message() << "vertical " << c.vertical << " value " << c.value);
        ImageFader fader (c.vertical ? solidImage (58, 103, juce::Colour (0xFF00FF00))
                                     : solidImage (49, 88, juce::Colour (0xFF00FF00)), c.vertical);
        // Horizontal faders are as high as the design thumb and half its track width, while
        // vertical ones are as wide as the half-scale thumb.
        fader.setBounds (c.vertical ? juce::Rectangle<int> (0, 0, 29, 154) : juce::Rectangle<int> (0, 0, 170, 88));
        fader.setRange (0.0, 1.0);
        fader.setValue (c.value, juce::dontSendNotification);
        // Exact float equality: the layout arithmetic in the cases is representable without
        // rounding.
        EXPECT_EQ (fader.thumbBounds(), c.expected);

        const auto image = render (fader);
        // Green finds the thumb picture itself and ignores the darker shadow.
        const auto thumb = boxOf (image, isGreen);
        EXPECT_NEAR (thumb.getX(), c.expected.getX(), 1.0f);
        EXPECT_NEAR (thumb.getBottom(), c.expected.getBottom(), 1.0f);
        // Shadow 1.5 px right and 2 px down of the thumb, where the component still has room.
        if (c.expected.getBottom() + 2.0f <= (float) fader.getHeight())
        {
            // Half a pixel below the thumb lies inside the 2 px shadow band, drawn in black at
            // alpha 0x26.
            EXPECT_EQ (pixel (image, c.expected.getCentreX(), c.expected.getBottom() + 0.5f).getAlpha(), 0x26);
        }
    }

    ImageFader blank ({}, false);   // a null thumb draws nothing and keeps working
    blank.setBounds (0, 0, 100, 40);
    // A null thumb image has empty bounds and paints no visible pixel at all.
    EXPECT_TRUE (blank.thumbBounds().isEmpty());
    EXPECT_TRUE (boxOf (render (blank), [] (juce::Colour c) { return c.getAlpha() > 0; }).isEmpty());
}

// ---------------------------------------------------------------------------------------------------------
// BottleSlider

namespace
{
// A 100 x 200 bottle picture pair (full red, empty blue) with levels 20 (max) and 180 (min), shown at
// half size: level(p) = (180 - 160 p) / 2.
struct Bottle
{
    // Pictures 100 × 200 with the maximum level at y 20 and the minimum at y 180, in picture
    // pixels.
    BottleSlider slider { solidImage (100, 200, juce::Colour (0xFFFF0000)), solidImage (100, 200, juce::Colour (0xFF0000FF)),
                          20.0f, 180.0f, juce::Colour (0xFF96D4C8) };
    Bottle()
    {
        // Half the picture size, which gives the halved levels in the formula above.
        slider.setBounds (0, 0, 50, 100);
        slider.setRange (0.0, 1.0);
    }
};
} // namespace

TEST_F (ControlsTest, BottleLevelScalesThePictureLevelsToTheComponent)
{
    Bottle b;
    // Worked: p 0 gives 180 / 2 = 90, p 1 gives 20 / 2 = 10, and p 0.5 gives (180 - 80) / 2 = 50.
    EXPECT_FLOAT_EQ (b.slider.liquidLevel (0.0f), 90.0f);
    EXPECT_FLOAT_EQ (b.slider.liquidLevel (1.0f), 10.0f);
    EXPECT_FLOAT_EQ (b.slider.liquidLevel (0.5f), 50.0f);

    // A blank picture from a missing resource is 4 high: the levels are measured against that.
    BottleSlider blank (loadPanelImage ("missing_png"), {}, 1.0f, 3.0f, accent);
    blank.setBounds (0, 0, 40, 40);
    // The level of 1 picture pixel is scaled by 40 / 4 = 10 px per picture pixel: 1 × 10 = 10.
    EXPECT_FLOAT_EQ (blank.liquidLevel (1.0f), 10.0f);
    // No picture at all: the surface stays at the bottom, so no liquid shows.
    BottleSlider none ({}, {}, 20.0f, 180.0f, accent);
    none.setBounds (0, 0, 40, 40);
    // The component is 40 px high, so 40 is its bottom edge.
    EXPECT_FLOAT_EQ (none.liquidLevel (1.0f), 40.0f);
}

TEST_F (ControlsTest, BottleValueChangesSloshAndSpawnBubbles)
{
    Bottle b;
    auto& s = b.slider;
    // The first change counts from -1: a rise of 1.5 caps the wave at 4 and spawns two bubbles.
    s.setValue (0.5);
    // The wave grows by 30 times the change in proportion: 0.002 adds 0.06 below. It is capped at
    // 4, so 1.5 × 30 = 45 gives 4.
    EXPECT_FLOAT_EQ (s.slosh, 4.0f);
    ASSERT_EQ (s.bubbles.size(), 2u);
    EXPECT_TRUE (s.isTimerRunning());
    for (const auto& bubble : s.bubbles)
    {
        EXPECT_GE (bubble.x, 0.35f); EXPECT_LE (bubble.x, 0.65f);
        EXPECT_GE (bubble.y, 85.0f); EXPECT_LE (bubble.y, 95.0f);
        EXPECT_GE (bubble.radius, 1.2f); EXPECT_LE (bubble.radius, 2.25f);
        EXPECT_GE (bubble.speed, 0.6f); EXPECT_LE (bubble.speed, 1.6f);
    }

    // Small rises and any fall only add to the wave.
    struct Case { double to; float sloshAdded; };
    // Changes from 0.5: +0.002 adds 0.06, the fall of 0.202 adds 6.06, and the fall of 0.2 adds
    // 6.0. The last two are then capped at 4.
    for (const auto c : { Case { 0.502, 0.06f }, Case { 0.3, 6.06f }, Case { 0.1, 6.0f } })
    {
        // The wave is reset each time, so only what this one change adds is measured.
        s.slosh = 0.0f;
        s.setValue (c.to);
        EXPECT_NEAR (s.slosh, juce::jmin (c.sloshAdded, 4.0f), 1.0e-4f) << c.to;
        EXPECT_EQ (s.bubbles.size(), 2u) << c.to;
    }

    // With 13 bubbles a rise adds two (15); with 14 it adds none.
    s.bubbles.resize (13, s.bubbles.front());
    // The rise from 0.1 to 0.2 is large enough to spawn bubbles, while the +0.002 rise above
    // spawns none.
    s.setValue (0.2);
    EXPECT_EQ (s.bubbles.size(), 15u);
    // Shrinks to 14, which leaves no room under the 15-bubble limit, so the rise to 0.9 spawns
    // nothing.
    s.bubbles.resize (14);
    s.setValue (0.9);
    EXPECT_EQ (s.bubbles.size(), 14u);
}

TEST_F (ControlsTest, BottleTimerSettlesAndStopsItself)
{
    Bottle b;
    auto& s = b.slider;
    // The value was reached from the initial -1, so the wave starts at the cap of 4.
    s.setValue (0.5);   // slosh 4
    s.bubbles.clear();

    // From the cap the wave needs 68 ticks to fall below 0.03.
    for (int tick = 1; tick <= 67; ++tick)
        s.timerCallback();
    // After 67 ticks the wave is still above the 0.03 threshold, so the timer keeps running.
    EXPECT_TRUE (s.isTimerRunning());
    EXPECT_GT (s.slosh, 0.03f);
    s.timerCallback();
    // On the 68th tick the wave drops below 0.03. It is zeroed and the timer stops itself, since
    // no bubbles remain.
    EXPECT_FALSE (s.isTimerRunning());
    EXPECT_EQ (s.slosh, 0.0f);
    // The phase advances 0.35 rad each tick, including the final one.
    EXPECT_NEAR (s.wavePhase, 68 * 0.35f, 1.0e-3f);

    // Bubbles rise by max(2.4 scale, 0.6) x speed a tick, drift sideways, and keep the timer alive until
    // they pass the surface (y 50 at p = 0.5).
    s.startTimer (BottleSlider::timerPeriodMs);
    // Field order is x fraction, y, radius, speed. One bubble sits 2 px under the surface at y 50,
    // the other deep with half the speed.
    s.bubbles = { { 0.5f, 52.0f, 2.0f, 1.0f }, { 0.5f, 90.0f, 2.0f, 0.5f } };
    s.timerCallback();
    ASSERT_EQ (s.bubbles.size(), 2u);
    // Scale is 0.5, so the step is max(1.2, 0.6) × 1 = 1.2: 52 - 1.2 = 50.8.
    EXPECT_FLOAT_EQ (s.bubbles[0].y, 50.8f);
    EXPECT_FLOAT_EQ (s.bubbles[0].x, 0.5f + 0.004f * std::sin (0.2f * 50.8f));
    // Half the speed rises 0.6: 90 - 0.6 = 89.4.
    EXPECT_FLOAT_EQ (s.bubbles[1].y, 89.4f);
    // The first bubble reaches 49.6, above the surface at 50, and is removed.
    s.timerCallback();   // the first is now above the surface
    ASSERT_EQ (s.bubbles.size(), 1u);
    // 89.4 - 0.6 = 88.8.
    EXPECT_FLOAT_EQ (s.bubbles[0].y, 88.8f);
    // Ticks until the last bubble has passed the surface and the timer stops itself.
    while (s.isTimerRunning())
        s.timerCallback();
    EXPECT_TRUE (s.bubbles.empty());
}

TEST_F (ControlsTest, BottleTimerRunsByItselfAndStops)
{
    Bottle b;
    // Any change starts the animation timer; only the message loop drives it here.
    b.slider.setValue (1.0);
    EXPECT_TRUE (b.slider.isTimerRunning());
    // 68 ticks of 16 ms are about 1.1 s; the bubbles are gone well before.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (900);
    EXPECT_TRUE (b.slider.isTimerRunning());
    // Wraparound of the millisecond counter is ignored: six seconds is negligible against its
    // range.
    const auto deadline = juce::Time::getMillisecondCounter() + 6000;   // generous for a loaded machine
    // The loop is dispatched in short slices until the timer stops or the deadline passes.
    while (b.slider.isTimerRunning() && juce::Time::getMillisecondCounter() < deadline)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_FALSE (b.slider.isTimerRunning());
    EXPECT_EQ (b.slider.slosh, 0.0f);
    EXPECT_TRUE (b.slider.bubbles.empty());
}

TEST_F (ControlsTest, BottleShowsLiquidBelowItsSurfaceAndBubblesInIt)
{
    Bottle b;
    auto& s = b.slider;
    const auto red = juce::Colour (0xFFFF0000), blue = juce::Colour (0xFF0000FF);
    // Scans one column down for the first reddish pixel, meaning the full picture drawn as liquid.
    // It returns the image height when no liquid shows.
    const auto surfaceAt = [] (const juce::Image& image, int x) {
        for (int y = 0; y < image.getHeight(); ++y)
            if (image.getPixelAt (x, y).getRed() > 128)
                return y;
        return image.getHeight();
    };

    struct Case { double value; int surface; };
    // At 0 and 0.002 no red appears in any probed column, so the scan returns 100. At 0.5 and 1
    // the surface matches liquidLevel (50 and 10).
    for (const auto c : { Case { 0.0, 100 }, Case { 0.002, 100 }, Case { 0.5, 50 }, Case { 1.0, 10 } })
    {
        s.setValue (c.value);
        // The wave and bubbles from setValue are cleared, so the surface is flat and unobstructed.
        s.slosh = 0.0f;
        s.bubbles.clear();
        const auto image = render (s);
        SCOPED_TRACE (c.value);
        for (const int x : { 1, 25, 48 })
            EXPECT_NEAR (surfaceAt (image, x), c.surface, 1);
        // Near the top the empty picture always shows.
        EXPECT_EQ (image.getPixelAt (25, 2), blue);
        if (c.surface < 100)
        {
            // Wherever liquid shows, the bottom row is full red.
            EXPECT_EQ (image.getPixelAt (25, 99), red);
        }
    }

    // A wave moves the surface by at most 2 x slosh x scale.
    s.setValue (0.5);
    // At phase π/2 the sine is 1, so the surface at the left edge moves by 2 × 4 × 0.5 = 4 px.
    s.slosh = 4.0f;
    s.wavePhase = pi / 2.0f;
    s.bubbles.clear();
    // Column 0 shows where the wave is at its peak offset.
    EXPECT_NEAR (surfaceAt (render (s), 0), 50 + 4, 1);

    // Bubbles are drawn below the surface only.
    s.slosh = 0.0f;
    // One bubble under the surface at y 80 and one above it at y 30, both with radius 4.
    s.bubbles = { { 0.5f, 80.0f, 4.0f, 1.0f }, { 0.5f, 30.0f, 4.0f, 1.0f } };
    const auto image = render (s);
    // 76 is 80 - 4, the top of the first bubble's ring, where white over red raises the green
    // channel.
    EXPECT_GT (image.getPixelAt (25, 76).getGreen(), 40);   // white ring over red
    EXPECT_EQ (image.getPixelAt (25, 26), blue);
}

TEST_F (ControlsTest, BottleHoverOutlineStaysWhileDragging)
{
    juce::Component host;
    Bottle b;
    auto& s = b.slider;
    // Scale 1 makes the outline stroke thick enough to reach the probe at (1, 5).
    s.scale = 1.0f;
    DesktopMouse mouse (host, { 0, 0, 300, 300 }, 300, 300);
    host.addAndMakeVisible (s);
    s.setBounds (0, 0, 50, 100);
    s.setValue (0.0);
    // At value 0 the probe point shows the empty picture's blue, so any other colour there means
    // the outline is drawn.
    const auto outlined = [&] { return render (s).getPixelAt (1, 5) != juce::Colour (0xFF0000FF); };

    EXPECT_FALSE (outlined());
    mouse.move (25.0f, 50.0f);
    EXPECT_TRUE (outlined());
    mouse.press (25.0f, 50.0f);
    // Dragging up and away raises the value. The slider keeps the drag and so keeps the hover
    // outline.
    mouse.drag (200.0f, -40.0f);   // left the bottle upwards, still dragging
    EXPECT_TRUE (outlined());
    // Only a lower bound is checked: dragging 140 px up with sensitivity 220 moves the value well
    // above 0.3.
    EXPECT_GT (s.getValue(), 0.3);
    mouse.release (200.0f, -40.0f);
    EXPECT_FALSE (outlined());
}

// ---------------------------------------------------------------------------------------------------------
// OverlayToggle and PanicButton

TEST_F (ControlsTest, ToggleDrawsItsModeOnlyWhenOnAndTheOverlayInEveryMode)
{
    // Expected colours at the probe: the pill accent, white at alpha 26 for hover, white at 46 for
    // down, a bright glow, the green picture, or nothing.
    enum Probe { pillColour, white26, white46, glow, green, clear };
    struct Case { int mode; bool on; juce::Button::ButtonState state; bool withPicture; juce::Point<float> at; Probe expected; };
    // These states are forced with setState, without mouse events, so each case can paint one
    // state directly.
    const juce::Button::ButtonState normal = juce::Button::buttonNormal, over = juce::Button::buttonOver,
                                    down = juce::Button::buttonDown;
    // Buttons: 146 x 53 (bypass), 49 x 83 (picture), 100 x 40 (glow only, wider than high).
    const Case cases[] {
        { 0, true,  normal, false, { 8.0f, 26.0f },  pillColour },
        { 0, false, normal, false, { 8.0f, 26.0f },  clear },
        { 0, false, over,   false, { 8.0f, 26.0f },  white26 },
        { 0, false, down,   false, { 8.0f, 26.0f },  white46 },   // down wins over highlighted
        { 0, true,  normal, false, { 1.0f, 26.0f },  clear },     // the pill keeps 2 px off the edge
        { 1, true,  normal, true,  { 3.0f, 3.0f },   green },     // outside the glow: the picture itself
        { 1, true,  normal, true,  { 24.5f, 41.5f }, glow },
        { 1, true,  normal, false, { 24.5f, 41.5f }, glow },      // a null picture still glows
        { 1, false, normal, true,  { 24.5f, 41.5f }, clear },
        { 1, false, over,   true,  { 10.0f, 10.0f }, white26 },
        { 2, true,  normal, false, { 50.0f, 20.0f }, glow },
        { 2, false, over,   false, { 50.0f, 14.0f }, white26 },   // ellipse insets 0.12 W = 12 on every side
        { 2, false, down,   false, { 50.0f, 14.0f }, white46 },
        { 2, false, down,   false, { 50.0f, 10.0f }, clear },
        { 2, false, down,   false, { 10.0f, 20.0f }, clear },
    };
    // Indexed by mode, so each case gets the size its mode is used at.
    const juce::Rectangle<int> sizes[] { { 0, 0, 146, 53 }, { 0, 0, 49, 83 }, { 0, 0, 100, 40 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (::testing::Message() << "mode " << c.mode << " on " << c.on << " state " << (int) c.state
                                           << " at " << c.at.toString());
        OverlayToggle toggle (c.mode, accent, c.withPicture ? solidImage (49, 83, juce::Colour (0xFF00FF00)) : juce::Image());
        // Sizes are chosen by mode, so mode must stay between 0 and 2.
        toggle.setBounds (sizes[c.mode]);
        toggle.setToggleState (c.on, juce::dontSendNotification);
        // setState after setToggleState, so the forced state is what the snapshot paints.
        toggle.setState (c.state);
        const auto p = pixel (render (toggle), c.at.x, c.at.y);
        // Exact colours are checked for the flat white washes. The accent and the glow are
        // blended, so they get tolerances or bounds.
        switch (c.expected)
        {
            case pillColour: EXPECT_TRUE (near (p, accent.withAlpha ((juce::uint8) 0xEB), 2)); break;
            case white26:    EXPECT_EQ (p, juce::Colours::white.withAlpha ((juce::uint8) 26)); break;
            case white46:    EXPECT_EQ (p, juce::Colours::white.withAlpha ((juce::uint8) 46)); break;
            // Glow means nearly opaque and strongly red, without fixing its exact blend with the
            // accent.
            case glow:       EXPECT_GE (p.getAlpha(), 0xD0); EXPECT_GT (p.getRed(), 0xC0); break;
            case green:      EXPECT_TRUE (near (p, juce::Colour (0xFF00FF00), 4)); break;
            case clear:      EXPECT_EQ (p.getAlpha(), 0); break;
        }
    }

    // The pill's word is white in its middle.
    OverlayToggle bypass (0, accent, {});
    bypass.setBounds (0, 0, 146, 53);
    bypass.setToggleState (true, juce::dontSendNotification);
    // Near-pure white pixels are only in the text, so their box is the word.
    const auto word = boxOf (render (bypass), [] (juce::Colour c) { return c.getRed() > 245 && c.getGreen() > 245 && c.getBlue() > 245; });
    EXPECT_FALSE (word.isEmpty());
    EXPECT_NEAR (word.getCentreX(), 73, 3);
    EXPECT_NEAR (word.getCentreY(), 26, 3);
    // The font height is 0.55 × 53 ≈ 29 px, and capitals take about 0.72 of that, roughly 21 px.
    // The tolerance of 6 covers font differences.
    EXPECT_NEAR (word.getHeight(), 0.55 * 53 * 0.72, 6);   // capital height of a 29 px font
}

// A round button's glow is wider than the button: it has to fade out before the edge the component cuts it at.
TEST_F (ControlsTest, RoundButtonGlowFadesOutInsideTheButtonAtEverySize)
{
    // The lit round toggle at the design size, at 1344 and 672 wide; the Panic button likewise; one wider than high.
    const juce::Rectangle<int> toggleSizes[] { { 0, 0, 57, 58 }, { 0, 0, 29, 29 }, { 0, 0, 14, 15 }, { 0, 0, 100, 40 } };
    // Panic sizes are square; the last is 16 px.
    const juce::Rectangle<int> panicSizes[] { { 0, 0, 65, 65 }, { 0, 0, 33, 33 }, { 0, 0, 16, 16 } };

    // Same checks for every glowing button: opaque centre, edge nearly clear, and a smooth
    // fall-off along the middle row.
    const auto check = [] (const juce::Image& image)
    {
        const int w = image.getWidth(), h = image.getHeight();
        // The centre must be at least 0xC0 alpha, so the glow is really lit.
        EXPECT_GE (image.getPixelAt (w / 2, h / 2).getAlpha(), 0xC0);

        // The highest alpha found on any of the four border rows and columns.
        int edge = 0;
        for (int x = 0; x < w; ++x)
            edge = juce::jmax (edge, (int) image.getPixelAt (x, 0).getAlpha(), (int) image.getPixelAt (x, h - 1).getAlpha());
        for (int y = 0; y < h; ++y)
            edge = juce::jmax (edge, (int) image.getPixelAt (0, y).getAlpha(), (int) image.getPixelAt (w - 1, y).getAlpha());
        // At most 3 of 255 at the border means the glow is already faded where the component would
        // clip it.
        EXPECT_LE (edge, 3);

        // Out from the centre the glow only falls, and never by a jump.
        for (int x = w / 2 + 1; x < w; ++x)
        {
            // Neighbouring pixels on the middle row, moving right from the centre.
            const int inner = image.getPixelAt (x - 1, h / 2).getAlpha(), outer = image.getPixelAt (x, h / 2).getAlpha();
            EXPECT_LE (outer, inner + 1) << "x " << x;
            EXPECT_LE (inner - outer, 0x50) << "x " << x;
        }
    };

    for (const auto& size : toggleSizes)
    {
        SCOPED_TRACE (::testing::Message() << "toggle " << size.toString());
        // Mode 2 with no picture is the round glow-only toggle.
        OverlayToggle toggle (2, accent, {});
        toggle.setBounds (size);
        toggle.setToggleState (true, juce::dontSendNotification);
        check (render (toggle));
    }
    for (const auto& size : panicSizes)
    {
        SCOPED_TRACE (::testing::Message() << "panic " << size.toString());
        PanicButton panic;
        panic.setBounds (size);
        // A positive flash count paints the red glow, as does a press.
        panic.flashCount = 8;
        check (render (panic));
    }
}

TEST_F (ControlsTest, ToggleFlipsAndPanicFiresOnAClick)
{
    OverlayToggle toggle (2, accent, {});
    PanicButton panic;
    toggle.setBounds (0, 0, 57, 58);
    panic.setBounds (0, 0, 65, 65);
    toggle.setVisible (true);
    panic.setVisible (true);
    int panics = 0;
    // Mirrors the panel's handler: count the click and start an 8-frame flash.
    panic.onClick = [&] { ++panics; panic.flashCount = 8; };   // what the panel does

    // A button judges "still over it" by the pointer, so the events are handed to it directly.
    const auto event = [] (juce::Component& c, juce::ModifierKeys mods) {
        // Position (20, 20) in the button's own coordinates, with the button as both event and
        // original component. Both timestamps are now, and the click count is 1.
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { 20.0f, 20.0f }, mods,
                                 juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                 0.0f, 0.0f, 0.0f, &c, &c, juce::Time::getCurrentTime(), { 20.0f, 20.0f },
                                 juce::Time::getCurrentTime(), 1, false);
    };
    const auto click = [&] (juce::Button& b) {
        // Called through the Component reference, so the handlers are reached through the public
        // base class.
        juce::Component& c = b;   // the handlers are public on the component
        c.mouseDown (event (b, juce::ModifierKeys::leftButtonModifier));
        // The button must report down between press and release; this is read before mouseUp
        // clears it.
        const bool wasDown = b.isDown();
        c.mouseUp (event (b, {}));
        return wasDown;
    };

    // A toggle flips on each completed click.
    EXPECT_TRUE (click (toggle));
    EXPECT_TRUE (toggle.getToggleState());
    click (toggle);
    EXPECT_FALSE (toggle.getToggleState());

    // The click ran the handler once, and the handler's flash count stays.
    EXPECT_TRUE (click (panic));   // pressed: painted with the red glow (below)
    EXPECT_EQ (panics, 1);
    EXPECT_EQ (panic.flashCount, 8);
}

TEST_F (ControlsTest, PanicGlowsWhilePressedOrFlashingAndShowsTheDiscOnlyOnHover)
{
    // red means the red glow fills the centre. disc means the faint hover disc shows there
    // instead.
    struct Case { juce::Button::ButtonState state; int flash; bool red; bool disc; };
    // A press or any positive flash count gives the red glow. The hover disc shows only when
    // neither applies.
    const Case cases[] {
        { juce::Button::buttonNormal, 0, false, false },
        { juce::Button::buttonDown,   0, true,  false },
        { juce::Button::buttonNormal, 8, true,  false },
        { juce::Button::buttonNormal, 1, true,  false },
        { juce::Button::buttonOver,   0, false, true },
        { juce::Button::buttonOver,   3, true,  false },   // no disc while the flash runs
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (::testing::Message() << "state " << (int) c.state << " flash " << c.flash);
        PanicButton panic;
        panic.setBounds (0, 0, 65, 65);
        // Set before setState, so the snapshot paints the flash state combined with the forced
        // button state.
        panic.flashCount = c.flash;
        panic.setState (c.state);
        const auto image = render (panic);
        const auto centre = image.getPixelAt (32, 32);
        // Bright red with little green at near-full alpha is the glow, not the accent or the disc.
        EXPECT_EQ (c.red, centre.getAlpha() >= 0xD0 && centre.getRed() > 0xF0 && centre.getGreen() < 0x60) << centre.toDisplayString (true);
        EXPECT_EQ (c.disc, centre == juce::Colours::white.withAlpha ((juce::uint8) 0x1F));
        if (c.disc)   // inset 0.15 W = 9.75 on every side
        {
            // At 65 px the inset of 0.15 × 65 = 9.75 puts the disc's top near y 10, so y 12 is
            // inside and y 8 is outside.
            EXPECT_EQ (image.getPixelAt (32, 12).getAlpha(), 0x1F);
            EXPECT_EQ (image.getPixelAt (32, 8).getAlpha(), 0);
        }
        if (! c.red && ! c.disc)
        {
            // Idle with no flash, the button paints no visible pixel.
            EXPECT_TRUE (boxOf (image, [] (juce::Colour p) { return p.getAlpha() > 0; }).isEmpty());
        }
    }
}

// ---------------------------------------------------------------------------------------------------------
// AboutOverlay and TitleHotspot

TEST_F (ControlsTest, AboutCardTextsCarryTheirMiddleDots)
{
    // versionLine and productLine are static, so no component is needed to check the texts.
    const auto version = AboutOverlay::versionLine();
    EXPECT_STREQ (version.toRawUTF8(), "Hollvane_Oskara  \xC2\xB7  Version 1.0.0");
    EXPECT_EQ (version.length(), 33);
    // The dot is one code point at index 17 of the String. It takes two bytes in the UTF-8 checked
    // above.
    EXPECT_EQ (version[17], (juce::juce_wchar) 0x00B7);
    // Two spaces on each side of the dot, at indices 15 to 19.
    EXPECT_TRUE (version.substring (15, 20) == juce::String::fromUTF8 ("  \xC2\xB7  "));

    const auto products = AboutOverlay::productLine();
    EXPECT_STREQ (products.toRawUTF8(), "Wistrel FX \xC2\xB7 Zelvik FX \xC2\xB7 Gorvel FX \xC2\xB7 Chain");
    // Splitting at the dot gives four tokens, one per product.
    EXPECT_EQ (juce::StringArray::fromTokens (products, juce::String::fromUTF8 ("\xC2\xB7"), {}).size(), 4);

    AboutOverlay overlay ("GORVEL FX", accent);
    EXPECT_FALSE (overlay.isVisible());
    EXPECT_EQ (overlay.title, "GORVEL FX");
    EXPECT_EQ (overlay.accent, accent);
    // The logo's own pixel size. It is wider than the logo area's aspect, so it fills the area's
    // width.
    EXPECT_EQ (overlay.logo.getWidth(), 2874);
    EXPECT_EQ (overlay.logo.getHeight(), 908);
}

TEST_F (ControlsTest, AboutCardIsLaidOutByFractionsAtEverySize)
{
    // backdrop is the translucent dark fill seen outside the card. cardColour is the opaque card
    // itself.
    const juce::Colour backdrop (0xE0111113), cardColour (0xFF17171A);
    for (const auto size : { juce::Point<int> (2688, 1414), juce::Point<int> (1344, 707), juce::Point<int> (672, 354) })
    {
        SCOPED_TRACE (size.toString());
        const float w = (float) size.x, h = (float) size.y;
        // The card fills the middle 60% of the width and 64% of the height, starting at 20% and
        // 18%. For 1344 × 707 that gives x 268.8, y 127.26, 806.4 × 452.48.
        const float x = 0.2f * w, y = 0.18f * h, cw = 0.6f * w, ch = 0.64f * h;
        for (const bool withLogo : { true, false })
        {
            AboutOverlay overlay ("WISTREL FX  (Chain)", accent);
            if (! withLogo)
                overlay.logo = juce::Image();
            overlay.setBounds (0, 0, size.x, size.y);
            const auto image = render (overlay);

            // A point halfway between the left edge and the card, where only the backdrop is
            // drawn.
            EXPECT_EQ (pixel (image, 0.1f * w, 0.5f * h), backdrop);
            EXPECT_EQ (pixel (image, x + 0.03f * cw, y + 0.5f * ch), cardColour);
            // Just above the card's top edge, at its centre, a bright orange line is expected,
            // within a loose tolerance of 40.
            EXPECT_TRUE (near (pixel (image, x + 0.5f * cw, y - 0.4f), juce::Colour (0xFFF77F23), 40));

            // The logo fills the width of its area (it is wider than the area's aspect).
            const juce::Rectangle<float> logoArea (x + 0.18f * cw, y + 0.06f * ch, 0.64f * cw, 0.30f * ch);
            // The logo area is clipped out and only pixels that differ from the card colour are
            // kept.
            const auto logoBox = boxOf (image.getClippedImage (logoArea.toNearestInt()),
                                        [&] (juce::Colour c) { return ! near (c, cardColour, 12); });
            if (withLogo)
            {
                // Centred within 6% of the area width and wider than half the area.
                EXPECT_NEAR (logoBox.getCentreX(), logoArea.getWidth() / 2.0f, 0.06f * logoArea.getWidth());
                EXPECT_GT (logoBox.getWidth(), 0.5f * logoArea.getWidth());
            }
            else
            {
                EXPECT_TRUE (logoBox.isEmpty());
            }

            // Title in white, version line in grey, product line in the brightened accent, all inside the card.
            const float v = y + ch - (y + 0.45f * ch);
            // Boxes the matching pixels in a full-width band of rows.
            const auto rows = [&] (float top, float height, auto wanted) {
                return boxOf (image.getClippedImage (juce::Rectangle<float> (0.0f, top, w, height).toNearestInt()), wanted);
            };
            // Red and blue above 240 picks white text rather than the orange accent.
            const auto title = rows (y + 0.45f * ch, 0.3f * v, [] (juce::Colour c) { return c.getRed() > 240 && c.getBlue() > 240; });
            EXPECT_FALSE (title.isEmpty());
            EXPECT_NEAR (title.getCentreX(), w / 2.0f, 0.03f * w);
            const auto productColour = accent.brighter (0.4f);
            // Skips the title band and a gap of 0.35 × 0.7 v to reach the product line, then scans
            // 0.455 v of rows.
            const auto products = rows (y + 0.45f * ch + 0.3f * v + 0.35f * 0.7f * v, 0.455f * v,
                                        [&] (juce::Colour c) { return near (c, productColour, 20); });
            EXPECT_FALSE (products.isEmpty());
            EXPECT_GT ((float) products.getX(), x);
            EXPECT_LT ((float) products.getRight(), x + cw);
        }
    }
}

TEST_F (ControlsTest, LongTitleStaysInsideTheCard)
{
    AboutOverlay overlay (juce::String::repeatedString ("VERY LONG TITLE ", 20), accent);
    overlay.setBounds (0, 0, 1344, 707);
    const auto image = render (overlay);
    // Same fractions at 1344 × 707: v = 0.55 × 0.64 × 707, and t is the text block's top, the card
    // top plus 0.45 of the card height.
    const float x = 0.2f * 1344.0f, cw = 0.6f * 1344.0f, v = 0.55f * 0.64f * 707.0f, t = 0.18f * 707.0f + 0.45f * 0.64f * 707.0f;
    // High red and green picks the white title and excludes the accent text.
    const auto title = boxOf (image.getClippedImage (juce::Rectangle<float> (0.0f, t, 1344.0f, 0.3f * v).toNearestInt()),
                              [] (juce::Colour c) { return c.getRed() > 240 && c.getGreen() > 240; });
    ASSERT_FALSE (title.isEmpty());
    EXPECT_GE ((float) title.getX(), x);
    EXPECT_LE ((float) title.getRight(), x + cw);
}

TEST_F (ControlsTest, HotspotOpensTheOverlayAndAnyClickOnTheOverlayClosesIt)
{
    // panel is the host's child, so both children get desktop mouse events.
    juce::Component panel;
    TitleHotspot hotspot;
    AboutOverlay overlay ("ZELVIK FX", accent);
    DesktopMouse mouse (panel, { 0, 0, 672, 354 }, 672, 354);
    panel.addAndMakeVisible (hotspot);
    // Added hidden; only the hotspot's callback shows it.
    panel.addChildComponent (overlay);
    hotspot.setBounds (230, 7, 214, 47);
    overlay.setBounds (panel.getLocalBounds());

    // With no callback a click does nothing.
    mouse.click (300.0f, 30.0f);
    // Without a callback the click has no effect.
    EXPECT_FALSE (overlay.isVisible());

    int clicks = 0;
    // Mirrors the panel's handler, which brings the overlay in front of the hotspot so it receives
    // later clicks.
    hotspot.onClick = [&] { ++clicks; overlay.setVisible (true); overlay.toFront (false); };   // what the panel does
    mouse.move (300.0f, 30.0f);
    mouse.press (300.0f, 30.0f);
    mouse.release (600.0f, 300.0f);   // released outside: still a click
    EXPECT_EQ (clicks, 1);
    EXPECT_TRUE (overlay.isVisible());

    // The overlay now takes every click: one on the card hides it, without reaching the hotspot below.
    mouse.click (336.0f, 177.0f);
    // The click on the card hides the overlay, and the hotspot under it never sees the click.
    EXPECT_FALSE (overlay.isVisible());
    EXPECT_EQ (clicks, 1);

    // Reopens the overlay directly, which also counts as a click (clicks becomes 2).
    hotspot.onClick();
    mouse.move (10.0f, 10.0f);
    mouse.press (10.0f, 10.0f);
    // The press was on the overlay, so the release goes to the overlay too, even over the
    // hotspot's place.
    mouse.release (400.0f, 30.0f);   // released over the hotspot's place: hides, and is no hotspot click
    EXPECT_FALSE (overlay.isVisible());
    EXPECT_EQ (clicks, 2);
}

// ---------------------------------------------------------------------------------------------------------
// Every control over its panel's background, as the panel places them. HV_SNAPSHOT_DIR=<folder> also writes
// the pictures as PNG files to look at.

namespace
{
// Renders a whole panel: the background image scaled to the board, with one control of every kind
// at the layout's places and sizes.
struct ControlBoard : juce::Component
{
    // A reference, so the layout must outlive the board. The tests pass global layouts.
    const PanelLayout& layout;
    juce::Image background;
    std::vector<std::unique_ptr<juce::Component>> controls;

    // The background is loaded from the layout's image name and stretched over the board in paint.
    ControlBoard (const PanelLayout& l, int width) : layout (l), background (loadPanelImage (l.backgroundImage))
    {
        // The scale from design pixels to the requested width. At 1344 and 672 it is half of that
        // for 672.
        const float s = (float) width / (float) layout.designWidth;
        setSize (width, juce::roundToInt ((float) layout.designHeight * s));
        const auto scaled = [s] (juce::Rectangle<int> r) {
            return juce::Rectangle<float> ((float) r.getX() * s, (float) r.getY() * s, (float) r.getWidth() * s,
                                           (float) r.getHeight() * s).toNearestInt();
        };
        const auto accentColour = layout.colours.accent;

        for (int i = 0; i < layout.knobCount; ++i)
        {
            const auto& row = layout.knobs[i];
            auto knob = std::make_unique<LivingKnob> (loadPanelImage (row.image), row.size, row.motion, accentColour);
            // Knob bounds are a square three times the knob size, centred on its design position.
            const float r = row.size * 1.5f * s;
            knob->setBounds (juce::roundToInt (row.x * s - r), juce::roundToInt (row.y * s - r),
                             juce::roundToInt (2 * r), juce::roundToInt (2 * r));
            knob->scale = s;
            knob->setRange (0.0, 1.0);
            // Values cycle 0, 0.25, 0.5, 0.75, 1 over the knobs, so different poses are drawn.
            knob->setValue ((i % 5) / 4.0, juce::dontSendNotification);
            // Every fourth knob, starting at index 1, draws its hover arc.
            knob->hover = i % 4 == 1;
            controls.push_back (std::move (knob));
        }
        for (int i = 0; i < layout.bottleCount; ++i)
        {
            const auto& row = layout.bottles[i];
            // Levels are given relative to the bottle's top, in design pixels.
            auto bottle = std::make_unique<BottleSlider> (loadPanelImage (row.fullImage), loadPanelImage (row.emptyImage),
                                                          row.levelTopY - (float) row.y, row.levelBottomY - (float) row.y,
                                                          row.colour);
            bottle->setBounds (scaled ({ row.x, row.y, row.w, row.h }));
            bottle->scale = s;
            bottle->setRange (0.0, 1.0);
            // Values rise 0.07 per bottle from 0.15, so each bottle shows a different level.
            bottle->setValue (0.15 + 0.07 * i);
            // Stops the slosh animation the value change started, so snapshots are not disturbed
            // by timer repaints.
            bottle->stopTimer();
            controls.push_back (std::move (bottle));
        }
        for (int i = 0; i < layout.toggleCount; ++i)
        {
            const auto& row = layout.toggles[i];
            // Layout type 1 becomes mode 1 and every other type becomes mode 2. A null image name
            // gives a null picture.
            auto toggle = std::make_unique<OverlayToggle> (row.type == 1 ? 1 : 2, accentColour,
                                                           row.onImage != nullptr ? loadPanelImage (row.onImage) : juce::Image());
            toggle->setBounds (scaled ({ row.x, row.y, row.w, row.h }));
            toggle->setToggleState (true, juce::dontSendNotification);
            controls.push_back (std::move (toggle));
        }
        auto bypass = std::make_unique<OverlayToggle> (0, accentColour, juce::Image());
        bypass->setBounds (scaled (layout.bypassRect));
        bypass->setToggleState (true, juce::dontSendNotification);
        controls.push_back (std::move (bypass));
        auto panic = std::make_unique<PanicButton>();
        panic->setBounds (scaled (layout.panicRect));
        // A flash count of 8 makes the panic button draw its red glow.
        panic->flashCount = 8;
        controls.push_back (std::move (panic));
        for (const bool vertical : { false, true })
        {
            auto fader = std::make_unique<ImageFader> (loadPanelImage (vertical ? layout.ceilingThumbImage : layout.outputThumbImage),
                                                       vertical);
            fader->setBounds (scaled (vertical ? layout.ceilingFaderRect : layout.outputFaderRect));
            fader->scale = s;
            fader->setRange (0.0, 1.0);
            fader->setValue (0.7, juce::dontSendNotification);
            controls.push_back (std::move (fader));
        }
        // Visibility is switched off per control later to render the background alone.
        for (auto& c : controls)
            addAndMakeVisible (*c);
    }

    // Paints only the background; the controls paint themselves as children.
    void paint (juce::Graphics& g) override
    {
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        g.drawImage (background, getLocalBounds().toFloat());
    }
};

// Writes only when the environment variable names a folder; otherwise nothing is written.
void writeSnapshot (const juce::Image& image, const juce::String& name)
{
    const auto folder = juce::SystemStats::getEnvironmentVariable ("HV_SNAPSHOT_DIR", {});
    if (folder.isEmpty())
        return;
    juce::File file (juce::File (folder).getChildFile (name + ".png"));
    // JUCE's FileOutputStream writes from the end of an existing file, so the old file is deleted
    // first and the PNG starts from an empty file.
    file.deleteFile();
    juce::FileOutputStream out (file);
    juce::PNGImageFormat().writeImageToStream (image, out);
}
} // namespace

TEST_F (ControlsTest, EveryControlDrawsOverItsBackgroundAtTwoScales)
{
    for (const auto* layout : { &wistrelPanelLayout, &zelvikPanelLayout, &gorvelPanelLayout })
        for (const int width : { 1344, 672 })
        {
            SCOPED_TRACE (::testing::Message() << layout->effectId << " at " << width);
            ControlBoard board (*layout, width);
            // With every control showing.
            const auto withControls = render (board);
            // Hiding all controls leaves just the background at the same size.
            for (auto& c : board.controls)
                c->setVisible (false);
            const auto backgroundOnly = render (board);
            // The picture with controls is written, named by the effect id and width.
            writeSnapshot (withControls, juce::String (layout->effectId) + "_" + juce::String (width));

            for (auto& c : board.controls)
            {
                int changed = 0;
                const auto area = c->getBounds();
                for (int y = area.getY(); y < area.getBottom(); ++y)
                    for (int x = area.getX(); x < area.getRight(); ++x)
                        changed += withControls.getPixelAt (x, y) != backgroundOnly.getPixelAt (x, y) ? 1 : 0;
                const auto& control = *c;
                // A control must change more than one pixel in twenty of its bounds, so a control
                // that draws nothing fails.
                EXPECT_GT (changed, area.getWidth() * area.getHeight() / 20)
                    << typeid (control).name() << " at " << area.toString();
            }
        }
}

// Over a whole panel with its controls, the card is in front of every control: outside the card nothing
// shows brighter than the backdrop's dimming lets through (an eighth of full scale over 0x11).
TEST_F (ControlsTest, AboutCardDimsThePanelAndEveryControlAroundIt)
{
    for (const int width : { 1344, 672 })
    {
        SCOPED_TRACE (width);
        // The overlay uses the Gorvel panel's own accent.
        AboutOverlay overlay ("GORVEL FX", gorvelPanelLayout.colours.accent);
        ControlBoard board (gorvelPanelLayout, width);
        // Added last, so it is in front of every control.
        board.addAndMakeVisible (overlay);
        overlay.setBounds (board.getLocalBounds());
        const auto image = render (board);
        writeSnapshot (image, "about_" + juce::String (width));

        // The card rectangle grown by 2 px, so antialiased card edges are not counted as outside.
        const auto card = juce::Rectangle<float> (0.2f * (float) image.getWidth(), 0.18f * (float) image.getHeight(),
                                                  0.6f * (float) image.getWidth(), 0.64f * (float) image.getHeight())
                              .expanded (2.0f);
        int brightest = 0;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (! card.contains ((float) x, (float) y))
                {
                    const auto c = image.getPixelAt (x, y);
                    brightest = std::max ({ brightest, (int) c.getRed(), (int) c.getGreen(), (int) c.getBlue() });
                }
        // 0x11 plus 255 / 8 = 48: no pixel outside the card may be brighter than that.
        EXPECT_LE (brightest, 0x11 + 255 / 8);
        // At least one pixel must be brighter than the backdrop alone, showing the panel through
        // the dimming.
        EXPECT_GT (brightest, 0x11); // the panel still shows through, dimmed
    }
}

TEST (FrameTicker, KeepsItsPeriodOnAverageAtAnyRefreshRateAndRestartsAfterAStall)
{
    juce::Component owner;
    // Refresh intervals as displays and JUCE's fallback timer give them, each with 1 ms of jitter.
    for (const double refreshMs : { 10.0, 1000.0 / 60.0, 1000.0 / 144.0, 1000.0 / 30.0 })
    {
        SCOPED_TRACE (refreshMs);
        // A period of 100 / 3 ms is 30 ticks a second. The callback does nothing, since only dueAt
        // is tested.
        FrameTicker ticker (owner, 100.0 / 3.0, [] {});
        std::mt19937 random (7);
        std::uniform_real_distribution<double> jitter (-0.5, 0.5);

        std::vector<double> ticks;
        // Ten seconds of refreshes from t = 1000 ms. At 30 ticks a second about 300 should fall
        // due, whatever the refresh rate.
        for (double t = 1000.0; t < 11000.0; t += refreshMs)
        {
            const double now = t + jitter (random);
            if (ticker.dueAt (now))
                ticks.push_back (now);
        }

        // 300 ± 2 means the ticker stays on its period on average, even when refreshes come slower
        // or faster.
        EXPECT_NEAR ((double) ticks.size(), 300.0, 2.0);
        for (size_t i = 1; i < ticks.size(); ++i)
        {
            const double interval = ticks[i] - ticks[i - 1];
            // Never closer than one refresh or one period, minus 3 ms of slack for the jitter.
            ASSERT_GE (interval, std::min (refreshMs, 100.0 / 3.0) - 3.0) << "tick " << i;
            // Never longer than one period plus one refresh, plus 1 ms, so no tick is skipped.
            ASSERT_LE (interval, 100.0 / 3.0 + refreshMs + 1.0) << "tick " << i;
        }

        // After half a second without refreshes the next one ticks, and the one after only a period later.
        const double resumed = ticks.back() + 500.0;
        // After the 500 ms gap the next refresh is due at once.
        EXPECT_TRUE (ticker.dueAt (resumed));
        // 10 ms later is not yet due: the schedule restarts from the resumed tick instead of
        // catching up on the gap.
        EXPECT_FALSE (ticker.dueAt (resumed + 10.0));
        EXPECT_TRUE (ticker.dueAt (resumed + 100.0 / 3.0));
    }
}
