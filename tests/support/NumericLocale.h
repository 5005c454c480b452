#pragma once

// Switches the process's LC_NUMERIC to a decimal-comma locale, as Qt and GTK hosts do at start-up
// with the user's locale, and back again when it goes.

#include <clocale>
#include <string>

class DecimalCommaLocale
{
public:
    DecimalCommaLocale()
    {
        if (const char* current = std::setlocale (LC_NUMERIC, nullptr))
            previous = current;

        for (const char* name : { "de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8", "de_DE", "fr_FR" })
            if (std::setlocale (LC_NUMERIC, name) != nullptr)
            {
                active = std::localeconv()->decimal_point[0] == ',';
                if (active)
                    return;
            }

        std::setlocale (LC_NUMERIC, previous.c_str());
    }

    ~DecimalCommaLocale() { std::setlocale (LC_NUMERIC, previous.c_str()); }

    DecimalCommaLocale (const DecimalCommaLocale&) = delete;
    DecimalCommaLocale& operator= (const DecimalCommaLocale&) = delete;

    // False where no such locale is installed (tools/deps.sh generates de_DE.UTF-8).
    bool isActive() const { return active; }

    static constexpr const char* missingMessage =
        "no decimal-comma locale (de_DE.UTF-8 or fr_FR.UTF-8) is installed; tools/deps.sh generates one";

private:
    std::string previous = "C";
    bool active = false;
};
