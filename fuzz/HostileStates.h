#pragma once

// Hostile states that once crashed or stalled a restore, shared by the tests that hand them to the
// plug-ins and the program that writes them for the fuzz targets to replay (too large to commit).

#include <cstdint>
#include <string>

namespace hostile
{
    inline std::string repeated (const std::string& piece, int times)
    {
        std::string result;
        result.reserve (piece.size() * (size_t) times);
        for (int i = 0; i < times; ++i)
            result += piece;
        return result;
    }

    // The root element around depth - 1 levels of nested elements.
    inline std::string nested (const std::string& root, int depth)
    {
        return "<" + root + ">" + repeated ("<a>", depth - 1) + repeated ("</a>", depth - 1) + "</" + root + ">";
    }

    // The root element with count attributes of pseudo-random names.
    inline std::string withAttributes (const std::string& root, int count)
    {
        std::uint32_t random = 1;
        std::string text = "<" + root;
        for (int i = 0; i < count; ++i)
        {
            random = random * 1664525u + 1013904223u;
            text += " a" + std::to_string (random) + "=\"" + std::to_string (i) + "\"";
        }
        return text + "/>";
    }

    // Framed as copyXmlToBinary frames a state: magic, the text's length, the text and a NUL.
    inline std::string framed (const std::string& text)
    {
        const auto length = (std::uint32_t) text.size();
        const char header[] { 'V', 'C', '2', '!', (char) length, (char) (length >> 8), (char) (length >> 16), (char) (length >> 24) };
        return std::string (header, sizeof (header)) + text + '\0';
    }

    struct Reproducer
    {
        const char* name;
        std::string (*text) (const std::string& root, const std::string& paramId);
    };

    inline const Reproducer reproducers[] {
        { "nesting-100000", [] (const std::string& root, const std::string&) { return nested (root, 100000); } },
        { "nesting-10000", [] (const std::string& root, const std::string&) { return nested (root, 10000); } },
        { "attributes-1000000", [] (const std::string& root, const std::string&) { return withAttributes (root, 1000000); } },
        { "entities-1000000", [] (const std::string& root, const std::string&)
          { return "<" + root + " program=\"2\" x=\"" + repeated ("&amp;", 1000000) + "\"/>"; } },
        { "params-1400000", [] (const std::string& root, const std::string& paramId)
          { return "<" + root + ">" + repeated ("<PARAM id=\"" + paramId + "\" value=\"0.5\"/>", 1400000) + "</" + root + ">"; } },
    };
}
