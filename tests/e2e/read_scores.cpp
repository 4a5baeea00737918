// read_scores FOLDER - prints the records of FOLDER/nuscores.dat, one per
// line as score|name|mode|quit, newest first, for the end-to-end test.
#include "scores/scorefile.h"

#include "platform.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2 || !ChangeFolder(argv[1])) {
        std::fprintf(stderr, "usage: read_scores FOLDER\n");
        return 2;
    }
    StartScores();
    LoadScores();
    for (const Scores& s : LocalScores)
        std::printf("%lld|%s|%d|%d\n", static_cast<long long>(s.Score), s.Name.c_str(), s.GameMode, s.Quit);
    return 0;
}
