#pragma once

/** Tells the user, with the "File not found" box, that the firmware file named on the command line
    is not there, and returns when the user has answered it.

    Declared apart from the other message boxes so that the code that reads the command line needs
    nothing of the window and can be driven on its own. */
void showFileNotFoundBox();
