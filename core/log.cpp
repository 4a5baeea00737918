// log.cpp - "Debug.txt", written line by line.
#include "log.h"

#include "platform.h"

namespace {
TStream LogFile;
}

bool OpenLog(const std::string& path)
{
    // Closes any log already open, so a reopen does not leave the earlier stream open.
    CloseLog();
    LogFile = OpenWrite(path);
    return LogFile != nullptr;
}

void Log(const std::string& text)
{
    if (!LogFile) return;
    WriteLine(LogFile, text);
    FlushStream(LogFile);
}

void CloseLog()
{
    if (LogFile) CloseStream(LogFile);
    LogFile = nullptr;
}
