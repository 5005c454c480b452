#pragma once

// Moves the X server's pointer to a screen position and clicks the left button there, as a user
// would; false when no display or no XTest extension is available.
bool clickOnScreen (int x, int y);
