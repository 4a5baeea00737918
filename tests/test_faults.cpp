// Fault injection: the whole program in-process, and the routines that write
// the player's files, run against a damaged data folder, an unwritable or
// full disk and a kill in the middle of a save. In every case the game goes
// on to its closing screen, says what went wrong in one log line where it
// has a log to say it in, and the player's settings and scores are the same
// bytes afterwards.
//
// Tests run as root, where permission bits stop nothing. Three things do
// stop root, and need no mount: dropping CAP_DAC_OVERRIDE (and its reading
// twin) from this thread's effective set makes the permission bits count
// again; a file-size limit (RLIMIT_FSIZE) makes the kernel refuse a write
// part-way through a file (EFBIG); a temporary file pointed at /dev/full makes
// every write to it fail with ENOSPC. A kill is a real SIGKILL sent to a
// forked copy of this process in the middle of its saves.
#include "program_support.h"

#include "core/globals.h"
#include "core/log.h"
#include "game/effects.h"
#include "game/screenshot.h"
#include "scores/records.h"
#include "scores/scorefile.h"
#include "settings/setup.h"

#include <gtest/gtest.h>

#include <linux/capability.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <csignal>
#include <fstream>
#include <functional>
#include <random>
#include <thread>

namespace {

namespace fs = std::filesystem;

struct TimedOut {};

const fs::perms OpenFolder = static_cast<fs::perms>(0755), ReadOnlyFolder = static_cast<fs::perms>(0555);
const fs::perms WritableFile = static_cast<fs::perms>(0644), ReadOnlyFile = static_cast<fs::perms>(0444);

// ---------------------------------------------------------------------------
// Ways to make the machine refuse

// With `on` false this thread meets the permission bits like any user, root
// or not; true gives back what the process is permitted.
bool SetPermissionOverride(bool on)
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    std::array<__user_cap_data_struct, _LINUX_CAPABILITY_U32S_3> caps{};
    if (syscall(SYS_capget, &header, caps.data()) != 0) return false;
    for (int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH}) {
        __user_cap_data_struct& word = caps[static_cast<size_t>(cap / 32)];
        uint32_t bit = 1u << (cap % 32);
        word.effective = on ? word.effective | (word.permitted & bit) : word.effective & ~bit;
    }
    return syscall(SYS_capset, &header, caps.data()) == 0;
}

// The kernel lets no file grow past `bytes` (writes beyond fail with EFBIG
// instead of killing the process); -1 lifts the limit.
void LimitFileSize(int64_t bytes)
{
    static rlimit saved{};
    static bool limited = false;
    if (bytes >= 0 && !limited) {
        getrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, SIG_IGN);
        limited = true;
    }
    if (bytes < 0 && limited) {
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, SIG_DFL);
        limited = false;
        return;
    }
    rlimit limit = saved;
    limit.rlim_cur = static_cast<rlim_t>(bytes);
    setrlimit(RLIMIT_FSIZE, &limit);
}

void SetModeTree(const fs::path& top, fs::perms folders, fs::perms files)
{
    fs::permissions(top, folders);
    for (const auto& entry : fs::recursive_directory_iterator(top))
        if (!entry.is_symlink()) fs::permissions(entry.path(), entry.is_directory() ? folders : files);
}

std::string Garbage(size_t size, unsigned seed)
{
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(random() & 255);
    return bytes;
}

// Log lines that report a fault, in order.
std::vector<std::string> FaultLines(const std::string& logPath)
{
    std::vector<std::string> found;
    for (const std::string& line : SplitLines(ReadBytes(logPath)))
        if (line.rfind("Could not", 0) == 0 || line == "\tSaved Screenshot 0") found.push_back(line);
    return found;
}

Scores Record(int64_t score, const std::string& name, int mode, int second)
{
    Scores r = Scores::New();
    r.Score = score;
    r.Name = name;
    r.GameMode = mode;
    r.Timestamp = EncodeTimestamp(2025, 12, 8, 14, 30, second);
    return r;
}

const std::string CantWriteSetup = "Could not write Setup.ini, the settings were not saved.";
const std::string CantReadSetup = "Could not read Setup.ini, keeping the default settings.";
const std::string CantWriteScores = "Could not write nuscores.dat, the scores were not saved.";
const std::string CantReadScores = "Could not read nuscores.dat, the scores in memory were kept.";

// ---------------------------------------------------------------------------
// The whole program against a damaged data folder

class Faults : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        // One folder more above the program's own: a save that strays out of
        // the data folder lands where the test sees it.
        outer = folder;
        folder = outer / "program";
        fs::create_directory(folder);
        fs::rename(outer / "Files", folder / "Files");
        fs::current_path(folder);
        options.startFolder = folder.string();
        options.virtualMicrosPerQuad = 200; // a slow machine: the engine test ends early
        options.displayModes.push_back({816, 612, 32, 60});
        PlacePlayerFiles();
    }
    void TearDown() override
    {
        SetPermissionOverride(true);
        LimitFileSize(-1);
        ClearScheduledInput();
        std::error_code ignored;
        for (const auto& entry : fs::recursive_directory_iterator(folder, ignored))
            if (!entry.is_symlink())
                fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ignored);
        StartScores();
        ProgramTest::TearDown();
        fs::remove_all(outer);
    }
    fs::path outer;

    // The player's files as the game itself writes them: made once by a clean
    // run from a hand-written settings file and a saved score list.
    struct PlayerFiles {
        std::string setup, scores;
        size_t logSize = 0;
    };
    static PlayerFiles& Player()
    {
        static PlayerFiles files;
        return files;
    }
    void PlacePlayerFiles(const std::string& setup = "")
    {
        if (Player().setup.empty()) {
            WriteBytes("Files/Setup.ini",
                       "[Graphics]\r\nWidth=160\r\nHeight=120\r\n[Audio]\r\nMaster = 37\r\nSound = 64\r\n"
                       "Music = 12\r\n[Controls]\r\nKey=45,384\r\nKey=21,32\r\n");
            ChangeFolder("Files/271");
            StartScores();
            LocalScores = {Record(410, "Ann", 0, 5), Record(95, "Bo", 2, 4), Record(1230, "Cy", 1, 3)};
            SaveScores();
            ChangeFolder(folder.string());
            RunQuitting();
            Player() = {ReadBytes("Files/Setup.ini"), ReadBytes("Files/271/nuscores.dat"),
                        ReadBytes("Files/Debug.txt").size()};
        }
        placedSetup = setup.empty() ? Player().setup : setup;
        WriteBytes("Files/Setup.ini", placedSetup);
        WriteBytes("Files/271/nuscores.dat", Player().scores);
        fs::remove("Files/Debug.txt");
    }
    std::string placedSetup;

    // The data folder's folders read-only, and its files too when asked;
    // with this thread's permission override dropped, so root obeys as well.
    static void MakeDataFolderReadOnly(bool filesToo)
    {
        SetModeTree("Files", ReadOnlyFolder, filesToo ? ReadOnlyFile : WritableFile);
        ASSERT_TRUE(SetPermissionOverride(false));
        ASSERT_FALSE(std::ofstream("Files/probe")) << "the data folder still takes new files";
    }
    static void MakeDataFolderWritable()
    {
        ASSERT_TRUE(SetPermissionOverride(true));
        SetModeTree("Files", OpenFolder, WritableFile);
    }

    // Runs the program and leaves the title with Escape as soon as it is up
    // (a press every second, held longer than a slow frame), then ends the
    // closing page the same way. A run that never ends fails the test.
    void RunQuitting(int32_t firstPress = 3000)
    {
        for (int32_t at = firstPress; at < firstPress + 60000; at += 1000) Press(at, KeyEscape, 300);
        ScheduleInput(firstPress + 60000, [] { throw TimedOut{}; });
        RunToEnd();
        ClearScheduledInput();
    }

    static void ExpectEndedThroughTheClosingScreen()
    {
        std::vector<std::string> lines = SplitLines(ReadBytes("Files/Debug.txt"));
        EXPECT_NE(std::find(lines.begin(), lines.end(), "Finished Loading"), lines.end());
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), "Play again, soon!!");
    }

    void ExpectPlayerFilesIntact()
    {
        EXPECT_EQ(ReadBytes("Files/Setup.ini"), placedSetup);
        EXPECT_EQ(ReadBytes("Files/271/nuscores.dat"), Player().scores);
        EXPECT_EQ(PathKind("Files/Setup.ini.new"), 0);
        EXPECT_EQ(PathKind("Files/271/nuscores.tmp"), 0);
    }

    // The program writes nothing beside or above its data folder.
    void ExpectNothingOutsideTheDataFolder()
    {
        auto names = [](const fs::path& at) {
            std::vector<std::string> found;
            for (const auto& entry : fs::directory_iterator(at)) found.push_back(entry.path().filename().string());
            return found;
        };
        EXPECT_EQ(names(folder), std::vector<std::string>{"Files"});
        EXPECT_EQ(names(outer), std::vector<std::string>{"program"});
    }
};

TEST_F(Faults, ACleanRunWritesThePlayersFilesBackByteForByte)
{
    RunQuitting();
    ExpectEndedThroughTheClosingScreen();
    ExpectPlayerFilesIntact();
    EXPECT_EQ(FaultLines("Files/Debug.txt"), std::vector<std::string>{});
    ExpectNothingOutsideTheDataFolder();
    // What the player set survived the first run's rewrite of the file.
    EXPECT_NE(Player().setup.find("Master = 37\r\n"), std::string::npos);
    EXPECT_NE(Player().setup.find("Key=45,384\r\n"), std::string::npos);
}

TEST_F(Faults, AReadOnlyDataFolderKeepsEveryFileAndLogsEachFailedSaveOnce)
{
    struct Case {
        const char* what;
        bool filesToo;
        std::vector<std::string> logged; // empty: the log itself cannot be written
    };
    // With the files writable the saves overwrite them in place.
    for (const Case& c : {Case{"folders read-only, files writable", false, {"\tSaved Screenshot 0"}},
                          Case{"everything read-only", true, {}}}) {
        SCOPED_TRACE(c.what);
        PlacePlayerFiles();
        WriteBytes("Files/Debug.txt", "the last run's log\r\n");
        MakeDataFolderReadOnly(c.filesToo);
        Press(2000, KeyF11); // a screenshot into the read-only folder
        RunQuitting();
        MakeDataFolderWritable();
        if (c.filesToo) {
            EXPECT_EQ(ReadBytes("Files/Debug.txt"), "the last run's log\r\n");
        } else {
            ExpectEndedThroughTheClosingScreen();
            EXPECT_EQ(FaultLines("Files/Debug.txt"), c.logged);
        }
        ExpectPlayerFilesIntact();
        for (const auto& entry : fs::directory_iterator("Files")) EXPECT_NE(entry.path().extension(), ".png");
    }
}

// Files the program may not read (another user's, say) are not replaced by
// what it has in memory without them.
TEST_F(Faults, PlayerFilesThatCannotBeReadAreNotReplaced)
{
    fs::permissions("Files/Setup.ini", fs::perms::none);
    fs::permissions("Files/271/nuscores.dat", fs::perms::none);
    ASSERT_TRUE(SetPermissionOverride(false));
    RunQuitting();
    ASSERT_TRUE(SetPermissionOverride(true));
    ExpectEndedThroughTheClosingScreen();
    EXPECT_EQ(FaultLines("Files/Debug.txt"),
              (std::vector<std::string>{CantReadSetup, CantReadScores, CantWriteSetup, CantWriteScores}));
    ExpectPlayerFilesIntact();
}

// A missing folder costs what it held and nothing more: the other files are
// still found and saved where they belong, never above the data folder.
TEST_F(Faults, AMissingFolderCostsOnlyWhatItHeld)
{
    const std::string noCommon = "Could not find the folder Common/, the fonts, icons, logos and chime are missing.";
    struct Case {
        const char* missing;
        bool readOnly; // the data folder cannot take the folder back either
        std::vector<std::string> logged;
    };
    const std::vector<Case> cases = {
        {"Files/Common", false, {noCommon}},
        {"Files/271", false, {"Could not find the game folder 271/, made an empty one."}},
        {"Files/271",
         true,
         {"Could not find or make the game folder 271/.", noCommon, "\tSaved Screenshot 0", CantWriteSetup,
          CantWriteScores}},
    };
    const fs::path aside = outer / "aside";
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.missing) + (c.readOnly ? " from a read-only data folder" : ""));
        PlacePlayerFiles();
        fs::rename(c.missing, aside);
        WriteBytes("Files/Debug.txt", "");
        if (c.readOnly) MakeDataFolderReadOnly(false);
        Press(2000, KeyF11); // a screenshot goes into the data folder or nowhere
        RunQuitting();
        if (c.readOnly) MakeDataFolderWritable();
        ExpectEndedThroughTheClosingScreen();
        EXPECT_EQ(FaultLines("Files/Debug.txt"), c.logged);
        EXPECT_EQ(ReadBytes("Files/Setup.ini"), Player().setup);
        if (fs::path(c.missing).filename() == "Common") {
            EXPECT_EQ(ReadBytes("Files/271/nuscores.dat"), Player().scores);
        } else if (!c.readOnly) {
            // The scores went with the folder; the new one holds this run's.
            EXPECT_EQ(SplitLines(ReadBytes("Files/271/nuscores.dat")).size(), 1u);
        }
        fs::remove_all(c.missing);
        fs::rename(aside, c.missing);
        ExpectNothingOutsideTheDataFolder();
    }
}

// Each asset missing, then each cut to half its length: two cases, so a
// parallel run takes them side by side.
class EachAsset : public Faults, public ::testing::WithParamInterface<bool> {};

TEST_P(EachAsset, EachFontPictureAndSoundMissingOrCutShortStillReachesTheTitleAndCloses)
{
    const bool cut = GetParam();
    std::vector<fs::path> assets;
    for (const char* sub : {"Files/Common", "Files/271"})
        for (const auto& entry : fs::directory_iterator(sub))
            for (const char* ext : {".ttf", ".png", ".ogg", ".wav"})
                if (entry.path().extension() == ext) assets.push_back(entry.path());
    std::sort(assets.begin(), assets.end());
    ASSERT_GE(assets.size(), 18u);
    for (const fs::path& asset : assets) {
        SCOPED_TRACE(asset.string() + (cut ? " cut to half its length" : " missing"));
        const std::string bytes = ReadBytes(asset.string());
        if (cut) WriteBytes(asset.string(), bytes.substr(0, bytes.size() / 2));
        else fs::remove(asset);
        // The first font family is "November" only above 800 pixels.
        bool wide = asset.filename() == "November.ttf";
        PlacePlayerFiles(wide ? ReplaceAll(Player().setup, "Width=160\r\nHeight=120", "Width=816\r\nHeight=612") : "");
        RunQuitting();
        ExpectEndedThroughTheClosingScreen();
        EXPECT_EQ(FaultLines("Files/Debug.txt"), std::vector<std::string>{});
        ExpectPlayerFilesIntact();
        WriteBytes(asset.string(), bytes);
    }
}

INSTANTIATE_TEST_SUITE_P(Faults, EachAsset, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& param) {
                             return param.param ? "CutShort" : "Missing";
                         });

// With every asset gone or cut short a whole game is still played: the board,
// the crash, "Game Over" and the name entry drawn without pictures or fonts.
TEST_F(Faults, AGameIsPlayedWithEveryAssetMissingOrCutShort)
{
    for (bool cut : {false, true}) {
        SCOPED_TRACE(cut ? "cut short" : "missing");
        for (const char* sub : {"Files/Common", "Files/271"})
            for (const auto& entry : fs::directory_iterator(sub)) {
                // The score file and the replays folder are the player's, not assets.
                if (entry.path().filename() == "nuscores.dat" || entry.is_directory()) continue;
                std::string bytes = ReadBytes(entry.path().string());
                if (cut) WriteBytes(entry.path().string(), bytes.substr(0, bytes.size() / 3));
                else fs::remove(entry.path());
            }
        PlacePlayerFiles();
        Press(20000, KeyZ);         // start
        Press(21000, KeyLeft, 300); // into the wall
        for (char c : std::string("Kim")) ScheduleInput(27000, [c] { InjectChar(c); });
        Press(28000, KeyEnter, 300);
        RunQuitting(32000);
        ExpectEndedThroughTheClosingScreen();
        EXPECT_EQ(FaultLines("Files/Debug.txt"), std::vector<std::string>{});
        EXPECT_EQ(ReadBytes("Files/Setup.ini"), Player().setup);
        ChangeFolder("Files/271");
        StartScores();
        LoadScores();
        ChangeFolder(folder.string());
        std::vector<std::string> records;
        for (const Scores& r : LocalScores) records.push_back(r.Name + " " + std::to_string(r.Score));
        EXPECT_EQ(records, (std::vector<std::string>{"AnnKim 0", "Ann 410", "Bo 95", "Cy 1230"}));
    }
}

TEST_F(Faults, DamagedSettingsAndScoreFilesAreSurvivedAndReplacedBySoundOnes)
{
    struct Case {
        const char* what;
        const char* path;
        bool folder;
        std::string bytes;
        std::vector<std::string> logged;
    };
    const std::vector<Case> cases = {
        {"empty settings", "Files/Setup.ini", false, "", {}},
        {"garbage settings", "Files/Setup.ini", false, Garbage(4096, 1), {}},
        {"empty scores", "Files/271/nuscores.dat", false, "", {}},
        {"garbage scores", "Files/271/nuscores.dat", false, Garbage(4096, 2), {}},
        {"scores a folder", "Files/271/nuscores.dat", true, "", {CantReadScores, CantWriteScores}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PlacePlayerFiles();
        fs::remove(c.path);
        if (c.folder) fs::create_directory(c.path);
        else WriteBytes(c.path, c.bytes);
        RunQuitting();
        ExpectEndedThroughTheClosingScreen();
        EXPECT_EQ(FaultLines("Files/Debug.txt"), c.logged);
        bool settings = fs::path(c.path).filename() == "Setup.ini";
        // The other file is untouched; the damaged one is replaced by a
        // well-formed file (a folder stays a folder).
        if (settings) {
            EXPECT_EQ(ReadBytes("Files/271/nuscores.dat"), Player().scores);
            EXPECT_EQ(ReadBytes(c.path).rfind("[Graphics]\r\nFullscreen = False\r\n", 0), 0u);
        } else {
            EXPECT_EQ(ReadBytes("Files/Setup.ini"), Player().setup);
            EXPECT_EQ(PathKind(c.path), c.folder ? 2 : 1);
            if (!c.folder) {
                std::vector<std::string> lines = SplitLines(ReadBytes(c.path));
                ASSERT_EQ(lines.size(), 1u); // the credentials, and no record made up
                EXPECT_EQ(Unscramble(lines[0], GameCode), "XXX|XXX");
            }
        }
        EXPECT_EQ(PathKind("Files/Setup.ini.new"), 0);
        EXPECT_EQ(PathKind("Files/271/nuscores.tmp"), 0);
        fs::remove_all(c.path);
    }
}

// A full disk under the whole program: the kernel's ENOSPC for a file pointed
// at /dev/full, and a file-size limit that cuts the log off part-way.
TEST_F(Faults, AFullDiskLosesNeitherFileAndTheGameGoesOn)
{
    struct Case {
        const char* what;
        const char* devFull; // this path written to /dev/full, or none
        int64_t sizeLimit;   // or files limited in size (0: to cut the log off)
        std::vector<std::string> logged;
    };
    const std::vector<Case> cases = {
        // Only the usual temporary name is on the full disk: the save lands
        // through a temporary file of a unique name.
        {"new settings file on a full disk", "Files/Setup.ini.new", -1, {}},
        {"new score file on a full disk", "Files/271/nuscores.tmp", -1, {}},
        {"log on a full disk", "Files/Debug.txt", -1, {}},
        {"log cut off part-way", nullptr, 0, {}},
    };
    // A limit the player's files fit in and the log outgrows.
    const int64_t logLimit =
        static_cast<int64_t>((std::max(Player().setup.size(), Player().scores.size()) + Player().logSize) / 2);
    ASSERT_GT(logLimit, static_cast<int64_t>(Player().scores.size()) + 100);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PlacePlayerFiles();
        if (c.devFull) fs::create_symlink("/dev/full", c.devFull);
        LimitFileSize(c.sizeLimit == 0 ? logLimit : c.sizeLimit);
        RunQuitting();
        LimitFileSize(-1);
        ExpectPlayerFilesIntact();
        if (c.devFull && fs::path(c.devFull).filename() == "Debug.txt") {
            fs::remove(c.devFull); // reading /dev/full never ends
            continue;
        }
        if (c.sizeLimit >= 0) {
            EXPECT_EQ(fs::file_size("Files/Debug.txt"), static_cast<uintmax_t>(logLimit));
            continue;
        }
        ExpectEndedThroughTheClosingScreen();
        EXPECT_EQ(FaultLines("Files/Debug.txt"), c.logged);
    }
}

// What a kill in the middle of a save leaves behind, a new file cut short or
// complete but never renamed, beside the good file: the good file loads, the
// leftover is not taken for data, and the next save clears it away.
TEST_F(Faults, ALeftoverFromASaveThatWasKilledIsNotTakenForData)
{
    const std::string otherSetup = "[Graphics]\r\nWidth=640\r\nHeight=480\r\n\r\n[Audio]\r\nMaster = 99\r\n"
                                   "Sound = 1\r\n\r\n[Controls]\r\nKey=0,87\r\n";
    ChangeFolder("Files/271");
    StartScores();
    LocalScores = {Record(9999, "Intruder", 0, 9)};
    SaveScores();
    ChangeFolder(folder.string());
    const std::string otherScores = ReadBytes("Files/271/nuscores.dat");
    for (bool complete : {false, true}) {
        SCOPED_TRACE(complete ? "complete, not renamed" : "cut short");
        PlacePlayerFiles();
        WriteBytes("Files/Setup.ini.new", complete ? otherSetup : otherSetup.substr(0, otherSetup.size() / 2));
        WriteBytes("Files/271/nuscores.tmp", complete ? otherScores : otherScores.substr(0, otherScores.size() / 2));
        RunQuitting();
        ExpectEndedThroughTheClosingScreen();
        EXPECT_EQ(FaultLines("Files/Debug.txt"), std::vector<std::string>{});
        ExpectPlayerFilesIntact();
    }
}

// Files that never end or are far too large: a device, a pipe, valid lines
// followed by 100 MB of junk. Start-up reaches the title as with any file it
// cannot read, logs it once, and never writes over it.
TEST_F(Faults, EndlessAndOversizedFilesAreUnreadableAndNeverReplaced)
{
    struct Hostile {
        const char* what;
        std::function<void(const std::string& path, const std::string& valid)> make;
    };
    const std::string junk = Garbage(1 << 20, 5);
    const std::vector<Hostile> kinds = {
        {"a link to /dev/zero",
         [](const std::string& path, const std::string&) { fs::create_symlink("/dev/zero", path); }},
        {"a link to /dev/urandom",
         [](const std::string& path, const std::string&) { fs::create_symlink("/dev/urandom", path); }},
        {"a pipe", [](const std::string& path, const std::string&) { mkfifo(path.c_str(), 0644); }},
        {"100 MB of junk after valid lines",
         [&junk](const std::string& path, const std::string& valid) {
             std::ofstream out(path, std::ios::binary);
             out << valid;
             for (int i = 0; i < 100; ++i) out << junk;
         }},
    };
    struct File {
        const char* path;
        std::string cantRead, cantWrite;
        std::function<std::string()> valid;
    };
    const std::vector<File> files = {
        {"Files/Setup.ini", CantReadSetup, CantWriteSetup, [] { return Player().setup; }},
        {"Files/271/nuscores.dat", CantReadScores, CantWriteScores, [] { return Player().scores; }},
    };
    for (const File& f : files)
        for (const Hostile& h : kinds) {
            SCOPED_TRACE(std::string(f.path) + " is " + h.what);
            PlacePlayerFiles();
            fs::remove(f.path);
            h.make(f.path, f.valid());
            const auto status = fs::symlink_status(f.path);
            const uintmax_t size = fs::is_regular_file(status) ? fs::file_size(f.path) : 0;
            const auto started = std::chrono::steady_clock::now();
            RunQuitting();
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
            std::printf("%s as %s: start-up to the closing screen in %.2f s\n", f.path, h.what, seconds);
            ExpectEndedThroughTheClosingScreen();
            EXPECT_EQ(FaultLines("Files/Debug.txt"), (std::vector<std::string>{f.cantRead, f.cantWrite}));
            // The hostile file is still what it was, and the other file is the player's.
            EXPECT_EQ(fs::symlink_status(f.path).type(), status.type());
            if (size > 0) {
                EXPECT_EQ(fs::file_size(f.path), size);
                EXPECT_EQ(ReadBytes(f.path).substr(0, f.valid().size()), f.valid());
            }
            bool settings = fs::path(f.path).filename() == "Setup.ini";
            EXPECT_EQ(ReadBytes(settings ? "Files/271/nuscores.dat" : "Files/Setup.ini"),
                      settings ? Player().scores : placedSetup);
            fs::remove(f.path);
        }
}

// Saves that cannot take their usual way: the folder takes no new files but
// the file is writable (overwritten in place), something unremovable sits at
// the temporary name (a unique name is used), or nothing can be written at
// all (the player is told on screen, once per failed save).
TEST_F(Faults, AFinishedGameIsSavedWhereverTheFolderAllowsOrThePlayerIsTold)
{
    struct Case {
        const char* what;
        std::function<void()> prepare, undo;
        bool lands;
    };
    const std::vector<Case> cases = {
        {"folders read-only, files writable", [] { MakeDataFolderReadOnly(false); }, [] { MakeDataFolderWritable(); },
         true},
        {"folders at the temporary names",
         [] {
             fs::create_directory("Files/Setup.ini.new");
             fs::create_directory("Files/271/nuscores.tmp");
         },
         [] {
             EXPECT_EQ(PathKind("Files/Setup.ini.new"), 2);
             fs::remove("Files/Setup.ini.new");
             fs::remove("Files/271/nuscores.tmp");
         },
         true},
        {"everything read-only", [] { MakeDataFolderReadOnly(true); }, [] { MakeDataFolderWritable(); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A hand-edited line the game's own save leaves out: the file shows
        // whether the settings were saved.
        PlacePlayerFiles(Player().setup + "; edited by hand\r\n");
        c.prepare();
        // One game: start, into the wall, the name "Kim" added to the one offered.
        Press(20000, KeyZ);
        Press(21000, KeyLeft, 300);
        for (char ch : std::string("Kim")) ScheduleInput(35000, [ch] { InjectChar(ch); });
        Press(36000, KeyEnter, 300);
        std::vector<std::string> afterGame;
        ScheduleInput(37000, [&afterGame] {
            for (const ment& m : MessageList) afterGame.push_back(m.txt);
        });
        RunQuitting(41000);
        c.undo();
        std::vector<std::string> atClose;
        for (const ment& m : MessageList) atClose.push_back(m.txt);
        ChangeFolder("Files/271");
        StartScores();
        LoadScores();
        ChangeFolder(folder.string());
        std::vector<std::string> records;
        for (const Scores& r : LocalScores) records.push_back(r.Name + " " + std::to_string(r.Score));
        const std::vector<std::string> before = {"Ann 410", "Bo 95", "Cy 1230"};
        std::vector<std::string> with = before;
        with.insert(with.begin(), "AnnKim 0");
        if (c.lands) {
            EXPECT_EQ(records, with);
            EXPECT_EQ(ReadBytes("Files/Setup.ini"), Player().setup) << "the settings were saved";
            EXPECT_EQ(afterGame, std::vector<std::string>{});
            EXPECT_EQ(atClose, std::vector<std::string>{});
        } else {
            EXPECT_EQ(records, before);
            ExpectPlayerFilesIntact();
            EXPECT_EQ(afterGame, std::vector<std::string>{"Scores could not be saved"});
            // The closing screen's two saves add one message each.
            ASSERT_GE(atClose.size(), 2u);
            EXPECT_EQ(std::vector<std::string>(atClose.end() - 2, atClose.end()),
                      (std::vector<std::string>{"Settings could not be saved", "Scores could not be saved"}));
            EXPECT_EQ(std::count(atClose.begin(), atClose.end(), "Settings could not be saved"), 1);
        }
        int leftovers = 0;
        for (const char* sub : {"Files", "Files/271"})
            for (const auto& entry : fs::directory_iterator(sub)) {
                std::string name = entry.path().filename().string();
                if (name.rfind("Setup.ini.", 0) == 0 || name.rfind("nuscores.dat.", 0) == 0) ++leftovers;
            }
        EXPECT_EQ(leftovers, 0);
    }
}

// A second copy of the game on the same data folder leaves at once: its log
// does not replace the first copy's, and it saves nothing.
TEST_F(Faults, ASecondCopyOnTheSameDataFolderLeavesWithoutTouchingAFile)
{
    // This process's earlier runs locked the folder; a lock elsewhere lets
    // go of it, as if that copy had ended.
    LockDataFolder((outer / "elsewhere.lock").string());
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t first = fork();
    ASSERT_GE(first, 0);
    if (first == 0) {
        // The first copy: holds the folder's lock until it is killed.
        LockDataFolder("Files/Knotrunner.lock");
        char go = 1;
        if (write(ready[1], &go, 1) != 1) _exit(1);
        for (;;) pause();
    }
    char go = 0;
    ASSERT_EQ(read(ready[0], &go, 1), 1);
    WriteBytes("Files/Debug.txt", "the first copy's log\r\n");
    RunQuitting();
    kill(first, SIGKILL);
    waitpid(first, nullptr, 0);
    close(ready[0]);
    close(ready[1]);
    EXPECT_EQ(ReadBytes("Files/Debug.txt"), "the first copy's log\r\n");
    ExpectPlayerFilesIntact();
    EXPECT_GE(PresentCount(), 1) << "the message was shown on a window";
}

// ---------------------------------------------------------------------------
// The routines that write, on a disk that fills up part-way through a file

class PartWrite : public HeadlessTest {
protected:
    void SetUp() override
    {
        HeadlessTest::SetUp();
        fs::create_directories("Files/271");
        ChangeFolder("Files/271");
        ResetSettingsDefaults();
        ResetBindingDefaults();
        StartScores();
        OpenLog("../Debug.txt");
    }
    void TearDown() override
    {
        LimitFileSize(-1);
        CloseLog();
        StartScores();
        HeadlessTest::TearDown();
    }
};

// What a save leaves on the disk: the file's bytes, or for screenshots the
// names of the pictures in the collection folder.
std::string SavedState(const std::string& file)
{
    if (!file.empty()) return ReadBytes(file);
    std::string names;
    for (const auto& entry : fs::directory_iterator(".."))
        if (entry.path().extension() == ".png") names += entry.path().filename().string() + ";";
    return names;
}

// A picture of noise, which does not compress below a few kilobytes.
void DrawNoise(unsigned seed)
{
    std::mt19937 random(seed);
    for (int i = 0; i < 3000; ++i) {
        SetColor(static_cast<int>(random() & 255), static_cast<int>(random() & 255), static_cast<int>(random() & 255));
        DrawRect(static_cast<double>(random() % 1280), static_cast<double>(random() % 960), 8, 8);
    }
}

TEST_F(PartWrite, AWriteCutOffPartWayKeepsTheOldFileAndLogsOneLine)
{
    struct Case {
        const char* what;
        std::string file; // relative to the game's folder; none for screenshots
        int64_t limit;
        std::function<void()> save; // changes what is in memory and saves it
        std::string logged;
    };
    const std::vector<Case> cases = {
        {"settings", "../Setup.ini", 100, [] { ++Settings[MasterVolume], SaveSetup(); }, CantWriteSetup},
        {"scores", "nuscores.dat", 1000,
         [] {
             for (int i = 0; i < 20; ++i) LocalScores.push_back(Record(i, "More", 0, 0));
             SaveScores();
         },
         CantWriteScores},
        {"screenshot", "", 4000, [] { TakeScreenshot(); }, "\tSaved Screenshot 0"},
    };
    DrawNoise(7);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.save(); // with room on the disk the same save works
        const std::string before = SavedState(c.file);
        ASSERT_FALSE(before.empty());
        CloseLog();
        OpenLog("../Debug.txt");
        LimitFileSize(c.limit);
        c.save();
        LimitFileSize(-1);
        EXPECT_EQ(SavedState(c.file), before);
        EXPECT_EQ(fs::current_path().filename(), "271");
        for (const char* temp : {"../Setup.ini.new", "nuscores.tmp"}) EXPECT_EQ(PathKind(temp), 0);
        CloseLog();
        EXPECT_EQ(FaultLines("../Debug.txt"), std::vector<std::string>{c.logged});
        OpenLog("../Debug.txt");
    }
}

// A screenshot that cannot be written tells the player so, and the log says
// why in the system's words; nothing is left in the collection folder.
TEST_F(PartWrite, AnUnwritableScreenshotSaysSoOnScreenAndWhyInTheLog)
{
    // Every name the screenshot could take in this second is a folder. If
    // the clock turns over meanwhile the names were for the wrong second:
    // try again (the new second's names are free, so the save works).
    auto foldersAtEveryName = [] {
        for (int attempt = 0; attempt < 5; ++attempt) {
            const std::string date = DateText(), time = TimeText();
            for (int copy = 1; copy <= 999; ++copy) fs::create_directory("../" + ScreenshotFileName(date, time, copy));
            MessageList.clear();
            TakeScreenshot();
            const bool sameSecond = DateText() == date && TimeText() == time;
            for (const auto& entry : fs::directory_iterator(".."))
                if (entry.path().extension() == ".png") fs::remove_all(entry.path());
            if (sameSecond) return;
        }
    };
    struct Case {
        const char* what;
        std::function<void()> shoot;
        std::string why;
    };
    const std::vector<Case> cases = {
        {"read-only collection folder",
         [] {
             fs::permissions("..", static_cast<fs::perms>(0555));
             ASSERT_TRUE(SetPermissionOverride(false));
             TakeScreenshot();
             ASSERT_TRUE(SetPermissionOverride(true));
             fs::permissions("..", static_cast<fs::perms>(0755));
         },
         "Permission denied"},
        {"a folder at the name", foldersAtEveryName, "Is a directory"},
        {"file size limit",
         [] {
             LimitFileSize(4000);
             TakeScreenshot();
             LimitFileSize(-1);
         },
         "File too large"},
    };
    DrawNoise(11);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MessageList.clear();
        CloseLog();
        OpenLog("../Debug.txt");
        c.shoot();
        CloseLog();
        const std::vector<std::string> lines = SplitLines(ReadBytes("../Debug.txt"));
        OpenLog("../Debug.txt");
        EXPECT_NE(std::find(lines.begin(), lines.end(), "\tCould not save the screenshot: " + c.why), lines.end());
        EXPECT_NE(std::find(lines.begin(), lines.end(), "\tSaved Screenshot 0"), lines.end());
        ASSERT_EQ(MessageList.size(), 1u);
        EXPECT_EQ(MessageList.back().txt, ScreenshotFailedMessage);
        EXPECT_EQ(SavedState(""), "");
        EXPECT_EQ(fs::current_path().filename(), "271");
    }
    // The same folder, writable again, takes the picture.
    MessageList.clear();
    TakeScreenshot();
    ASSERT_EQ(MessageList.size(), 1u);
    EXPECT_EQ(MessageList.back().txt, "Saved Screenshot");
    EXPECT_NE(SavedState(""), "");
}

// ---------------------------------------------------------------------------
// A real kill in the middle of saving

class KilledSave : public TempFolderTest {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        fs::create_directories("Files/271");
        ChangeFolder("Files/271");
        CloseLog();
        ResetSettingsDefaults();
        ResetBindingDefaults();
        StartScores();
    }
    void TearDown() override
    {
        StartScores();
        TempFolderTest::TearDown();
    }
};

// A copy of this process saves two versions by turns until it is killed at a
// moment of the test's choosing; the file must then be one version whole.
TEST_F(KilledSave, TheFileIsAlwaysOneWholeVersion)
{
    struct Case {
        const char* file;
        std::function<void(int)> save; // saves version 0 or 1
    };
    const std::vector<Case> cases = {
        {"../Setup.ini",
         [](int version) {
             Settings[MasterVolume] = version ? 99 : 37;
             for (int slot = 20; slot < 100; ++slot) KeyBinding[static_cast<size_t>(slot)] = version ? 300 + slot : 0;
             SaveSetup();
         }},
        {"nuscores.dat",
         [](int version) {
             // The same records (timestamp, name, score) in both versions,
             // told apart by their badges: a save merges in the records of
             // the file it replaces, and these it already holds.
             LocalScores.clear();
             for (int i = 0; i < 400; ++i) {
                 Scores r = Record(i, "Player", 0, i % 60);
                 r.Badges = version ? 7 : 3;
                 LocalScores.push_back(r);
             }
             SaveScores();
         }},
    };
    std::mt19937 random(11);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        c.save(1);
        const std::string newer = ReadBytes(c.file);
        c.save(0);
        const std::string older = ReadBytes(c.file);
        ASSERT_NE(newer, older);
        int leftovers = 0;
        for (int round = 0; round < 20; ++round) {
            pid_t child = fork();
            ASSERT_GE(child, 0);
            if (child == 0)
                for (int version = 1;; version ^= 1) c.save(version);
            std::this_thread::sleep_for(std::chrono::microseconds(200 + random() % 8000));
            kill(child, SIGKILL);
            int status = 0;
            ASSERT_EQ(waitpid(child, &status, 0), child);
            ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
            std::string now = ReadBytes(c.file);
            EXPECT_TRUE(now == older || now == newer) << "round " << round << ": " << now.size() << " bytes";
            if (PathKind("../Setup.ini.new") || PathKind("nuscores.tmp")) ++leftovers;
        }
        std::printf("%s: %d of 20 kills left a new file unrenamed\n", c.file, leftovers);
    }
}

} // namespace
