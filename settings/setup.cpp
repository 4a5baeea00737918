// setup.cpp - the settings file's reader and writer.
#include "setup.h"

#include "core/draw.h"
#include "core/globals.h"
#include "core/log.h"
#include "core/upcalls.h"

#include "platform.h"
#include "slots.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

// Filled by LoadSetup from ListAudioDrivers and rebuilt on every call. Settings[AudioDriver] is an
// index into this list, and the saved file names the driver by its entry here.
std::vector<std::string> AudioDriverNames;

namespace {

constexpr const char* SetupFile = "Setup.ini";
// SaveFileLines writes this file beside SetupFile before it replaces SetupFile.
constexpr const char* SetupTempFile = "Setup.ini.new";

// The folder whose file was there but could not be read (another user's,
// say): the defaults in memory must not replace settings never seen.
std::string UnreadableIn;

// Only the name is upper-cased, so the prefix must be given in upper case: "OpenAL Soft" matches
// "OPENAL".
bool StartsWith(const std::string& name, const std::string& prefix)
{
    return Upper(Left(name, static_cast<int>(prefix.size()))) == prefix;
}

// Negative numbers count as positive; the one 32-bit value without a
// positive twin stays the largest number instead of overflowing.
int AbsNumber(const std::string& text)
{
    // For example, "-5" gives 5, and -2147483648 gives 2147483648 as a 64-bit value, which is then
    // clamped to 2147483647.
    int64_t value = std::abs(static_cast<int64_t>(TextToInt(text)));
    return static_cast<int>(std::min<int64_t>(value, INT32_MAX));
}

void ApplyKey(const std::string& value)
{
    // "Key=12,57" passes the value "12,57", which binds slot 12 to code 57. AbsNumber never gives
    // a negative slot, so only slots above 99 are ignored.
    int slot = AbsNumber(Trim(SplitField(value, ",", 1)));
    int code = AbsNumber(Trim(SplitField(value, ",", 2)));
    if (slot >= 0 && slot <= 99) At(KeyBinding, slot) = code;
}

} // namespace

bool ApplySetupLine(const std::string& line)
{
    // The key is upper-cased, so "fullscreen = on" matches. The value keeps its case, which the
    // exact driver-name match below depends on.
    std::string key = Upper(Trim(SplitField(line, "=", 1)));
    std::string value = Trim(SplitField(line, "=", 2));
    bool namedDriver = false;
    // The name must equal a listed entry exactly; with duplicates, the last one wins. namedDriver
    // is set even when nothing matches, so an unknown name keeps the current index and also skips
    // the automatic choice.
    if (key == "AUDIODRIVER") {
        for (size_t i = 0; i < AudioDriverNames.size(); ++i)
            if (AudioDriverNames[i] == value) Settings[AudioDriver] = static_cast<int>(i);
        namedDriver = true;
    }
    // Only TRUE or ON change the setting. "False" leaves Fullscreen as it was instead of clearing
    // it.
    if (key == "FULLSCREEN" && (Upper(value) == "TRUE" || Upper(value) == "ON")) {
        Settings[Fullscreen] = 1;
        Log("\tSetting to Fullscreen");
    }
    // Both spellings are accepted. Any other value, including "OpenGL", which is index 0 when
    // saving, leaves GfxEngine unchanged.
    if (key == "GFX ENGINE" || key == "GFXENGINE") {
        if (Upper(value) == "DX9") Settings[GfxEngine] = 1, Log("\tDirectX 9 Mode");
        if (Upper(value) == "DX7") Settings[GfxEngine] = 2, Log("\tDirectX 7 Mode");
    }
    if (key == "WIDTH") Settings[ModeWidth] = AbsNumber(value);
    if (key == "HEIGHT") Settings[ModeHeight] = AbsNumber(value);
    // The key alone turns frame skipping on; its value is never looked at.
    if (key == "ESS") {
        Settings[FrameSkip] = 1;
        Log("\tAssuming Emergency Slow System values.");
    }
    if (key == "KEY") ApplyKey(value);
    // The volumes are stored as read, with no clamping to 0..100.
    if (key == "MASTER") Settings[MasterVolume] = AbsNumber(value);
    if (key == "SOUND") Settings[SoundVolume] = AbsNumber(value);
    if (key == "MUSIC") Settings[MusicVolume] = AbsNumber(value);
    return namedDriver;
}

// The first OPENAL or FREE name is taken once, and every DIRECT name overrides it. So {"FreeX",
// "OpenAL", "DirectSound"} gives 2, {"OpenAL", "FreeX"} gives 0, and no match returns `current`.
int ChooseAudioDriver(const std::vector<std::string>& names, int current)
{
    bool chosen = false;
    for (size_t i = 0; i < names.size(); ++i) {
        if ((StartsWith(names[i], "OPENAL") || StartsWith(names[i], "FREE")) && !chosen) {
            current = static_cast<int>(i);
            chosen = true;
        }
        // The last DirectSound-style output wins over everything.
        if (StartsWith(names[i], "DIRECT")) current = static_cast<int>(i), chosen = true;
    }
    return current;
}

namespace {

// Reads the file line by line; true when a line named the audio driver.
bool ReadSetupFile()
{
    TStream in = OpenRead(SetupFile, SetupFileLimit);
    if (!in) {
        Log("Could not read Setup.ini, keeping the default settings.");
        // Records the folder so that SaveSetup refuses to overwrite a file it never saw.
        UnreadableIn = CurrentFolder();
        return false;
    }
    Log("\tReading Setup File");
    bool namedDriver = false;
    // ReadLine is called once before the first Eof check, so even an empty file passes one line
    // through ApplySetupLine.
    do {
        if (ApplySetupLine(ReadLine(in))) namedDriver = true;
    } while (!Eof(in));
    CloseStream(in);
    return namedDriver;
}

std::string DriverName(int index)
{
    // An out-of-range index gives "", so the saved file then has "AudioDriver = " with no name,
    // and no driver by that name is looked up.
    if (index < 0 || index >= static_cast<int>(AudioDriverNames.size())) return "";
    return At(AudioDriverNames, index);
}

void SelectChosenDriver()
{
    std::string name = DriverName(Settings[AudioDriver]);
    Log("Setting Audio Driver");
    DebugTrace("?" + name);
    if (AudioDriverExists(name)) {
        // An OpenAL driver is selected only if EnableOpenAL succeeds. A missing driver selects
        // nothing, and the log shows whatever output is in use.
        if (!StartsWith(name, "OPENAL")) SelectAudioDriver(name);
        else if (EnableOpenAL()) SelectAudioDriver(name);
    }
    DebugTrace("!");
    // The one place a player without sound can see what was used instead.
    Log("\tAudio Output : " + SelectedAudioDriver());
    Log("Set Audio Driver");
    Log("");
}

} // namespace

void LoadSetup()
{
    AudioDriverNames = ListAudioDrivers();
    for (const std::string& name : AudioDriverNames) DebugTrace(name);
    bool namedDriver = false;
    // Cleared so that a folder recorded by an earlier load cannot block a later save.
    UnreadableIn.clear();
    // When the file is absent nothing is read, so the driver is always chosen automatically.
    if (PathKind(SetupFile) != 0) namedDriver = ReadSetupFile();
    if (!namedDriver) Settings[AudioDriver] = ChooseAudioDriver(AudioDriverNames, Settings[AudioDriver]);
    SelectChosenDriver();
    Log("\tRequested Resolution : " + std::to_string(Settings[ModeWidth]) + "x" + std::to_string(Settings[ModeHeight]));
    Log("\tSetup Loaded");
    Log("");
}

std::vector<std::string> SetupFileLines()
{
    std::vector<std::string> lines = {"[Graphics]"};
    // A Fullscreen value other than 0 or 1 writes no line, and reading then keeps the default.
    if (Settings[Fullscreen] == 0) lines.push_back("Fullscreen = False");
    if (Settings[Fullscreen] == 1) lines.push_back("Fullscreen = True");
    const char* engines[3] = {"OpenGL", "DX9", "DX7"};
    // An out-of-range engine index writes no line at all.
    if (Settings[GfxEngine] >= 0 && Settings[GfxEngine] <= 2)
        lines.push_back(std::string("GFX Engine = ") + engines[Settings[GfxEngine]]);
    lines.push_back("Width=" + std::to_string(Settings[ModeWidth]));
    lines.push_back("Height=" + std::to_string(Settings[ModeHeight]));
    if (Settings[FrameSkip] == 1)
        lines.push_back("ESS=1 ; This is a slow system, and things must run a wee bit slower for it.  Awww..");
    lines.push_back("");
    lines.push_back("[Audio]");
    lines.push_back("Master = " + std::to_string(Settings[MasterVolume]));
    lines.push_back("Sound = " + std::to_string(Settings[SoundVolume]));
    lines.push_back("Music = " + std::to_string(Settings[MusicVolume]));
    lines.push_back("AudioDriver = " + DriverName(Settings[AudioDriver]));
    // Every available driver is listed as a comment line, so a user can copy a valid name.
    for (const std::string& name : AudioDriverNames) lines.push_back("; AudioDriver = " + name);
    lines.push_back("");
    lines.push_back("[Controls]");
    // Only positive codes are written. A slot bound to 0 is left out and keeps its start-up value
    // on the next load.
    for (int slot = 0; slot < 100; ++slot)
        if (At(KeyBinding, slot) > 0)
            lines.push_back("Key=" + std::to_string(slot) + "," + std::to_string(At(KeyBinding, slot)));
    return lines;
}

void SaveSetup()
{
    // Back to exactly where we were, and up only into the data folder (the
    // one holding the game's folder): with the game's folder missing, ".."
    // would lead out of the data folder.
    std::string startedIn = CurrentFolder();
    ChangeFolder("..");
    // Writing goes ahead only when GameFolderName is seen from here as PathKind 2.
    bool inDataFolder = PathKind(GameFolderName()) == 2;
    bool unreadableHere = !UnreadableIn.empty() && CurrentFolder() == UnreadableIn;
    bool mayWrite = inDataFolder && !unreadableHere;
    // When writing is refused, SaveFileLines is not called, but the log line and the on-screen
    // message are the same as for a failed write.
    if (!mayWrite || SaveFileLines(SetupFile, SetupTempFile, SetupFileLines()) == NotSaved) {
        Log("Could not write Setup.ini, the settings were not saved.");
        Call(Up.AddMessage, std::string("Settings could not be saved"), 1);
    }
    // Runs in every case, so the caller is back in the folder it started in.
    ChangeFolder(startedIn);
}
