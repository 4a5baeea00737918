// make_scores FOLDER RECORDS [NAME_LENGTH] - writes FOLDER/nuscores.dat with
// RECORDS records for the end-to-end tests of large score files.
//
// The records are spread over the three difficulties of level 7, a table the
// title never shows, one second apart and older than any game played now.
// With NAME_LENGTH the newest record's name is that many "n"s, written as it
// stands (the program cuts names on reading, this tool does not), so a file
// of one record and a 12 MB name is `make_scores DIR 1 12582912`. Exits 2 on
// a usage error, 1 when the file cannot be written.
#include "scores/scorefile.h"

#include "platform.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    long long records = argc >= 3 ? std::atoll(argv[2]) : 0;
    long long nameLength = argc >= 4 ? std::atoll(argv[3]) : 0;
    if (argc < 3 || argc > 4 || records < 1 || records > 10000000 || nameLength < 0 || nameLength > (1LL << 26) ||
        !ChangeFolder(argv[1])) {
        std::fprintf(stderr, "usage: make_scores FOLDER RECORDS [NAME_LENGTH]\n");
        return 2;
    }
    StartScores();
    std::vector<std::string> lines = {Scramble("|", GameCode)};
    for (long long i = 0; i < records; ++i) {
        Scores r = Scores::New();
        r.Score = (i * 7919) % 100000;
        r.Timestamp = EncodeTimestamp(2020, 1, 1, 0, 0, 0) + records - i; // newest first
        r.Name = i == 0 && nameLength > 0 ? std::string(static_cast<size_t>(nameLength), 'n')
                                          : "Player " + std::to_string(i % 500);
        r.Level = 7;
        r.GameMode = static_cast<int32_t>(i % 3);
        lines.push_back(Scramble(RecordLine(r), ""));
    }
    if (SaveFileLines(ScoreFile, ScoreTempFile, lines) == NotSaved) {
        std::fprintf(stderr, "make_scores: cannot write %s/%s\n", argv[1], ScoreFile.c_str());
        return 1;
    }
    return 0;
}
