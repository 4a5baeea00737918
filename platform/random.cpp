// random.cpp - the seeded random generator: the minimal-standard Lehmer
// generator by Schrage's method.
//
// Levels are built from fixed seeds and the pause menu redraws the same
// pattern every frame, so this sequence must never change. Called by the game
// and the core through platform.h; it cannot fail, and any seed is taken
// (0 and the modulus itself restart the initial state).
#include "platform.h"

namespace {
constexpr int32_t RandomModulus = 2147483647;
constexpr int32_t RandomStartState = 4660;
int32_t RandomState = RandomStartState;

int32_t RandomStep()
{
    int32_t s = 48271 * (RandomState % 44488) - 3399 * (RandomState / 44488);
    if (s < 0) s += RandomModulus;
    RandomState = s;
    return s;
}

double RandomUnit()
{
    int32_t a = RandomStep();
    int32_t b = RandomStep();
    return ((a & 536870908) + (b & 536870904) / 134217728.0) / 536870912.0;
}
} // namespace

void SeedRandom(int32_t seed)
{
    RandomState = seed & RandomModulus;
    if (RandomState == 0 || RandomState == RandomModulus) RandomState = RandomStartState;
}

int32_t CurrentRandomSeed() { return RandomState; }

int RandomInt(int min, int max)
{
    int64_t d = static_cast<int64_t>(max) - min;
    double u = RandomUnit();
    if (d > 0) return static_cast<int>(min + static_cast<int64_t>(u * static_cast<double>(d + 1)));
    return static_cast<int>(max + static_cast<int64_t>(u * static_cast<double>(1 - d)));
}

double RandomFloat(double min, double max) { return min + RandomUnit() * (max - min); }
