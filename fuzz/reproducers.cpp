// Writes the hostile states of HostileStates.h into <dir>/STATE and <dir>/CHAIN, one file each.

#include "HostileStates.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

int main (int argc, char** argv)
{
    // Needs exactly one argument, the output directory; anything else prints the usage and exits
    // with 2.
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: %s <directory>\n", argv[0]);
        return 2;
    }

    bool ok = true;
    for (const std::string root : { "STATE", "CHAIN" })
    {
        const auto dir = std::filesystem::path (argv[1]) / root;
        std::filesystem::create_directories (dir);
        for (const auto& reproducer : hostile::reproducers)
        {
            // Only the params reproducer uses the id: chain states get z_mix and single-engine
            // states get mix.
            const auto blob = hostile::framed (reproducer.text (root, root == "CHAIN" ? "z_mix" : "mix"));
            std::ofstream out (dir / reproducer.name, std::ios::binary);
            out.write (blob.data(), (std::streamsize) blob.size());
            // A failed write clears ok for good, so main returns 1, but the remaining files are
            // still written.
            ok = out.good() && ok;
        }
    }
    return ok ? 0 : 1;
}
