// Particles, score popups and messages; and the sound-effect channel pool.
#include "framework_support.h"
#include "test_support.h"

#include "audio/sfx.h"
#include "core/draw.h"
#include "core/globals.h"
#include "game/effects.h"

#include <gtest/gtest.h>

namespace {

// Each test starts with empty particle, popup and message lists and a score of 0, so list sizes
// and the score can be checked exactly after each call.
class Effects : public HeadlessTest {
protected:
    void SetUp() override
    {
        HeadlessTest::SetUp();
        ResetFrameworkState();
        ParticleList.clear();
        PopupList.clear();
        MessageList.clear();
        CurrentScore = 0;
    }
};

TEST_F(Effects, ParticlesBurstFastWithColoursAroundTheirBase)
{
    // A fixed seed keeps the random speeds and colours the same on every run.
    SeedRandom(7);
    SpawnParticles(32, 100, 200, 200);
    // A count of 32 adds 33 particles, and a count of 0 still adds one: each call adds one more
    // than its first argument.
    EXPECT_EQ(ParticleList.size(), 33u);
    SpawnParticles(0, 100, 200, 50);
    EXPECT_EQ(ParticleList.size(), 34u);
    const icle& newest = ParticleList.front(); // new particles go to the front
    // With a base of 50 every channel of the newest particle lands on 0, 50 or 100.
    for (int c : {newest.r, newest.g, newest.b}) EXPECT_TRUE(c == 0 || c == 50 || c == 100) << c;
    for (const icle& p : ParticleList) {
        // Every particle has a combined speed above 6 and a horizontal speed of at most 20; all
        // start at the x they were spawned at.
        EXPECT_GT(std::abs(p.gx) + std::abs(p.gy), 6);
        EXPECT_LE(std::abs(p.gx), 20);
        EXPECT_EQ(p.x, 100);
    }
    ClearParticles();
    EXPECT_TRUE(ParticleList.empty());
}

TEST_F(Effects, AParticleIsDrawnLastJustOutsideTheSurface)
{
    // The window shows the 1280 x 960 surface at 800 x 600.
    auto lit = [](int x, int y) {
        // Maps a logical point to the 800 x 600 window. For example, (660, 480) maps to (412,
        // 300).
        TPixmap p = GrabPixmap(x * 800 / 1280, y * 600 / 960, 1, 1);
        return p.rgba[0] + p.rgba[1] + p.rgba[2] > 0;
    };
    ParticleList.push_front(icle{640, 480, 20, 0, 255, 255, 255});
    ClearFrame(1);
    // One update moves the particle by its speed (640 + 20 = 660) and draws it at its new place.
    UpdateParticles();
    EXPECT_TRUE(lit(660, 480)) << "drawn where it moved to";
    EXPECT_FALSE(lit(640, 480)) << "not where it was";
    int updates = 1;
    // The cap of 100 updates ends the loop even if the particle is never removed.
    while (!ParticleList.empty() && updates < 100) {
        UpdateParticles();
        ++updates;
        if (updates == 33) {
            // After 33 updates x = 640 + 33 * 20 = 1300: already past the 1280 edge, but still
            // kept.
            EXPECT_EQ(ParticleList.front().x, 1300); // still kept
        }
    }
    EXPECT_EQ(updates, 34); // removed at x = 1320
}

TEST_F(Effects, PopupsAddToTheScoreAtOnceAndLiveHundredTwentyFrames)
{
    SpawnScorePopup(7, 100, 100, 255, 255, 0);
    EXPECT_EQ(CurrentScore, 7);
    for (int i = 0; i < 119; ++i) DrawScorePopups();
    ASSERT_EQ(PopupList.size(), 1u);
    // The counter starts at 120 and drops by one per draw, so 119 draws leave 1 and the 120th draw
    // removes the popup.
    EXPECT_EQ(PopupList.front().t, 1);
    // The popup rises 0.25 a frame: 100 - 119 * 0.25 = 70.25.
    EXPECT_FLOAT_EQ(PopupList.front().y, 100 - 119 * 0.25f);
    DrawScorePopups();
    EXPECT_TRUE(PopupList.empty());
    // Removing the popup leaves the score as it is; the score was added only when the popup was
    // spawned.
    EXPECT_EQ(CurrentScore, 7);
}

TEST_F(Effects, MessagesStackUpwardOldestAtTheBottomAndLeaveAfterThreeSeconds)
{
    // Messages need the small-text font loaded before anything can be drawn.
    FontSlots[FontSmallText] = LoadFont(std::string(KNOTRUNNER_DATA_DIR) + "/Common/SVBasicManual.ttf", 16, SmoothFont);
    AddMessage("first", 1);
    for (int i = 0; i < 100; ++i) DrawMessages();
    AddMessage("second", 1);
    AddMessage("third", 1);
    ClearFrame(1);
    DrawMessages();
    // Lines at y 944, 930 and 916 (logical; the window shows 1:1.6).
    auto lineLit = [](int y) {
        // Samples 40 pixels of one row, 4 logical pixels below the line's y and scaled by 600 /
        // 960. A pixel counts as lit when its red plus green is above zero.
        TPixmap row = GrabPixmap(0, static_cast<int>((y + 4) * 600 / 960.0), 40, 1);
        int lit = 0;
        for (size_t i = 0; i < row.rgba.size(); i += 4) lit += row.rgba[i] + row.rgba[i + 1] > 0;
        return lit;
    };
    // The oldest message sits lowest at 944, and each newer one is 14 pixels higher.
    EXPECT_GT(lineLit(944), 0);
    EXPECT_GT(lineLit(930), 0);
    EXPECT_GT(lineLit(916), 0);
    // The first message has been drawn 100 + 1 = 101 times.
    EXPECT_EQ(MessageList.front().tick, 101);
    for (int i = 0; i < 79; ++i) DrawMessages();
    // 101 + 79 = 180 draws, which is three seconds at 60 frames a second.
    ASSERT_EQ(MessageList.size(), 2u); // the first left at its 180th frame
    EXPECT_EQ(MessageList.front().txt, "second");
}

class Sfx : public HeadlessTest {
protected:
    void SetUp() override
    {
        HeadlessTest::SetUp();
        ResetSettingsDefaults();
        ResetSfxChannels();
        // Only ids 2 and 6 get sounds; every other id stays null.
        SfxTable.fill(nullptr);
        SfxTable[2] = LoadSound(std::string(KNOTRUNNER_DATA_DIR) + "/271/002.wav", 0);
        SfxTable[6] = LoadSound(std::string(KNOTRUNNER_DATA_DIR) + "/271/006.wav", 0);
        ASSERT_TRUE(SfxTable[2]);
    }
    // The channel in the slot the cursor points at, which is the one the last PlaySfx call used.
    static TChannel Current() { return ChannelSlots[static_cast<size_t>(SfxCursor)]; }
};

TEST_F(Sfx, VolumeComesFromTheSettingsAndArgumentsAreClamped)
{
    struct Case {
        double rate, volume, pan;
        double wantRate, wantVolume, wantPan;
    };
    // Rate is clamped to 0.25..4, volume to 0..1 and pan to -1..1. With the default settings,
    // volume is then scaled by 0.25; for example, 0.3 gives 0.075.
    for (Case c : {Case{1, 1, 0, 1, 0.25, 0}, Case{10, 1, 2, 4, 0.25, 1}, Case{0.1, -1, -3, 0.25, 0, -1},
                   Case{1.3, 0.3, 0.5, 1.3, 0.075, 0.5}}) {
        PlaySfx(2, c.rate, c.volume, c.pan);
        EXPECT_NEAR(ChannelVolume(Current()), c.wantVolume, 1e-6);
        EXPECT_NEAR(ChannelRate(Current()), c.wantRate, 1e-6);
        EXPECT_NEAR(ChannelPan(Current()), c.wantPan, 1e-6);
        EXPECT_TRUE(ChannelPlaying(Current()));
        EXPECT_EQ(ChannelSound(Current()), SfxTable[2]);
    }
}

TEST_F(Sfx, SilentSettingsOrMissingSoundsPlayNothingAndKeepTheCursor)
{
    Settings[SoundVolume] = 0;
    PlaySfx(2, 1, 1, 0);
    // A sound volume of 0 starts nothing, and the cursor stays where it was.
    EXPECT_EQ(SfxCursor, FirstSfxSlot);
    Settings[SoundVolume] = 50;
    PlaySfx(3, 1, 1, 0); // no file for id 3 here
    PlaySfx(-1, 1, 1, 0);
    PlaySfx(999, 1, 1, 0);
    // Ids with no sound and ids out of range (-1, 999) leave the cursor unmoved as well.
    EXPECT_EQ(SfxCursor, FirstSfxSlot);
    Settings[MasterVolume] = 0; // still started, at volume 0
    PlaySfx(2, 1, 1, 0);
    EXPECT_EQ(SfxCursor, FirstSfxSlot + 1);
    EXPECT_EQ(ChannelVolume(Current()), 0);
}

TEST_F(Sfx, CursorRotatesOverSlotsTwentyToTwoFiftyFiveReusingFinishedChannels)
{
    PlaySfx(2, 1, 1, 0);
    // The cursor advances before it plays, so the first sound goes to slot 21.
    EXPECT_EQ(SfxCursor, 21);
    TChannel first = Current();
    for (int i = 2; i <= 235; ++i) PlaySfx(6, 1, 1, 0);
    // Plays 2 to 235 are 234 more, so 21 + 234 = 255.
    EXPECT_EQ(SfxCursor, 255);
    PlaySfx(6, 1, 1, 0);
    // Slot 255 wraps around to 20.
    EXPECT_EQ(SfxCursor, 20);
    // The 237th comes back to slot 21; its sound still plays, so it is cut
    // off and a new channel takes the slot.
    ASSERT_TRUE(ChannelPlaying(first));
    PlaySfx(6, 1, 1, 0);
    EXPECT_EQ(SfxCursor, 21);
    EXPECT_FALSE(ChannelPlaying(first));
    EXPECT_NE(Current(), first);

    // A channel whose sound has finished stays in its slot and is reused.
    std::vector<float> sink(2 * 44100);
    // Mixing one second (44100 stereo frames) lets the short sounds finish, so the channels stop
    // playing.
    MixAudio(sink.data(), 44100);
    TChannel finished = ChannelSlots[22];
    ASSERT_FALSE(ChannelPlaying(finished));
    PlaySfx(6, 1, 1, 0);
    EXPECT_EQ(SfxCursor, 22);
    EXPECT_EQ(ChannelSlots[22], finished);
    EXPECT_TRUE(ChannelPlaying(finished));
}

} // namespace
