/*
 * Hands the process arguments to the launcher and returns its exit code.
 */
#include "app/launcher/launcher.h"

int main(int argc, char** argv) { return app::launcher::runLauncher(argc, argv); }
