/*
 * A linear slider that paints only its scaled thumb picture over a soft shadow, placed by the
 * value's proportion through thumbBounds, which both paint and mouseDown read.
 */
#include "panel/ImageFader.h"

#include <algorithm>

ImageFader::ImageFader (juce::Image thumbPicture, bool isVertical)
    : thumb (std::move (thumbPicture)), vertical (isVertical)
{
    setSliderStyle (vertical ? juce::Slider::LinearVertical : juce::Slider::LinearHorizontal);
    setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    setScrollWheelEnabled (false);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    // A press leaves the value alone; a drag moves the thumb with the pointer (see mouseDown).
    setSliderSnapsToMousePosition (false);
}

void ImageFader::mouseDown (const juce::MouseEvent& e)
{
    // The full range is the thumb's drawn travel, which follows the size and the scale.
    const auto thumbArea = thumbBounds();
    // This is recomputed on each press because size and scale may have changed. A 307-pixel-high
    // fader with a 60-pixel thumb gives 247, the drag in pixels that spans the full range; a thumb
    // as long as the component gives 0, which is raised to 1.
    const float travel = vertical ? (float) getHeight() - thumbArea.getHeight() : (float) getWidth() - thumbArea.getWidth();
    setMouseDragSensitivity (std::max (1, juce::roundToInt (travel)));
    juce::Slider::mouseDown (e);
}

ImageFader::~ImageFader() = default;

juce::Rectangle<float> ImageFader::thumbBounds()
{
    const float w = (float) getWidth(), h = (float) getHeight();
    const auto p = (float) valueToProportionOfLength (getValue());
    const float tw = thumb.isValid() ? (float) thumb.getWidth() * scale : 0.0f;
    const float th = thumb.isValid() ? (float) thumb.getHeight() * scale : 0.0f;

    if (vertical)
        return { w / 2.0f - tw / 2.0f, (h - th) - (h - th) * p, tw, th };

    return { (w - tw) * p, h / 2.0f - th / 2.0f, tw, th };
}

void ImageFader::paint (juce::Graphics& g)
{
    const auto area = thumbBounds();

    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x26));
    g.fillRoundedRectangle (area.translated (3.0f * scale, 4.0f * scale), 4.0f * scale);

    if (thumb.isValid())
    {
        g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        // The shadow left the context's opacity at 0x26, which drawImage would otherwise apply to
        // the thumb.
        g.setOpacity (1.0f);
        g.drawImage (thumb, area);
    }
}
