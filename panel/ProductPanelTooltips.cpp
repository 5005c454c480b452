// The panel's tooltip window: kept only while the pointer acts over the editor the panel is in.
#include "panel/ProductPanel.h"

void ProductPanel::parentHierarchyChanged()
{
    auto* editor = getTopLevelComponent();
    if (editor == watchedEditor.getComponent())
        return;

    if (watchedEditor != nullptr)
        watchedEditor->removeMouseListener (&pointerWatch);
    watchedEditor = editor;
    editor->addMouseListener (&pointerWatch, true);
}

bool ProductPanel::pointerIsOverEditor() const
{
    // What JUCE last saw of the pointer: asking the X server would be the round trip being saved.
    auto* under = juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse();
    return under != nullptr && watchedEditor != nullptr
        && (under == watchedEditor.getComponent() || watchedEditor->isParentOf (under));
}

bool ProductPanel::tipIsComing() const
{
    // JUCE shows a resting pointer's tip after a delay timed on the message thread, which a loaded
    // machine holds back past the idle time; never where the pointer was last pressed.
    const auto mouse = juce::Desktop::getInstance().getMainMouseSource();
    auto* under = mouse.getComponentUnderMouse();
    return tooltipWindow != nullptr && under != nullptr
        && mouse.getLastMouseDownPosition().roundToInt() != lastPointerAt
        && tooltipWindow->getTipFor (*under).isNotEmpty();
}

void ProductPanel::pointerActed (const juce::MouseEvent& event)
{
    lastPointerAt = event.getScreenPosition();
    lastPointerActionMs = juce::Time::getMillisecondCounter();
    updateTooltipWindow();
}

void ProductPanel::updateTooltipWindow()
{
    // A pointer resting where no tip shows needs no polling until it moves again.
    const bool recent = juce::Time::getMillisecondCounter() - lastPointerActionMs < tooltipIdleMs;
    const bool showing = tooltipWindow != nullptr && tooltipWindow->isVisible();

    if (isVisible() && pointerIsOverEditor() && (recent || showing || tipIsComing()))
    {
        if (tooltipWindow == nullptr)
            tooltipWindow = std::make_unique<juce::TooltipWindow> (this, 700);
    }
    else
    {
        tooltipWindow.reset();
    }
}
