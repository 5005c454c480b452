#include "panel/FrameTicker.h"

namespace
{
    // A refresh this close before the due time takes the tick: a timer's refreshes jitter by about
    // a millisecond, and at 60 Hz two of them span the 33 ms period almost exactly.
    constexpr double earlyMs = 2.0;
}

FrameTicker::FrameTicker (juce::Component& ownerToWatch, double period, std::function<void()> callback)
    : owner (ownerToWatch), periodMs (period), onTick (std::move (callback))
{
}

FrameTicker::~FrameTicker() = default;

void FrameTicker::start()
{
    if (attachment != nullptr)
        return;

    nextDueMs = 0.0;
    attachment = std::make_unique<juce::VBlankAttachment> (&owner, [this]
    {
        if (dueAt (juce::Time::getMillisecondCounterHiRes()))
            onTick();
    });
}

void FrameTicker::stop()
{
    attachment.reset();
}

bool FrameTicker::dueAt (double nowMs)
{
    if (nowMs < nextDueMs - earlyMs)
        return false;

    // After a stall (a modal loop, a busy host) the schedule starts again from now rather than
    // catching up with a burst of ticks.
    nextDueMs = nowMs - nextDueMs > periodMs ? nowMs + periodMs : nextDueMs + periodMs;
    return true;
}
