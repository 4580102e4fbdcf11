#include "app/app_main.h"

int main(int argc, char** argv) { return app::bootstrapApp(argc, argv); }
