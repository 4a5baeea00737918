// The program's files when its data folder is not its own to write: the
// platform's user-folder overlay (reads fall back to the data folder, writes
// land in the user folder), the whole program run that way, the command
// line's table and the folders it picks, and a full-screen choice that holds
// for one run only.
#include "program_support.h"

#include "core/globals.h"
#include "game/commandline.h"
#include "settings/setup.h"

#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <optional>

namespace {

namespace fs = std::filesystem;

// Every file under root with its bytes, for "nothing changed here" checks.
std::map<std::string, std::string> Contents(const fs::path& root)
{
    // Keys are paths relative to root with forward slashes, so two trees compare equal exactly
    // when they hold the same files with the same bytes. Folders, even empty ones, leave no entry,
    // so this check alone cannot see a stray empty folder.
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (entry.is_regular_file()) files[fs::relative(entry.path(), root).generic_string()] = ReadBytes(entry.path());
    return files;
}

// Fixture that points the platform at a data folder inside the temp folder and at a separate user
// folder two levels below it. Every test using it therefore sees the overlay: reads fall back to
// data, and writes go to the user folder.
class Overlay : public TempFolderTest {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        // The data tree gets exactly two files. The last check in the test counts them to show
        // that no write, delete or folder change reached this tree.
        fs::create_directories("data/Files/Common");
        WriteBytes("data/Files/asset.txt", "from data\r\n");
        WriteBytes("data/Files/Common/shared.txt", "common\r\n");
        PlatformOptions options = HeadlessOptions();
        options.startFolder = (folder / "data").string();
        // The test expects CurrentFolder to report this path straight after InitPlatform, so the
        // overlay starts in the user folder rather than in the data folder.
        options.userFolder = (folder / "user/deeper").string();
        InitPlatform(options);
    }
    void TearDown() override
    {
        // This must happen before the base TearDown removes the temp folder, so the platform no
        // longer points into folders that are about to vanish.
        InitPlatform(HeadlessOptions()); // no overlay for the next test
        TempFolderTest::TearDown();
    }
};

TEST_F(Overlay, ReadsFallBackToTheDataFolderAndWritesStayInTheUserFolder)
{
    EXPECT_EQ(CurrentFolder(), (folder / "user/deeper").string());
    // PathKind gives 2 for a folder, 1 for a file and 0 for nothing, as the checks in this file
    // show. "Files" exists only under data, so this lookup is answered through the overlay's
    // fallback.
    EXPECT_EQ(PathKind("Files"), 2);
    ASSERT_TRUE(ChangeFolder("Files/"));
    EXPECT_EQ(PathKind((folder / "user/deeper/Files").string()), 2); // made on entry
    EXPECT_EQ(ReadLine(OpenRead("asset.txt")), "from data");

    // The write lands in the user folder. The next read finds that copy first, while the data
    // folder's file keeps its original bytes, CRLF included.
    TStream out = OpenWrite("asset.txt");
    WriteLine(out, "from user");
    ASSERT_TRUE(CloseStream(out));
    EXPECT_EQ(ReadLine(OpenRead("asset.txt")), "from user");
    EXPECT_EQ(ReadBytes((folder / "data/Files/asset.txt").string()), "from data\r\n");

    // Deleting the user's copy shows the data folder's again.
    EXPECT_TRUE(DeleteFile("asset.txt"));
    EXPECT_EQ(ReadLine(OpenRead("asset.txt")), "from data");

    // Up and down again, as the game steps between its folders.
    ASSERT_TRUE(ChangeFolder("Common/"));
    // The user's copy was deleted above, so from Common the relative path "../asset.txt" reaches
    // the data folder's Files/asset.txt again.
    EXPECT_EQ(ReadLine(OpenRead("../asset.txt")), "from data");
    EXPECT_EQ(ReadLine(OpenRead("shared.txt")), "common");
    ASSERT_TRUE(ChangeFolder(".."));
    // A folder found in neither tree cannot be entered, and the failed attempt must not create it
    // in the user folder; the next line checks that.
    EXPECT_FALSE(ChangeFolder("Nowhere/"));
    EXPECT_EQ(PathKind((folder / "user/deeper/Files/Nowhere").string()), 0);
    EXPECT_EQ(PathKind("missing.txt"), 0);
    // Reading a missing file gives nullptr, not an empty stream, so callers must test the result.
    EXPECT_EQ(OpenRead("missing.txt"), nullptr);
    EXPECT_EQ(Contents(folder / "data").size(), 2u);
}

// ProgramTest runs the whole program. Here its Files tree is moved under data/ and a user folder
// is set, so the run behaves like an installed copy.
class UserFolderProgram : public ProgramTest {};

TEST_F(UserFolderProgram, WritesEverythingInTheUserFolderAndReadsItBackNextRun)
{
    fs::create_directories("data");
    fs::rename("Files", "data/Files");
    // Snapshot of every byte under data, taken after the move and before any run, for comparison
    // after each of the two runs.
    const auto before = Contents(folder / "data");
    options.startFolder = (folder / "data").string();
    options.userFolder = (folder / "user").string();
    QuitOnTitle([](int32_t at) { Press(at, KeyF11); }); // a screenshot
    RunToEnd();
    EXPECT_EQ(Contents(folder / "data"), before);
    const fs::path user = folder / "user/Files";
    // The log is written under the user folder. Its requested resolution still comes from the data
    // folder's Setup.ini, because the user folder has none on the first run.
    const std::string log = ReadBytes((user / "Debug.txt").string());
    EXPECT_NE(log.find("\tRequested Resolution : 160x120\r\n"), std::string::npos); // the data folder's Setup.ini
    // Kind 1 means a file: the first run saved its settings into the user folder.
    EXPECT_EQ(PathKind((user / "Setup.ini").string()), 1);
    EXPECT_EQ(PathKind((user / "271/crash.dat").string()), 0);
    EXPECT_FALSE(fs::exists(user / "Common")) << "reading the common assets leaves no empty folder";
    int shots = 0;
    // Only the top level of user/Files is counted; the F11 press must leave exactly one .png
    // there.
    for (const auto& entry : fs::directory_iterator(user)) shots += entry.path().extension() == ".png";
    EXPECT_EQ(shots, 1);

    // The user's own settings win over the data folder's from now on.
    std::string setup = ReadBytes((user / "Setup.ini").string());
    // The lengths 9 and 10 passed to replace are the lengths of "Width=160" and "Height=120". Only
    // the width lookup is asserted; the height line is taken to be present.
    size_t width = setup.find("Width=160");
    ASSERT_NE(width, std::string::npos);
    setup.replace(width, 9, "Width=320");
    setup.replace(setup.find("Height=120"), 10, "Height=240");
    WriteBytes((user / "Setup.ini").string(), setup);
    QuitOnTitle();
    RunToEnd();
    // 320x240 in the second log shows that the user's edited Setup.ini now overrides the data
    // folder's copy.
    EXPECT_NE(ReadBytes((user / "Debug.txt").string()).find("\tRequested Resolution : 320x240\r\n"), std::string::npos);
    // Two runs, including a settings save, left the data tree byte for byte as it was.
    EXPECT_EQ(Contents(folder / "data"), before);
}

TEST(CommandLineTable, ArgumentsGiveTheirChoicesOrAnError)
{
    struct Case {
        std::vector<std::string> args;
        bool help, version;
        int fullScreen;
        std::string userDir, error;
    };
    // A fullScreen of -1 means no choice was given. The rows show that the last of --fullscreen
    // and --windowed wins, that --user-dir takes the next word even when it looks like an option,
    // and that names are case-sensitive. An unknown word sets error without clearing flags read
    // before it, so "--help -x" keeps help true. "--user-dir=" gives an empty folder and no error.
    const std::vector<Case> cases = {
        {{}, false, false, -1, "", ""},
        {{"--help"}, true, false, -1, "", ""},
        {{"--version"}, false, true, -1, "", ""},
        {{"--windowed"}, false, false, 0, "", ""},
        {{"--fullscreen"}, false, false, 1, "", ""},
        {{"--fullscreen", "--windowed"}, false, false, 0, "", ""},
        {{"--user-dir", "/tmp/u", "--fullscreen"}, false, false, 1, "/tmp/u", ""},
        {{"--user-dir", "--help"}, false, false, -1, "--help", ""},
        {{"--user-dir"}, false, false, -1, "", "--user-dir needs DIR"},
        {{"--help", "-x"}, true, false, -1, "", "unknown option '-x'"},
        {{"game"}, false, false, -1, "", "unknown option 'game'"},
        {{"--Help"}, false, false, -1, "", "unknown option '--Help'"},
        {{"--user-dir=/tmp/u"}, false, false, -1, "/tmp/u", ""},
        {{"--user-dir="}, false, false, -1, "", ""},
        {{"--help=yes"}, false, false, -1, "", "--help takes no value"},
        {{"--bogus=1"}, false, false, -1, "", "unknown option '--bogus=1'"},
    };
    for (const Case& c : cases) {
        // Each failure is labelled with the row's first argument, or "(none)" for the empty list,
        // so the failing row can be found.
        SCOPED_TRACE(c.args.empty() ? "(none)" : c.args[0]);
        const CommandLine line = ParseCommandLine(c.args);
        EXPECT_EQ(line.help, c.help);
        EXPECT_EQ(line.version, c.version);
        EXPECT_EQ(line.fullScreenThisRun, c.fullScreen);
        EXPECT_EQ(line.userDir, c.userDir);
        EXPECT_EQ(line.error, c.error);
    }
    // The replay options carry their file; the last one given counts.
    const struct {
        std::vector<std::string> args;
        int kind;
        std::string path, error;
    } replays[] = {
        {{"--verify", "a.rpl"}, VerifyOption, "a.rpl", ""},
        {{"--replay", "b.rpl", "--windowed"}, WatchOption, "b.rpl", ""},
        {{"--replay", "b.rpl", "--verify", "c.rpl"}, VerifyOption, "c.rpl", ""},
        {{"--verify"}, NoReplayOption, "", "--verify needs FILE"},
    };
    // A later --verify replaces an earlier --replay's kind and path. A replay option with no file
    // leaves kind NoReplayOption and path empty, and sets the error.
    for (const auto& c : replays) {
        SCOPED_TRACE(c.args[0]);
        const CommandLine line = ParseCommandLine(c.args);
        EXPECT_EQ(line.replay.kind, c.kind);
        EXPECT_EQ(line.replay.path, c.path);
        EXPECT_EQ(line.error, c.error);
    }
    // The usage text is pinned exactly, and the help text must open with the same line.
    EXPECT_EQ(UsageLine(), "usage: knotrunner [--help] [--version] [--windowed] [--fullscreen] [--user-dir DIR] "
                           "[--replay FILE] [--verify FILE]");
    EXPECT_EQ(HelpLines().front(), UsageLine());
}

// Fixture that lets a test set or clear environment variables and puts them back afterwards.
class Folders : public TempFolderTest {
protected:
    void TearDown() override
    {
        // A name that had no value before the test is unset again rather than set to an empty
        // string.
        for (const auto& [name, value] : saved)
            if (value) setenv(name.c_str(), value->c_str(), 1);
            else unsetenv(name.c_str());
        TempFolderTest::TearDown();
    }
    void SetEnv(const std::string& name, const char* value)
    {
        // Only the first change to a name records its old value, so several SetEnv calls for one
        // name still restore the value from before the test.
        if (!saved.count(name)) {
            const char* old = std::getenv(name.c_str());
            saved[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        if (value) setenv(name.c_str(), value, 1);
        else unsetenv(name.c_str());
    }
    // Each touched name mapped to its value before the test, with nullopt meaning it was unset.
    std::map<std::string, std::optional<std::string>> saved;
};

TEST_F(Folders, BesideTheProgramOrInstalledWithAUserFolder)
{
    const std::string program = folder.string() + "/bin/";
    fs::create_directories(program);
    SetEnv("XDG_DATA_HOME", "/xdg");
    SetEnv("HOME", "/home/player");

    // Installed: the share folder, and the user's data folder.
    ProgramFolders installed = ChooseFolders(program, "");
    // With no Files folder beside the program, data is the share folder one level up from the
    // program's folder, and the user folder comes from XDG_DATA_HOME.
    EXPECT_EQ(installed.data, program + "../share/knotrunner/");
    EXPECT_EQ(installed.user, "/xdg/knotrunner/");
    SetEnv("XDG_DATA_HOME", nullptr);
    // With XDG_DATA_HOME unset, the user folder falls back to HOME/.local/share.
    EXPECT_EQ(ChooseFolders(program, "").user, "/home/player/.local/share/knotrunner/");
    SetEnv("XDG_DATA_HOME", "relative/is/ignored");
    // A relative XDG_DATA_HOME is treated exactly like an unset one.
    EXPECT_EQ(ChooseFolders(program, "").user, "/home/player/.local/share/knotrunner/");
    // A user folder given explicitly wins over the environment and gets a trailing slash added.
    EXPECT_EQ(ChooseFolders(program, "/mine").user, "/mine/");
    // Without HOME (a service, su without -l) the user database's home,
    // never the install's own folder.
    SetEnv("HOME", nullptr);
    // The expected home is read from the password database for the current user id, because HOME
    // is now unset.
    const passwd* me = getpwuid(getuid());
    ASSERT_NE(me, nullptr);
    EXPECT_EQ(ChooseFolders(program, "").user, std::string(me->pw_dir) + "/.local/share/knotrunner/");
    // In the installed layout a user folder is required, even when its path came from the password
    // database.
    EXPECT_TRUE(ChooseFolders(program, "").mustHaveUser);
    SetEnv("HOME", "/home/player");

    // A build tree or unpacked folder it may write: everything stays beside the program.
    fs::create_directories(program + "Files");
    // Once a Files folder exists beside the program, data is the program folder itself, no user
    // folder is chosen, and none is required.
    ProgramFolders beside = ChooseFolders(program, "");
    EXPECT_EQ(beside.data, program);
    EXPECT_EQ(beside.user, "");
    EXPECT_FALSE(beside.mustHaveUser);
    EXPECT_EQ(ChooseFolders(program, "/mine/").user, "/mine/");
    // Naming a user folder explicitly makes it required even beside the program.
    EXPECT_TRUE(ChooseFolders(program, "/mine/").mustHaveUser);

    // With no user folder, both the data line and the files-written line show the program's own
    // Files/ folder.
    const std::vector<std::string> version = VersionLines(beside);
    ASSERT_EQ(version.size(), 4u);
    EXPECT_EQ(version[0], "Knotrunner release 271");
    EXPECT_EQ(version[1], "data folder: " + program + "Files/");
    EXPECT_EQ(version[2], "files written to: " + program + "Files/");
    // rfind with a start position of 0 is a starts-with test, so only the beginning of the
    // libraries line is pinned.
    EXPECT_EQ(version[3].rfind("libraries: SDL ", 0), 0u);
}

TEST_F(Folders, AUserFolderIsMadeOrTheReasonGiven)
{
    WriteBytes("a-file", "");
    fs::create_directories("read-only");
    // Mode 0555 makes the folder unwritable for anyone but root. It is set back to 0755 at the end
    // so the temp folder can be removed.
    chmod("read-only", 0555);
    struct Case {
        std::string folder, problem;
    };
    const bool root = getuid() == 0; // root writes past the folder's rights
    // Paths with and without a trailing slash both work, and missing parent folders are made. A
    // path running through a plain file gives the system's "Not a directory" reason. An empty path
    // gives its own message.
    const std::vector<Case> cases = {
        {(folder / "new/deep/er").string(), ""},
        {(folder / "new/deep/er/").string(), ""},
        {(folder / "a-file/knotrunner/").string(), "Not a directory"},
        {(folder / "read-only/knotrunner/").string(), root ? "" : "Permission denied"},
        {"", "no home folder is known"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        EXPECT_EQ(UserFolderProblem(c.folder), c.problem);
        if (c.problem.empty()) {
            // On success a Files folder exists inside the user folder and is empty.
            EXPECT_EQ(PathKind(c.folder + "/Files"), 2);
            EXPECT_EQ(fs::directory_iterator(c.folder + "/Files"), fs::directory_iterator()) << "the probe stays";
        }
    }
    chmod("read-only", 0755);
}

// The platform starts in the temp folder with Files/271 in place. Settings are reset here and
// again before each table row.
class FullScreenThisRunOnly : public TempFolderTest {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        PlatformOptions options = HeadlessOptions();
        options.startFolder = folder.string();
        InitPlatform(options);
        fs::create_directories("Files/271");
        ResetSettingsDefaults();
    }
    void TearDown() override
    {
        // FullScreenThisRun is a global. It is set back to -1 (no command-line choice) so later
        // tests do not inherit a row's value.
        FullScreenThisRun = -1;
        TempFolderTest::TearDown();
    }
};

TEST_F(FullScreenThisRunOnly, TheSavedSettingStaysUnlessThePlayerChangesIt)
{
    struct Case {
        const char* saved;
        int thisRun, panelChoice;
        int inGame;
        const char* savedAfter;
    };
    // Columns: the saved line, the command-line choice (-1 none), the panel choice (-1 none), the
    // in-game value expected with no command-line choice, and the line expected in the file after
    // saving. For example, saved False with thisRun 1 plays full screen but still saves False.
    // Only the last row changes the file: saved True, run full screen, panel set to 0, so False is
    // written.
    const std::vector<Case> cases = {
        {"Fullscreen = False", 1, -1, 1, "Fullscreen = False"},  {"Fullscreen = True", 0, -1, 0, "Fullscreen = True"},
        {"Fullscreen = False", -1, -1, 0, "Fullscreen = False"}, {"Fullscreen = True", -1, -1, 1, "Fullscreen = True"},
        {"Fullscreen = True", 0, 1, 1, "Fullscreen = True"},     {"Fullscreen = False", 1, 0, 0, "Fullscreen = False"},
        {"Fullscreen = True", 1, 0, 0, "Fullscreen = False"}, // the panel's choice is kept
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.saved) + " / " + std::to_string(c.thisRun) + " / " + std::to_string(c.panelChoice));
        WriteBytes("Files/Setup.ini", std::string("[Graphics]\r\n") + c.saved + "\r\n");
        // Settings are reset before each row so the previous row's values cannot leak into this
        // one.
        ResetSettingsDefaults();
        FullScreenThisRun = c.thisRun;
        ChangeFolder((folder / "Files").string());
        LoadSetupForRun();
        // A command-line value of 0 or 1 replaces the saved setting for this run; with -1 the
        // saved value applies.
        EXPECT_EQ(Settings[Fullscreen], c.thisRun >= 0 ? c.thisRun : c.inGame);
        if (c.panelChoice >= 0) Settings[Fullscreen] = c.panelChoice;
        // The save is made from the 271 folder, yet the check reads Files/Setup.ini. The last row
        // shows the saved value reaching that file.
        ChangeFolder("271");
        SaveSetupForRun();
        ChangeFolder(folder.string());
        // Whole lines are compared, so the exact "Fullscreen = X" spelling matters.
        const std::vector<std::string> lines = SplitLines(ReadBytes("Files/Setup.ini"));
        EXPECT_NE(std::find(lines.begin(), lines.end(), c.savedAfter), lines.end());
    }
}

} // namespace
