#pragma once

// The program: shows the main window with the start-up splash before anything but Qt is loaded,
// then loads the application module beside it and hands the window over. One App per data
// folder: a second start brings the first one's window forward and leaves without a window.

namespace app::launcher {

// Runs App until Quit; answers the exit code (the process ends inside).
int runLauncher(int argc, char** argv);

}  // namespace app::launcher
