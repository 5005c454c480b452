#pragma once

// Real pointer and key events through the X server's XTest extension, as a user makes them; each
// returns false when no display or no XTest extension is available.

// Moves the pointer to a screen position.
bool movePointerOnScreen (int x, int y);

// Moves the pointer to a screen position and clicks the left button there.
bool clickOnScreen (int x, int y);

// Presses the left button at one screen position, moves the pointer to another in small steps and
// releases it there.
bool dragOnScreen (int fromX, int fromY, int toX, int toY);

// Presses and releases one key, named as X names its key symbols ("Down", "Return", "space").
bool pressKeyOnScreen (const char* keySymbolName);

