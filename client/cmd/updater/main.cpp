#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "cli.h"

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    // Standard output stays empty on failure, so the result is held until the run ends.
    std::ostringstream out;
    const update::Error err = cli::run(args, out, std::cerr);
    if (err) {
        std::cerr << err.text() << "\n";
        return 1;
    }
    std::cout << out.str() << std::flush;
    return 0;
}
