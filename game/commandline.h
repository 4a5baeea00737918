// commandline.h - the program's command line and the folders it works in.
//
// ParseCommandLine reads the arguments through a table with one row per
// option, so a new option is one more row. RunCommandLine is the body of
// main(): it answers --help and --version, refuses what it does not know,
// makes sure there is a display, and starts the game in the folders that
// ChooseFolders picks: the data folder beside the program (a build tree or
// an unpacked folder) or the install's share/knotrunner/, and, when that is
// not writable or --user-dir says so, a per-user folder that receives every
// file the game writes. Called by main.cpp, and by the tests for the parts
// that do not start the game. Nothing here throws: a bad command line is
// CommandLine::error and exit status 2, no display or no folder to write
// to is exit status 1.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// "--replay FILE" watches one after start-up, "--verify FILE" checks one
// headless and ends the program.
constexpr int NoReplayOption = 0, WatchOption = 1, VerifyOption = 2;
struct ReplayOption {
    int kind = NoReplayOption;
    std::string path;
};
// The exit code, or -1 when the program should start as usual.
int RunReplayOption(const ReplayOption& option);

// Plays a replay file without a window as fast as the machine allows:
// "score S level L frames F: matches" or "...: differs (recorded S')";
// returns 0 when score, level and frame count are reproduced, 1 when not, 2
// for a file that is no readable replay (line then gives the reason, as an
// error line starting "knotrunner: ").
int VerifyReplay(const std::string& path, std::string& line);

struct CommandLine {
    bool help = false;
    bool version = false;
    int fullScreenThisRun = -1; // -1 as saved, 0 windowed, 1 full screen
    std::string userDir;        // "" = chosen by ChooseFolders
    ReplayOption replay;        // --replay FILE or --verify FILE
    std::string error;          // set when the arguments were not understood
};

struct OptionRow {
    std::string_view name;      // "--user-dir"
    std::string_view valueName; // "DIR", or "" for an option without a value
    std::string_view help;      // one line for --help
    void (*apply)(CommandLine& line, const std::string& value);
};

CommandLine ParseCommandLine(const std::vector<std::string>& args);
std::string UsageLine();              // "usage: knotrunner [--help] ..."
std::vector<std::string> HelpLines(); // what --help prints

struct ProgramFolders {
    std::string data;          // holds "Files/"; ends in "/"
    std::string user;          // "" = files are written in the data folder; else its writable twin
    bool mustHaveUser = false; // the data folder is never written: no user folder, no run
};

// programFolder ends in "/"; userDir is --user-dir ("" when not given).
ProgramFolders ChooseFolders(const std::string& programFolder, const std::string& userDir);
std::vector<std::string> VersionLines(const ProgramFolders& folders);

// --windowed / --fullscreen: the graphics of this run only. The settings file
// keeps what it said unless the player changes it on the settings panel.
extern int FullScreenThisRun; // -1 none
void LoadSetupForRun();
void SaveSetupForRun();

// Exit status for --help, --version and failures; starting the game it never
// returns (the game ends the process).
int RunCommandLine(const std::vector<std::string>& args);

// Says on stderr ("knotrunner: cannot write to DIR: reason") and on the
// window for a few seconds that nothing can be saved in folder, then ends the
// program with status 1. Needs the platform started on the data folder.
[[noreturn]] void RefuseFolder(const std::string& folder, const std::string& reason);
