// What the score tests share: a record made in one line, the score file's
// line joining, and the `ScoreRecords` fixture - a fresh temporary folder as
// the current folder, the framework's state as a run starts with it and the
// log open, so a test can read the lines it logged. The score list is
// emptied again after every test.
#pragma once

#include "framework_support.h"
#include "test_support.h"

#include "core/log.h"
#include "scores/records.h"
#include "scores/scorefile.h"

#include <cstdint>
#include <string>
#include <vector>

inline Scores Record(int64_t score, int64_t timestamp, const std::string& name, int mode = 0)
{
    Scores r = Scores::New();
    r.Score = score;
    r.Timestamp = timestamp;
    r.Name = name;
    r.GameMode = mode;
    return r;
}

inline std::string JoinLines(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
}

inline bool IsUpperHex(const std::string& text)
{
    return text.find_first_not_of("0123456789ABCDEF") == std::string::npos;
}

class ScoreRecords : public TempFolderTest {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        ResetFrameworkState();
        OpenLog("Debug.txt");
    }
    void TearDown() override
    {
        CloseLog();
        StartScores();
        TempFolderTest::TearDown();
    }
    static std::vector<std::string> LogLines()
    {
        CloseLog();
        std::vector<std::string> lines = SplitLines(ReadBytes("Debug.txt"));
        OpenLog("Debug.txt");
        return lines;
    }
};
