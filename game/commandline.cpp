// commandline.cpp - options, folders, and the way into the game.
#include "commandline.h"

#include "game.h"
#include "program.h"

#include "core/globals.h"
#include "core/startup.h"
#include "settings/graphics.h"
#include "settings/setup.h"

#include "platform.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace {

// Prefix of the stderr lines printed through it and first word of the usage line.
constexpr std::string_view ProgramName = "knotrunner";
constexpr std::string_view UserFolderName = "knotrunner";
constexpr std::string_view DataFolderName = "Files";
constexpr std::string_view WindowIconFile = "Files/Common/knotrunner.png";
// Exit statuses: 2 for a command line not understood, 1 for no display or no writable folder.
constexpr int BadUsage = 2;
constexpr int NoDisplay = 1;
constexpr int CannotWrite = 1;

// Row order is the order of the usage line and of --help. A later option overrides an earlier one:
// --windowed --fullscreen plays full screen, and of --replay and --verify only the last counts.
const std::array<OptionRow, 7> Options = {{
    {"--help", "", "show this help and exit", [](CommandLine& l, const std::string&) { l.help = true; }},
    {"--version", "", "show the release, the folders in use and the libraries, and exit",
     [](CommandLine& l, const std::string&) { l.version = true; }},
    {"--windowed", "", "play in a window this time (the saved setting stays)",
     [](CommandLine& l, const std::string&) { l.fullScreenThisRun = 0; }},
    {"--fullscreen", "", "play full screen this time (the saved setting stays)",
     [](CommandLine& l, const std::string&) { l.fullScreenThisRun = 1; }},
    {"--user-dir", "DIR", "write settings, log, scores, replays and screenshots in DIR/Files/",
     [](CommandLine& l, const std::string& value) { l.userDir = value; }},
    {"--replay", "FILE", "watch a recorded game, then play as usual",
     [](CommandLine& l, const std::string& value) {
         l.replay = {WatchOption, value};
     }},
    {"--verify", "FILE", "re-play a recorded game without a window and say whether its score is reproduced",
     [](CommandLine& l, const std::string& value) {
         l.replay = {VerifyOption, value};
     }},
}};

// Names are matched exactly. A misspelt or positional argument yields nullptr, which
// ParseCommandLine reports as unknown.
const OptionRow* FindOption(const std::string& name)
{
    for (const OptionRow& row : Options)
        if (row.name == name) return &row;
    return nullptr;
}

[[noreturn]] void ShowCannotWrite(const std::string& folder, const std::string& reason)
{
    // Shown in the window, then the program ends with status 1. This needs the platform up, which
    // RefuseBeforeStart sees to first.
    ShowNotice({"Cannot write to", folder, reason, "Nothing could be saved, so " + GameTitle + " will not start."});
    EndProgram(CannotWrite);
}

// The folder as a full path, whether it exists yet or not.
std::string FolderShown(const std::string& folder)
{
    // When AbsoluteFolder gives nothing, a relative folder is joined to the current one and a
    // slash added. For example, "saves" run from /tmp shows as /tmp/saves/.
    std::string full = AbsoluteFolder(folder);
    if (!full.empty()) return full;
    full = !folder.empty() && folder[0] == '/' ? folder : CurrentFolder() + "/" + folder;
    return full.empty() || full.back() == '/' ? full : full + "/";
}

void PrintLines(std::FILE* to, const std::vector<std::string>& lines)
{
    for (const std::string& line : lines) std::fprintf(to, "%s\n", line.c_str());
}

// The settings file's own full-screen value, kept while a command-line override sits in Settings.
int SavedFullScreen = 0;

// The platform comes up on the data folder alone, only to say why the
// user folder cannot be had.
void SayCannotWrite(const std::string& folder, const std::string& reason)
{
    // Flushed at once so the line is out before the platform starts.
    std::fprintf(stderr, "%s: cannot write to %s: %s\n", ProgramName.data(), folder.c_str(), reason.c_str());
    std::fflush(stderr);
}

// The platform comes up on the data folder alone, without sound, only to
// show why the user folder cannot be had.
[[noreturn]] void RefuseBeforeStart(PlatformOptions options, const std::string& folder, const std::string& reason)
{
    SayCannotWrite(folder, reason);
    // options is a copy, so dropping the user folder and sound here changes nothing for the
    // caller.
    options.userFolder.clear();
    options.audioDevice = false;
    InitPlatform(options);
    ChangeFolder(std::string(DataFolderName) + "/");
    ShowCannotWrite(folder, reason);
}

} // namespace

// -1 when neither --windowed nor --fullscreen was given; RunCommandLine sets it before the program
// starts.
int FullScreenThisRun = -1;

CommandLine ParseCommandLine(const std::vector<std::string>& args)
{
    CommandLine line;
    // Stops at the first error, so later arguments are not checked.
    for (size_t i = 0; i < args.size() && line.error.empty(); ++i) {
        // "--user-dir=DIR" is the same as "--user-dir DIR".
        size_t equals = args[i].rfind("--", 0) == 0 ? args[i].find('=') : std::string::npos;
        // Only an argument starting with -- is split at its first '='. Without one, substr keeps
        // the whole argument; "--user-dir=/tmp/k" gives name --user-dir and value /tmp/k.
        const std::string name = args[i].substr(0, equals);
        const OptionRow* row = FindOption(name);
        if (!row) {
            line.error = "unknown option '" + args[i] + "'";
        } else if (row->valueName.empty()) {
            // "--help=x" becomes the error "--help takes no value".
            if (equals == std::string::npos) row->apply(line, "");
            else line.error = name + " takes no value";
        } else if (equals != std::string::npos) {
            row->apply(line, args[i].substr(equals + 1));
        } else if (i + 1 < args.size()) {
            // The next argument is taken as the value even when it looks like an option: "--replay
            // --help" watches a file named --help.
            row->apply(line, args[++i]);
        } else {
            // A value option given last yields, for example, "--user-dir needs DIR".
            line.error = name + " needs " + std::string(row->valueName);
        }
    }
    return line;
}

std::string UsageLine()
{
    std::string usage = "usage: " + std::string(ProgramName);
    for (const OptionRow& row : Options)
        usage += " [" + std::string(row.name) + (row.valueName.empty() ? "" : " " + std::string(row.valueName)) + "]";
    return usage;
}

std::vector<std::string> HelpLines()
{
    std::vector<std::string> lines = {
        UsageLine(), "",
        GameTitle + ", release " + std::to_string(WeekNumber) + ": eat every dot, never cross your own trail.", ""};
    for (const OptionRow& row : Options) {
        std::string left =
            "  " + std::string(row.name) + (row.valueName.empty() ? "" : " " + std::string(row.valueName));
        // Pads the option column to 18 characters, always leaving two spaces past the name. "
        // --user-dir DIR" is 16 long and becomes 18, as does "  --help".
        left.resize(std::max<size_t>(left.size() + 2, 18), ' ');
        lines.push_back(left + std::string(row.help));
    }
    return lines;
}

// With --user-dir, files go to that folder with a trailing slash and mustHaveUser is set.
// Otherwise a writable Files beside the program leaves user empty, so files go to the data folder;
// failing that, UserDataFolder is used, again with mustHaveUser.
ProgramFolders ChooseFolders(const std::string& programFolder, const std::string& userDir)
{
    ProgramFolders folders;
    const std::string beside = programFolder + std::string(DataFolderName);
    // besideProgram holds only when PathKind reports 2 for programFolder plus Files; otherwise the
    // data path is the install path after programFolder.
    bool besideProgram = PathKind(beside) == 2;
    // Installed, the data folder is the install's own, never written to, even
    // by a user who could.
    folders.data = besideProgram ? programFolder : programFolder + KNOTRUNNER_INSTALLED_DATA;
    const bool writableBeside = besideProgram && FolderWritable(beside);
    if (!userDir.empty()) folders.user = userDir.back() == '/' ? userDir : userDir + "/";
    else if (!writableBeside) folders.user = UserDataFolder(std::string(UserFolderName));
    // Whoever runs it, root included, an installed game never writes under
    // its prefix: without a usable per-user folder it refuses to start.
    folders.mustHaveUser = !userDir.empty() || !writableBeside;
    return folders;
}

std::vector<std::string> VersionLines(const ProgramFolders& folders)
{
    const std::string data = FolderShown(folders.data) + std::string(DataFolderName) + "/";
    // An empty user folder means files are written in the data folder, so both lines name it; a
    // required but empty one reads as nowhere.
    std::string user = folders.user.empty() ? data : FolderShown(folders.user) + std::string(DataFolderName) + "/";
    if (folders.mustHaveUser && folders.user.empty()) user = "nowhere (no home folder is known)";
    std::string libraries;
    // Library names are joined with ", "; with none the list stays empty.
    for (const std::string& library : LibraryVersions()) libraries += (libraries.empty() ? "" : ", ") + library;
    return {GameTitle + " release " + std::to_string(WeekNumber), "data folder: " + data, "files written to: " + user,
            "libraries: " + libraries};
}

void LoadSetupForRun()
{
    LoadSetup();
    // Without an override there is nothing to remember. Otherwise the file's value is kept first,
    // since Settings is overwritten next.
    if (FullScreenThisRun < 0) return;
    SavedFullScreen = Settings[Fullscreen];
    Settings[Fullscreen] = FullScreenThisRun;
}

void SaveSetupForRun()
{
    // A change made on the settings panel is the player's and is kept; the
    // command line's choice is not.
    if (FullScreenThisRun < 0 || Settings[Fullscreen] != FullScreenThisRun) {
        SaveSetup();
        return;
    }
    // Say the file has 1 and --windowed sets 0. If Settings still holds 0 here, 1 is written and 0
    // is put back for the rest of the run.
    Settings[Fullscreen] = SavedFullScreen;
    SaveSetup();
    Settings[Fullscreen] = FullScreenThisRun;
}

int RunCommandLine(const std::vector<std::string>& args)
{
    const CommandLine line = ParseCommandLine(args);
    if (!line.error.empty()) {
        std::fprintf(stderr, "%s: %s; %s\n", ProgramName.data(), line.error.c_str(), UsageLine().c_str());
        return BadUsage;
    }
    if (line.help) {
        // --help is answered before any folder is looked at; --version needs ChooseFolders for its
        // lines.
        PrintLines(stdout, HelpLines());
        return 0;
    }
    const ProgramFolders folders = ChooseFolders(ProgramFolder(), line.userDir);
    if (line.version) {
        PrintLines(stdout, VersionLines(folders));
        return 0;
    }
    // Verifying needs no display and ends here; watching starts the game.
    if (line.replay.kind == VerifyOption) return RunReplayOption(line.replay);
    // For --replay a readable file gives -1 and start-up goes on, while an unreadable one ends
    // with 2. With no replay option it also gives -1.
    if (int refused = RunReplayOption(line.replay); refused >= 0) return refused;
    // A non-empty problem is printed and the program ends with status 1 before any window opens.
    if (std::string problem = DisplayProblem(""); !problem.empty()) {
        std::fprintf(stderr, "%s: %s\n", ProgramName.data(), problem.c_str());
        return NoDisplay;
    }
    FullScreenThisRun = line.fullScreenThisRun;
    PlatformOptions options;
    options.startFolder = folders.data;
    options.userFolder = folders.user;
    SetWindowIcon(LoadPixmapPNG(folders.data + std::string(WindowIconFile)));
    // Every output stream is flushed so earlier stdout and stderr text comes out before the
    // platform starts.
    std::fflush(nullptr);
    // A run that could save nothing would lose every game played in it: it
    // is refused before anything is played.
    if (folders.mustHaveUser) {
        std::string problem = UserFolderProblem(folders.user);
        // RefuseBeforeStart never returns, so RunProgram is reached only with a usable user folder
        // or none required.
        if (!problem.empty()) RefuseBeforeStart(options, FolderShown(folders.user), problem);
    }
    RunProgram(options);
}

// The same stderr line as before start, then the window notice and exit status 1.
void RefuseFolder(const std::string& folder, const std::string& reason)
{
    SayCannotWrite(folder, reason);
    ShowCannotWrite(folder, reason);
}

// ---------------------------------------------------------------------------
// Replays

namespace {

std::string ReplayResult(int64_t score, int level, int64_t frames)
{
    // Shared by both outcomes, e.g. "score 120 level 3 frames 900".
    return "score " + std::to_string(score) + " level " + std::to_string(level) + " frames " + std::to_string(frames);
}

} // namespace

int VerifyReplay(const std::string& path, std::string& line)
{
    Replay replay;
    std::string reason;
    // An unreadable file gives status 2 and a line starting knotrunner:, which RunReplayOption
    // prints on stderr.
    if (!ReadReplay(path, replay, reason)) {
        line = "knotrunner: " + path + ": not a readable replay: " + reason;
        return 2;
    }
    ReplayOutcome o = PlayReplay(replay, false);
    // A match needs the game to have ended and all three recorded numbers reproduced.
    bool same = o.finished && o.score == replay.score && o.level == replay.level && o.frames == replay.frames;
    line = ReplayResult(o.score, o.level, o.frames);
    if (same) {
        line += ": matches";
        return 0;
    }
    // The recorded score is always given, level and frames only where they differ. With score 120
    // against 150, the same level, and frames 900 against 950, the line ends "differs (recorded
    // 150 frames 950)".
    line += ": differs (recorded " + std::to_string(replay.score);
    if (o.level != replay.level) line += " level " + std::to_string(replay.level);
    if (o.frames != replay.frames) line += " frames " + std::to_string(replay.frames);
    if (!o.finished) line += ", the game had not ended";
    line += ")";
    return 1;
}

int RunReplayOption(const ReplayOption& option)
{
    if (option.kind == NoReplayOption) return -1;
    if (option.kind == VerifyOption) {
        // Verifying runs headless. The platform, upcalls, run state and start defaults are set up
        // in that order before the replay plays, and the platform is shut down before the code is
        // returned.
        PlatformOptions headless = HeadlessOptions();
        headless.endThrows = false;
        InitPlatform(headless);
        WireUpcalls();
        ResetRunState();
        SetStartDefaults();
        std::string line;
        int code = VerifyReplay(option.path, line);
        // Only the unreadable-file case goes to stderr; matches and differences go to stdout.
        std::fprintf(code == 2 ? stderr : stdout, "%s\n", line.c_str());
        ShutdownPlatform();
        return code;
    }
    // Watching: refuse a bad file before any window opens, then start the
    // program as usual; the title plays it first. The program changes its
    // folder on start-up, so the path is made absolute.
    Replay replay;
    std::string reason;
    if (!ReadReplay(option.path, replay, reason)) {
        std::fprintf(stderr, "knotrunner: %s: not a readable replay: %s\n", option.path.c_str(), reason.c_str());
        return 2;
    }
    // A path not starting with / is joined to the current folder: "r/a.rpl" from /tmp becomes
    // /tmp/r/a.rpl.
    PendingReplay = option.path.rfind('/', 0) == 0 ? option.path : CurrentFolder() + "/" + option.path;
    return -1;
}
