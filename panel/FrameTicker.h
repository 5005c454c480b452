#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

// Calls back at a steady average period from the display-refresh callbacks of the component's
// window, so that an open editor adds no timer of its own. On Linux each timer firing costs the host
// a wake-up of its message thread and several of JUCE's timer thread, and the window's refresh
// callbacks run anyway. Silent while the component has no window.
class FrameTicker
{
public:
    FrameTicker (juce::Component& owner, double periodMs, std::function<void()> onTick);
    ~FrameTicker();

    void start();
    void stop();
    bool isRunning() const { return attachment != nullptr; }

    // Whether a refresh at nowMs is due a tick; moves the schedule on when it is. The schedule keeps
    // the period on average whatever the refresh rate: a tick may come up to one refresh late.
    bool dueAt (double nowMs);

private:
    juce::Component& owner;
    const double periodMs;
    std::function<void()> onTick;
    std::unique_ptr<juce::VBlankAttachment> attachment;
    double nextDueMs = 0.0;
};
