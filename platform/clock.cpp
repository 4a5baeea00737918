// clock.cpp - the millisecond clock, sleeping, scripted input and the date
// and time texts.
//
// TickMillis and SleepMillis are called by every frame loop; the real clock
// and sleep come from the host (host_sdl.cpp or web/host_web.cpp). With a
// virtual clock (headless runs) time stands still until SleepMillis, a paced
// Flip or simulated drawing time (graphics.cpp) moves it, and scripted input
// is delivered as the clock passes its moments, from the input pump or a
// sleep. Nothing here fails: a negative sleep is no sleep.
#include "internal.h"
#include "slots.h"

#include <cstdio>
#include <ctime>
#include <map>

namespace {

// Virtual clock: starts at an arbitrary non-zero moment like a real tick count.
constexpr int64_t VirtualStart = 1000;
int64_t VirtualNow = VirtualStart;

// Scripted input, ordered by moment; equal moments keep their order.
std::multimap<int32_t, std::function<void()>> Script;

} // namespace

void ResetVirtualClock() { VirtualNow = VirtualStart; }

void ScheduleInput(int32_t atMillis, std::function<void()> action) { Script.emplace(atMillis, std::move(action)); }

void ClearScheduledInput() { Script.clear(); }

void RunDueScheduledInput()
{
    // An action may schedule more; take one at a time from the front.
    while (!Script.empty() && Script.begin()->first <= TickMillis()) {
        auto action = std::move(Script.begin()->second);
        Script.erase(Script.begin());
        action();
    }
}

void AdvanceVirtualClock(int ms) { VirtualNow += ms; }

int32_t TickMillis()
{
    if (CurrentOptions().virtualClock) return static_cast<int32_t>(VirtualNow);
    return static_cast<int32_t>(HostMillis());
}

void SleepMillis(int ms)
{
    if (ms < 0) ms = 0;
    // Whatever the frame has drawn so far is rendered while we wait.
    SubmitDrawing();
    if (CurrentOptions().virtualClock) {
        VirtualNow += ms;
        RunDueScheduledInput();
        return;
    }
    HostSleep(ms);
}

namespace {
constexpr std::array<const char*, 12> MonthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                    "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

std::tm LocalNow()
{
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    return tm;
}
} // namespace

std::string DateText()
{
    std::tm tm = LocalNow();
    std::array<char, 32> buf{};
    std::snprintf(buf.data(), buf.size(), "%02d %s %04d", tm.tm_mday, At(MonthNames, tm.tm_mon % 12),
                  tm.tm_year + 1900);
    return buf.data();
}

std::string TimeText()
{
    std::tm tm = LocalNow();
    std::array<char, 32> buf{};
    std::snprintf(buf.data(), buf.size(), "%02d:%02d:%02d", tm.tm_hour, tm.tm_min, tm.tm_sec);
    return buf.data();
}
