// credentials.cpp - the login name and password of the score file's first line.
#include "credentials.h"

#include "platform.h"

#include <algorithm>
#include <array>

std::string LoginName;
std::string LoginPassword;

void ClearCredentials()
{
    LoginName.clear();
    LoginPassword.clear();
}

void CleanCredentials()
{
    static const std::string Banned = "*\"'-+&?{}[]~#\\/:;";
    static const std::array<bool, 256> IsBanned = [] {
        std::array<bool, 256> table{};
        for (char c : Banned) table[static_cast<unsigned char>(c)] = true;
        return table;
    }();
    // It runs every title frame: clean credentials cost one scan, no copies.
    auto dirty = [](const std::string& text) {
        return std::any_of(text.begin(), text.end(), [](char c) { return IsBanned[static_cast<unsigned char>(c)]; });
    };
    for (std::string* text : {&LoginName, &LoginPassword})
        if (dirty(*text))
            for (char c : Banned) *text = ReplaceAll(*text, std::string(1, c), "_");
}
