// credentials.h - the login name and password of the score file's first line.
//
// Carried from the file and written back, never asked for. Read and written
// by the score file; the title cleans them every frame. Nothing here fails.
#pragma once

#include <string>

extern std::string LoginName;
extern std::string LoginPassword;

void ClearCredentials();
// Replaces the characters the credentials must not hold by "_".
void CleanCredentials();
