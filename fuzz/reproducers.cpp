// Writes the hostile states too large to keep among the seeds, each framed as copyXmlToBinary frames
// a state, into <dir>/STATE and <dir>/CHAIN; the state targets replay them (see CMakeLists.txt).

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace
{
    std::string repeated (const std::string& piece, int times)
    {
        std::string result;
        result.reserve (piece.size() * (size_t) times);
        for (int i = 0; i < times; ++i)
            result += piece;
        return result;
    }

    std::string nested (const std::string& root, int depth)
    {
        return "<" + root + ">" + repeated ("<a>", depth) + repeated ("</a>", depth) + "</" + root + ">";
    }

    std::string attributes (const std::string& root, int count)
    {
        std::uint32_t random = 1;
        std::string text = "<" + root;
        for (int i = 0; i < count; ++i)
        {
            random = random * 1664525u + 1013904223u;
            text += " a" + std::to_string (random) + "=\"1\"";
        }
        return text + "/>";
    }

    bool write (const std::filesystem::path& file, const std::string& text)
    {
        const std::uint32_t length = (std::uint32_t) text.size();
        const unsigned char header[] { 'V', 'C', '2', '!', (unsigned char) length, (unsigned char) (length >> 8),
                                       (unsigned char) (length >> 16), (unsigned char) (length >> 24) };
        std::ofstream out (file, std::ios::binary);
        out.write (reinterpret_cast<const char*> (header), sizeof (header));
        out.write (text.c_str(), (std::streamsize) text.size() + 1);
        return out.good();
    }
}

int main (int argc, char** argv)
{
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
        const std::string param = "<PARAM id=\"" + std::string (root == "CHAIN" ? "z_mix" : "mix") + "\" value=\"0.5\"/>";

        ok = write (dir / "nesting-100000", nested (root, 100000))
          && write (dir / "nesting-10000", nested (root, 10000))
          && write (dir / "attributes-1000000", attributes (root, 1000000))
          && write (dir / "entities-1000000", "<" + root + " program=\"1\" x=\"" + repeated ("&amp;", 1000000) + "\"/>")
          && write (dir / "params-1400000", "<" + root + ">" + repeated (param, 1400000) + "</" + root + ">")
          && ok;
    }
    return ok ? 0 : 1;
}
