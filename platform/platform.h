// platform.h - the one door between the game and the machine.
//
// Owns the window and its renderer (three back ends), images and fonts, the
// audio outputs and channels, keyboard/mouse/joystick input, files, folders and
// text streams, the clock, the seeded random generator and the process exit.
// Everything above platform/ calls only what this header lists; no other header
// of the project includes SDL2, OpenAL, FreeType, libpng or libvorbis.
//
// Use: InitPlatform once, then SelectGraphicsDriver + OpenGraphics, draw every
// frame and Flip. Headless mode (HeadlessOptions) is the same code with SDL's
// dummy video driver and the software renderer, no audio device, a virtual
// clock that SleepMillis advances at once, and input injected by the Inject*
// and ScheduleInput calls; a whole session then replays deterministically.
// With PlatformOptions::userFolder set (an installed, read-only data folder)
// every file is written under the user folder and read from there or, when
// it is not there, from the same place in the data folder.
//
// Failures are quiet: a load that fails gives an empty handle, which draws or
// plays nothing; an open that fails gives an empty stream; no call here throws,
// except EndProgram in headless mode (ProgramEnded hands control back to the
// test that started the program).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// ---------------------------------------------------------------------------
// Start-up and test control

struct TGraphicsMode {
    int width = 0, height = 0, depth = 0, refresh = 0;
};

struct PlatformOptions {
    std::string videoDriver;   // "" = the system's (x11/wayland); "dummy" = no display
    bool virtualClock = false; // time only moves when the program sleeps
    bool audioDevice = true;   // false: mix nowhere, hear nothing, fail nothing
    bool endThrows = false;    // EndProgram throws ProgramEnded instead of exiting
    std::string startFolder;   // "" = the executable's folder (where "Files/" lives)
    // "" = everything is read and written in startFolder. Otherwise the
    // program's writable twin of startFolder: the current folder lives here,
    // so every file written lands here, and whatever is not found here is
    // read from the same place under startFolder (created here on entry).
    std::string userFolder;
    std::vector<TGraphicsMode> displayModes; // if set, the display offers exactly these
    double virtualMicrosPerQuad = 0;         // with the virtual clock: drawing costs this much time
};

struct ProgramEnded { // thrown by EndProgram when endThrows is set
    int status = 0;
};

PlatformOptions HeadlessOptions();                 // dummy video, virtual clock, no audio, throws
void InitPlatform(const PlatformOptions& options); // safe to call again: resets input, clock and audio
void ShutdownPlatform();                           // closes graphics and audio (tests)
std::string ProgramFolder();                       // folder holding the executable, ends in "/"
// Why no window can be opened with that video driver ("" = the system's), or
// "" when one can. Checked before InitPlatform, so nothing else (audio) starts
// on a machine without a display.
std::string DisplayProblem(const std::string& videoDriver);
// $XDG_DATA_HOME/name/ (default $HOME/.local/share/name/, with the home
// folder from the user database when HOME is unset), ends in "/"; "" when
// no home folder is known.
std::string UserDataFolder(const std::string& name);
// Why no file can be written in folder's "Files/" (made, parents and all,
// when missing): the system's reason, "" when a file can be made there.
std::string UserFolderProblem(const std::string& folder);
bool FolderWritable(const std::string& path);        // the current user may create files in it
std::string AbsoluteFolder(const std::string& path); // full path ending in "/"; "" if it does not exist
// One line per library in use, "SDL 2.26.5" style, linked versions where the
// library tells them.
std::vector<std::string> LibraryVersions();

// Injected input goes through the same event queue as real input.
void InjectKey(int keyCode, bool down);
void InjectChar(int character);                // a Unicode code point, typed as text
void InjectMouseButton(int button, bool down); // 1 left, 2 right, 3 middle
void InjectPointer(int windowX, int windowY);  // window pixels
void InjectCloseRequest();
// A virtual pad plugged in (port, or -1 when every port is taken) or pulled out;
// the same name plugged in again is the same pad and gets its old port back.
int AttachVirtualJoystick(const std::string& name, int axes, int buttons, int hats);
void DetachVirtualJoystick(int port);
void InjectJoystickAxis(int port, int axis, double value); // value -1..1
void InjectJoystickButton(int port, int button, bool down);
void InjectJoystickHat(int port, double fraction); // -1 centred, else 0..1 of a turn
// Runs action once the clock reaches atMillis, from whichever input poll,
// sleep or flip comes first after that moment.
void ScheduleInput(int32_t atMillis, std::function<void()> action);
void ClearScheduledInput();
int PresentCount(); // frames presented by Flip since InitPlatform
// The output in use vanishes as an unplugged headset would; the game goes on
// on another output or silently.
void InjectAudioDeviceLoss();

// ---------------------------------------------------------------------------
// Graphics context and window

// The three back ends, numbered as the graphics setting counts them. The
// player knows them by the labels of the settings file and the settings
// panel: OpenGLDriver is "OpenGL", GLES2Driver "DX9" in Setup.ini and
// "DirectX 9" on the panel, SoftwareDriver "DX7" and "DirectX 7". Those labels
// belong to the settings file's format and the panel, and existing files must
// keep their meaning, so only the names here say what each back end is.
constexpr int OpenGLDriver = 0;   // our batched OpenGL renderer
constexpr int GLES2Driver = 1;    // SDL's OpenGL ES 2 renderer (WebGL in a browser)
constexpr int SoftwareDriver = 2; // our own software rasteriser
constexpr int GraphicsBackBuffer = 2;

void SelectGraphicsDriver(int backEnd, int flags = GraphicsBackBuffer);
int ActiveGraphicsDriver(); // back end really in use after fallbacks, -1 when closed
std::vector<TGraphicsMode> ListGraphicsModes();
bool GraphicsModeExists(int width, int height, int depth, int refresh);
void SetWindowCaption(const std::string& caption); // used by the next OpenGraphics
struct TPixmap;
void SetWindowIcon(const TPixmap& icon); // likewise; an empty pixmap: none
bool OpenGraphics(int width, int height, int depth, int refresh, int flags);
void CloseGraphics();
int WindowPixelWidth(); // real size of the drawable, 0 when closed
int WindowPixelHeight();
void SetVirtualResolution(double width, double height);
void Flip(int sync); // 0 at once, -1 paced to the refresh rate
void Cls();
void HidePointer();
void ShowPointer();
void MovePointer(double x, double y);
bool CloseRequested();

// ---------------------------------------------------------------------------
// Draw state

constexpr int MaskBlend = 1;
constexpr int SolidBlend = 2;
constexpr int AlphaBlend = 3;
constexpr int LightBlend = 4;
constexpr int ShadeBlend = 5;

struct FontData;
using TFont = std::shared_ptr<FontData>;

void SetColor(int red, int green, int blue);
void SetAlpha(double alpha);
void SetBlend(int mode);
void SetDrawScale(double x, double y);
void SetDrawRotation(double degrees);
void GetDrawScale(double& x, double& y);
double GetDrawAlpha();
int GetDrawBlend();
void SetDrawFont(const TFont& font);

// ---------------------------------------------------------------------------
// Images and drawing

constexpr int MaskedImage = 1;
constexpr int FilteredImage = 2;
constexpr int DynamicImage = 8;
constexpr int SmoothFont = 4;

struct ImageData;
using TImage = std::shared_ptr<ImageData>;

// CPU-side picture, rows top to bottom, 4 bytes per pixel in R, G, B, A order.
struct TPixmap {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
};

void SetAutoMidHandle(bool on);
TImage LoadImage(const std::string& path, int flags);
TImage LoadAnimImage(const std::string& path, int cellWidth, int cellHeight, int firstCell, int cellCount, int flags);
TImage CreateImage(int width, int height, int frames, int flags);
int ImageWidth(const TImage& image);
int ImageHeight(const TImage& image);
int ImageFrames(const TImage& image);
void GrabImage(const TImage& image, int x, int y, int frame); // window pixels
TPixmap GrabPixmap(int x, int y, int width, int height);      // window pixels
// False when nothing could be written; why (when given) then says what went
// wrong in a few words ("Permission denied", "Is a directory").
bool SavePixmapPNG(const TPixmap& pixmap, const std::string& path, int compression, std::string* why = nullptr);
TPixmap LoadPixmapPNG(const std::string& path); // empty on failure
TFont LoadFont(const std::string& path, int pixelSize, int style);

void DrawRect(double x, double y, double width, double height);
void DrawLine(double x1, double y1, double x2, double y2);
void DrawOval(double x, double y, double width, double height);
void DrawString(const std::string& text, double x, double y);
int StringWidth(const std::string& text);
int FontLineHeight();
void DrawImageFrame(const TImage& image, double x, double y, int frame);

// ---------------------------------------------------------------------------
// Sound

struct SoundData;
struct ChannelData;
using TSound = std::shared_ptr<SoundData>;
using TChannel = std::shared_ptr<ChannelData>;

constexpr int AudioMixRate = 44100; // the program's own mixer, stereo float

// "FreeAudio <SDL back end>" for every SDL back end that opens (SDL's "disk"
// and "dummy" only when SDL_AUDIODRIVER names them), or "FreeAudio silent";
// then "OpenAL Default" and "OpenAL <device>" for each device OpenAL names,
// listed without opening them. EnableOpenAL tells, once, whether OpenAL opens.
std::vector<std::string> ListAudioDrivers();
bool AudioDriverExists(const std::string& name);
bool EnableOpenAL();
bool SelectAudioDriver(const std::string& name);
std::string SelectedAudioDriver();
TSound LoadSound(const std::string& path, int flags);
int SoundFrames(const TSound& sound); // length in sample frames at its own rate
int SoundRate(const TSound& sound);
TChannel AllocChannel();
void CueSound(const TSound& sound, const TChannel& channel);
void SetChannelVolume(const TChannel& channel, double volume);
void SetChannelPan(const TChannel& channel, double pan);
void SetChannelRate(const TChannel& channel, double rate);
void SetChannelPaused(const TChannel& channel, bool paused);
bool ChannelPlaying(const TChannel& channel);
void StopChannel(const TChannel& channel);
// What a channel was last set to (empty sound and zeros for an empty handle).
TSound ChannelSound(const TChannel& channel);
double ChannelVolume(const TChannel& channel);
double ChannelPan(const TChannel& channel);
double ChannelRate(const TChannel& channel);
// Mixes the next frames of every channel of the program's own mixer into
// out (interleaved stereo at AudioMixRate), as the audio device would hear them.
void MixAudio(float* out, int frames);

// ---------------------------------------------------------------------------
// Input (key codes are Windows virtual-key numbers)

// The keys the program names; letters and digits are their upper-case
// characters ('Z' = 90, '1' = 49), F1..F12 run on from 112.
constexpr int KeyBackspace = 8, KeyTab = 9, KeyEnter = 13, KeyEscape = 27, KeySpace = 32;
constexpr int KeyLeft = 37, KeyUp = 38, KeyRight = 39, KeyDown = 40;
constexpr int Key1 = '1', Key2 = '2', Key3 = '3';
constexpr int KeyC = 'C', KeyD = 'D', KeyV = 'V', KeyW = 'W', KeyX = 'X', KeyZ = 'Z';
constexpr int KeyF1 = 112, KeyF2 = 113, KeyF3 = 114, KeyF4 = 115, KeyF11 = 122, KeyF12 = 123;
constexpr int KeyLeftShift = 160, KeyRightShift = 161, KeyLeftControl = 162, KeyRightControl = 163;
constexpr int KeyLeftAlt = 164, KeyRightAlt = 165;

constexpr int JoyAxisX = 0, JoyAxisY = 1, JoyAxisZ = 2, JoyAxisR = 3, JoyAxisU = 4, JoyAxisV = 5;

int KeyWasHit(int keyCode);
bool KeyIsDown(int keyCode);
int NextTypedChar();
void FlushInput();
int MouseWasHit(int button);
bool MouseIsDown(int button);
double PointerX();
double PointerY();
// Ports are kept for the run: an unplugged joystick keeps its port, name and
// button mask, reads as released, and gets the same port back when plugged
// in again; a new one takes the next port. JoystickCount counts ports.
int JoystickCount();
bool JoystickConnected(int port);
std::string JoystickName(int port);
uint32_t JoystickButtons(int port);
bool JoystickButtonDown(int button, int port);
double JoystickAxis(int axis, int port);
double JoystickHat(int port);

// ---------------------------------------------------------------------------
// Files, folders and streams (8-bit text; lines written end in CR LF)

struct StreamData;
using TStream = std::shared_ptr<StreamData>;

int PathKind(const std::string& path); // 0 nothing, 1 file, 2 folder
bool ChangeFolder(const std::string& path);
std::string CurrentFolder();
bool MakeFolder(const std::string& path);
bool DeleteFile(const std::string& path);
bool RenameFile(const std::string& from, const std::string& to); // replaces `to` atomically
int64_t FileSize(const std::string& path);                       // bytes of a file, -1 when it is no file
int64_t FileWrittenNanos(const std::string& path);               // last write, ns since 1970; -1 when no file
std::vector<std::string> ListFolder(const std::string& path);    // entry names, sorted; empty on failure
// Only a regular file is opened for reading, never a device or a pipe, and
// none larger than maxBytes (-1: no limit); reading stops at maxBytes even
// if the file grows meanwhile. A pipe at either path fails instead of blocking.
TStream OpenRead(const std::string& path, int64_t maxBytes = -1);
TStream OpenWrite(const std::string& path); // never through a link: one at path fails
// A line without its end; with maxLength >= 0, no more than that many of its
// characters are kept (the rest of the line is still read past).
std::string ReadLine(const TStream& stream, int64_t maxLength = -1);
void WriteLine(const TStream& stream, const std::string& text);
bool Eof(const TStream& stream);
bool FlushStream(const TStream& stream); // hands buffered bytes to the system; false on failure
bool CloseStream(const TStream& stream); // flushes to the disk and closes; false if any write failed

// Replaces the file at path with the lines (CR LF each), in the first way
// the folder allows: a new file at tempName renamed over it; a new file of a
// unique name (mkstemp) in the same folder renamed over it; or, only when
// the folder's rights refuse new files (EACCES, EPERM, EROFS), the file's
// bytes overwritten in place (the new length reserved first, written, cut to
// length, synced). Anything else - a full disk, no free inodes, a temporary
// made but not filled - ends the attempt, leaving the old file as it was.
// Temporaries are always new files (a link at their name is removed, never
// written through); unique ones a crashed save left behind are removed, and
// the folder is synced after the rename.
constexpr int NotSaved = 0, SavedBeside = 1, SavedBesideUnique = 2, SavedInPlace = 3;
int SaveFileLines(const std::string& path, const std::string& tempName, const std::vector<std::string>& lines);

// Advisory locks (flock) on a file in the data folder and on the folder
// itself, held until the process ends or locks again: FolderLockedElsewhere
// when another process holds either, FolderLockUnavailable when neither can
// be taken. The folder's lock holds where no lock file can be made; a link
// at the lock file's name is replaced by a file, never followed.
constexpr int FolderLocked = 1, FolderLockedElsewhere = 0, FolderLockUnavailable = -1;
int LockDataFolder(const std::string& lockPath);

// ---------------------------------------------------------------------------
// Files handed to and from the player
//
// A browser's player has no folder to look in: a file is offered to them as a
// download, and one they drop on the page comes in. On the desktop the player
// has the files themselves and nothing is offered or dropped.

bool DownloadsOffered();                     // the platform can hand files out
void OfferDownload(const std::string& path); // a copy, under its own name
// A file dropped on the window since the last call, as a path the program
// can open; "" when none.
std::string TakeDroppedFile();

// ---------------------------------------------------------------------------
// Leaving at once: SIGTERM, SIGHUP or a lost display connection
//
// A signal is noted and acted on at the next input poll; a lost display is
// acted on where the display library reports it. Either way the handler (set
// by the program) saves what it can, and the process ends with _Exit, so no
// destructor touches renderer state that may be gone.
constexpr int LostDisplayExitStatus = 3;
void SetLeaveHandler(std::function<void(const std::string& why, int status)> handler);
[[noreturn]] void LeaveAtOnce(const std::string& why, int status);

// ---------------------------------------------------------------------------
// Clock, dates and random numbers

int32_t TickMillis();
void SleepMillis(int ms);
std::string DateText(); // "07 Mar 2026" in English whatever the locale
std::string TimeText(); // "13:05:09"
void SeedRandom(int32_t seed);
// The generator's whole state: SeedRandom(CurrentRandomSeed()) resumes the
// sequence exactly where it stands (replays rely on it).
int32_t CurrentRandomSeed();
int RandomInt(int min, int max);
double RandomFloat(double min, double max);

// ---------------------------------------------------------------------------
// Memory statistics, tracing and exit

int64_t MemoryInUse();
int64_t ReclaimMemory();
void DebugTrace(const std::string& text);
[[noreturn]] void EndProgram(int status = 0); // the process exit status

// ---------------------------------------------------------------------------
// Text and number rules (positions count from 1; 8-bit text)

int TextToInt(const std::string& text);    // " -12abc" -12, "$ff" 255, "%101" 5, "abc" 0
std::string Trim(const std::string& text); // drops codes below 33 at both ends
std::string Upper(const std::string& text);
std::string Lower(const std::string& text);
int FindText(const std::string& text, const std::string& what, int from = 1); // 0 if absent
std::string Mid(const std::string& text, int pos, int length = -1);           // negative: to the end
std::string Left(const std::string& text, int count);
std::string Right(const std::string& text, int count);
std::string ReplaceAll(const std::string& text, const std::string& what, const std::string& with);
double SinDeg(double degrees);
double CosDeg(double degrees);
