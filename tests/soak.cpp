// Soak: the whole program in-process on the headless platform for SoakFrames
// frames (below) of random but reproducible input across the title, games,
// the pause menu, the settings panel (with "Apply" and rebinding), the name
// entry and screenshots, ending through the closing screen. It prints the frames run
// and the heap in use after warm-up and at the end, and checks that the heap
// stays flat and that the files written at the end read back as they were.
// Every game's replay is kept aside as it is written (the folder itself keeps
// only the best and newest) and verified at the end: each must reproduce its
// score, level and frame count.
#include "program_support.h"

#include "core/frame.h"
#include "core/globals.h"
#include "core/startup.h"
#include "core/upcalls.h"
#include "game/commandline.h"
#include "game/effects.h"
#include "game/replay.h"
#include "scores/records.h"
#include "scores/scorefile.h"
#include "settings/setup.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <random>

namespace {

// The soak's length, stated here only; KNOTRUNNER_SOAK_FRAMES shortens (or
// lengthens) the run for a quick look.
const long SoakFrames =
    std::getenv("KNOTRUNNER_SOAK_FRAMES") ? std::atol(std::getenv("KNOTRUNNER_SOAK_FRAMES")) : 100000;
const long WarmUpFrames = SoakFrames / 10;
constexpr int TickMillisStep = 40;

long Frames = 0;
int64_t WarmHeap = 0;

class Soak : public ProgramTest {
protected:
    std::mt19937 rng{20261212};

    int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }

    void HoldKey(int32_t at, int key, int ms)
    {
        ScheduleInput(at, [key] { InjectKey(key, true); });
        ScheduleInput(at + ms, [key] { InjectKey(key, false); });
    }

    void Click(int32_t at, int x, int y)
    {
        ScheduleInput(at, [x, y] {
            InjectPointer(x, y);
            InjectMouseButton(1, true);
        });
        ScheduleInput(at + 30, [] { InjectMouseButton(1, false); });
    }

    // One random input; Escape only where it cannot leave the program.
    void RandomAction(int32_t now)
    {
        static constexpr int Directions[] = {KeyLeft, KeyUp, KeyRight, KeyDown};
        static constexpr int Keys[] = {KeyZ, KeyX, KeyEnter, KeyTab, KeyF11, KeyF12, KeySpace, KeyBackspace, 'A', 'Q'};
        int roll = Pick(100);
        if (roll < 35) HoldKey(now, Directions[Pick(4)], 20 + Pick(200));
        else if (roll < 55) HoldKey(now, Keys[Pick(10)], 20 + Pick(120));
        else if (roll < 62 && InGame != OutsideGame) HoldKey(now, KeyEscape, 30 + Pick(100));
        else if (roll < 70) InjectChar(32 + Pick(95));
        else if (roll < 85) InjectPointer(Pick(160), Pick(120));
        else if (roll < 92) Click(now, Pick(160), Pick(120));
        else if (roll < 94) ResetBindingDefaults(); // undo wild rebinding now and then
        else if (roll < 95) Settings[FrameSkip] = 1 - Settings[FrameSkip];
    }

    // "Apply" on the settings panel, the slow path that reopens everything.
    void ApplySoon(int32_t at)
    {
        ScheduleInput(at, [] { SettingsOpen = PanelClosed; });
        HoldKey(at + 100, 9, 40); // Tab: slide in
        Click(at + 800, 4, 36);   // "Apply", logical (32, 288)
    }

    // After the soak: leave any game and the name entry, then the title.
    void Finish(int32_t now)
    {
        if (InGame == GameRunning) HoldKey(now, 27, 60);
        else if (InGame == GamePaused) {
            HoldKey(now, 38, 40);
            HoldKey(now + 200, 32, 40);
        } else if (SettingsOpen == PanelOpen) HoldKey(now, 9, 40);
        else HoldKey(now, 13, 40), HoldKey(now + 300, 27, 60), HoldKey(now + 3500, 32, 60);
    }

    // Copies of every replay written, verified once the program has ended.
    void KeepReplays()
    {
        std::filesystem::create_directories(folder / "kept");
        ReplayStored = [this](const std::string& path) {
            std::filesystem::path copy = folder / "kept" / (std::to_string(++kept) + ".rpl");
            std::filesystem::copy_file(path, copy);
        };
    }

    void VerifyKeptReplays()
    {
        ReplayStored = nullptr;
        ClearScheduledInput();
        CloseGraphics(); // checking draws nothing
        std::array<int, 3> byMode{};
        int matched = 0, paused = 0, reseeded = 0;
        long frames = 0;
        auto start = std::chrono::steady_clock::now();
        for (int i = 1; i <= kept; ++i) {
            std::string path = (folder / "kept" / (std::to_string(i) + ".rpl")).string();
            Replay r;
            std::string reason, line;
            ASSERT_TRUE(ReadReplay(path, r, reason)) << reason;
            int code = VerifyReplay(path, line);
            EXPECT_EQ(code, 0) << "game " << i << ": " << line;
            if (code == 0) ++matched;
            byMode[static_cast<size_t>(r.mode)] += 1;
            frames += static_cast<long>(r.frames);
            for (const ReplayRun& run : r.runs) {
                if (run.event && run.pause != 0) ++paused;
                if (run.event && run.pause == 0) ++reseeded;
            }
        }
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf(
            "soak: %d of %d replays verified (Easy %d, Medium %d, Hard %d; %ld game frames, %d pause menu choices,"
            " %d other reseeds) in %.1f s\n",
            matched, kept, byMode[0], byMode[1], byMode[2], frames, paused, reseeded, seconds);
        EXPECT_EQ(matched, kept);
        EXPECT_GT(kept, 10) << "the soak should have recorded many games";
    }

    int kept = 0;

    void Drive()
    {
        int32_t now = TickMillis();
        if (Frames < SoakFrames) {
            RandomAction(now);
            if (Frames % (SoakFrames / 3) < 3 && Frames > 1000) ApplySoon(now + 50);
        } else {
            Finish(now);
        }
        ScheduleInput(now + (Frames < SoakFrames ? TickMillisStep : 1000), [this] { Drive(); });
    }
};

TEST_F(Soak, HundredThousandFramesOfRandomInput)
{
    Frames = 0;
    // Small sizes of every aspect ratio: the panel may switch between them.
    options.displayModes = {{160, 120, 32, 60}, {160, 90, 32, 60}, {160, 100, 32, 60}};
    ScheduleInput(5000, [this] { Drive(); });
    KeepReplays();
    auto start = std::chrono::steady_clock::now();
    int64_t startHeap = MemoryInUse();
    EXPECT_THROW(
        {
            InitPlatform(options);
            WireUpcalls();
            ResetRunState();
            // Every frame starts with the popups: count frames there.
            Up.DrawScorePopups = [start] {
                if (++Frames == WarmUpFrames) WarmHeap = MemoryInUse();
                if (Frames % 2000 == 0)
                    std::fprintf(
                        stderr, "soak: frame %ld at %.1f s, screen %d, window %dx%d, panel %d, heap %lld\n", Frames,
                        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), InGame,
                        WindowWidth, WindowHeight, SettingsOpen, static_cast<long long>(MemoryInUse()));
                DrawScorePopups();
            };
            StartProgram();
        },
        ProgramEnded);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    int64_t endHeap = MemoryInUse();
    auto mb = [](int64_t bytes) { return static_cast<double>(bytes) / 1048576.0; };
    std::printf(
        "soak: %ld frames in %.1f s; heap in use %.2f MB at start, %.2f MB after %ld frames, %.2f MB at the end;"
        " %zu score records, %d frames presented\n",
        Frames, seconds, mb(startHeap), mb(WarmHeap), WarmUpFrames, mb(endHeap), LocalScores.size(), PresentCount());
    EXPECT_GE(Frames, SoakFrames);
    EXPECT_LT(endHeap - WarmHeap, 8 << 20) << "the heap grew during the soak";

    // The files written at the end read back as the program left them.
    std::filesystem::current_path(folder / "Files");
    auto settings = Settings;
    auto bindings = KeyBinding;
    std::list<Scores> scores = LocalScores;
    ResetSettingsDefaults();
    LoadSetup();
    for (int slot : {Fullscreen, GfxEngine, ModeWidth, ModeHeight, FrameSkip, MasterVolume, SoundVolume, MusicVolume})
        EXPECT_EQ(Settings[static_cast<size_t>(slot)], settings[static_cast<size_t>(slot)]) << slot;
    for (size_t slot = 0; slot < 100; ++slot) {
        if (bindings[slot] > 0) {
            EXPECT_EQ(KeyBinding[slot], bindings[slot]) << slot;
        }
    }
    std::filesystem::current_path("271");
    StartScores();
    LoadScores();
    ASSERT_EQ(LocalScores.size(), scores.size());
    auto a = LocalScores.begin();
    for (const Scores& b : scores) {
        EXPECT_EQ(a->Score, b.Score);
        EXPECT_EQ(a->Name, b.Name);
        EXPECT_EQ(a->Timestamp, b.Timestamp);
        EXPECT_EQ(a->Quit, b.Quit);
        ++a;
    }
    EXPECT_GT(scores.size(), 10u) << "the soak should have played many games";
    VerifyKeptReplays();
}

} // namespace
