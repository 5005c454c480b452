#pragma once

// A plug-in's editor in a window of ours, as a DAW embeds it, pictures of it read back from the X
// server and the real pointer and keyboard on it: shared by the editor host tests and the editor
// probe (no test framework here).

#include "hosting/PointerClick.h"
#include "hosting/ScreenGrab.h"
#include "hosting/VstHosting.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdlib>
#include <memory>

inline void writePng (const juce::Image& picture, const juce::File& file)
{
    file.deleteFile();
    juce::FileOutputStream stream (file);
    juce::PNGImageFormat().writeImageToStream (picture, stream);
}

// Keeps a grabbed picture as HV_SNAPSHOT_DIR/<name>.png when that variable is set, for looking at by hand.
inline void keepSnapshotIfAsked (const juce::Image& picture, const juce::String& name)
{
    if (const char* dir = std::getenv ("HV_SNAPSHOT_DIR"); dir != nullptr && picture.isValid())
        writePng (picture, juce::File (dir).getChildFile (name + ".png"));
}

// The plug-in's editor in a window of ours, as a DAW embeds it; closed before the plug-in goes.
struct OpenEditor
{
    explicit OpenEditor (juce::AudioPluginInstance& plugin)
        : editor (plugin.createEditorIfNeeded())
    {
        if (editor == nullptr)
            return;
        editor->setTopLeftPosition (60, 40);
        editor->addToDesktop (0);
        editor->setVisible (true);
        hosttest::pumpMessages (200);
    }

    ~OpenEditor()
    {
        // JUCE's host-side XEmbedComponent answers a ConfigureNotify of the plug-in's window with
        // an async call that holds a raw pointer to itself: let those run before it is deleted.
        hosttest::pumpMessages (200);
        if (editor != nullptr)
            editor->removeFromDesktop();
        editor.reset();
        hosttest::pumpMessages (50);
    }

    // Asks for a size as a host's window frame would, and lets the plug-in answer.
    juce::Rectangle<int> resizeTo (int width, int height)
    {
        editor->setSize (width, height);
        hosttest::pumpMessages (150);
        return editor->getLocalBounds();
    }

    // The real pointer moved to a point of the editor, in its own coordinates (outside it too).
    bool hover (juce::Point<int> local)
    {
        const auto screen = editor->localPointToGlobal (local);
        const bool moved = movePointerOnScreen (screen.x, screen.y);
        hosttest::pumpMessages (50);
        return moved;
    }

    // A click with the real pointer at a point of the editor, in its own coordinates.
    bool click (juce::Point<int> local)
    {
        const auto screen = editor->localPointToGlobal (local);
        const bool clicked = clickOnScreen (screen.x, screen.y);
        hosttest::pumpMessages (150);
        return clicked;
    }

    // A press, a drag of the real pointer by an offset, and the release there.
    bool drag (juce::Point<int> local, juce::Point<int> offset)
    {
        const auto from = editor->localPointToGlobal (local), to = from + offset;
        const bool dragged = dragOnScreen (from.x, from.y, to.x, to.y);
        hosttest::pumpMessages (150);
        return dragged;
    }

    // A key pressed and released while the pointer rests over the editor.
    bool key (const char* keySymbolName)
    {
        const bool pressed = pressKeyOnScreen (keySymbolName);
        hosttest::pumpMessages (150);
        return pressed;
    }

    // Whether another window, such as a menu, is on top of the editor's at a point of the editor.
    bool coveredAt (juce::Point<int> local)
    {
        const auto screen = editor->localPointToGlobal (local);
        auto* peer = editor->getPeer();
        return peer != nullptr && ! windowIsOnTopAt (peer->getNativeHandle(), screen.x, screen.y);
    }

    // What the X server shows of the editor's window.
    juce::Image grab()
    {
        if (auto* peer = editor->getPeer())
            return grabXWindow (peer->getNativeHandle());
        return {};
    }

    std::unique_ptr<juce::AudioProcessorEditor> editor;
};
