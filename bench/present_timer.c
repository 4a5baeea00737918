/* present_timer.c - preloaded into the game by bench/frame_rate.sh.
 *
 * Times every present from outside the program: the SDL calls that put a
 * frame on screen (SDL_GL_SwapWindow for OpenGL, SDL_RenderPresent for SDL's
 * renderer, SDL_UpdateWindowSurface for the software rasteriser) and the
 * start of each frame update's pacing (see CountUpdate). Each event appends
 * "kind start_ns end_ns" (P present, U update) to an in-memory
 * table that is written to $PRESENT_TIMER_OUT when the process exits or is
 * sent SIGTERM.
 * Nothing here changes what the calls do.
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

enum { MaxEvents = 1 << 20 };
struct Event {
    char kind;
    int64_t start, end;
};
static struct Event events[MaxEvents];
static int count;

static int64_t Now(void)
{
    struct timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts); /* the bench marks its phases with date */
    return (int64_t)ts.tv_sec * 1000000000 + ts.tv_nsec;
}

static void Record(char kind, int64_t start, int64_t end)
{
    if (count < MaxEvents) events[count++] = (struct Event){kind, start, end};
}

static void* Next(const char* name) { return dlsym(RTLD_NEXT, name); }

/* The number of frame updates so far, kept in $PRESENT_TIMER_LIVE for the
 * bench's scripted input. The frame update paces itself with 1 ms sleeps,
 * each followed by one clock reading (SDL_GetTicks64), and reads the clock
 * twice more when the frame ends; so a sleep that follows two or more clock
 * readings begins the next update's pacing. */
static long ticksSinceSleep = 2;
static long updates;
static FILE* live;

static void CountUpdate(int64_t start)
{
    if (ticksSinceSleep < 2) return;
    ++updates;
    Record('U', start, start);
    if (!live) {
        const char* path = getenv("PRESENT_TIMER_LIVE");
        if (!path || !(live = fopen(path, "w"))) return;
    }
    rewind(live);
    fprintf(live, "%12ld\n", updates);
    fflush(live);
}

uint64_t SDL_GetTicks64(void)
{
    static uint64_t (*real)(void);
    if (!real) real = (uint64_t(*)(void))Next("SDL_GetTicks64");
    ++ticksSinceSleep;
    return real();
}

void SDL_GL_SwapWindow(void* window)
{
    static void (*real)(void*);
    if (!real) real = (void (*)(void*))Next("SDL_GL_SwapWindow");
    int64_t t0 = Now();
    real(window);
    Record('P', t0, Now());
}

void SDL_RenderPresent(void* renderer)
{
    static void (*real)(void*);
    if (!real) real = (void (*)(void*))Next("SDL_RenderPresent");
    int64_t t0 = Now();
    real(renderer);
    Record('P', t0, Now());
}

int SDL_UpdateWindowSurface(void* window)
{
    static int (*real)(void*);
    if (!real) real = (int (*)(void*))Next("SDL_UpdateWindowSurface");
    int64_t t0 = Now();
    int r = real(window);
    Record('P', t0, Now());
    return r;
}

void SDL_Delay(uint32_t ms)
{
    static void (*real)(uint32_t);
    if (!real) real = (void (*)(uint32_t))Next("SDL_Delay");
    int64_t t0 = Now();
    real(ms);
    if (ms != 1) return;
    CountUpdate(t0);
    ticksSinceSleep = 0;
}

static void Dump(void)
{
    const char* path = getenv("PRESENT_TIMER_OUT");
    if (!path) return;
    FILE* f = fopen(path, "w");
    if (!f) return;
    for (int i = 0; i < count; ++i)
        fprintf(f, "%c %lld %lld\n", events[i].kind, (long long)events[i].start, (long long)events[i].end);
    fclose(f);
}

/* The bench ends the game with SIGTERM once it has read its figures. */
static void OnTerm(int sig)
{
    (void)sig;
    Dump();
    _exit(0);
}

/* The game catches SIGTERM itself, saves, and leaves through _Exit, which
 * skips destructors: the figures are written on the way out. */
void _Exit(int status)
{
    static void (*real)(int);
    if (!real) real = (void (*)(int))Next("_Exit");
    Dump();
    real(status);
    for (;;) {}
}

__attribute__((constructor)) static void Start(void) { signal(SIGTERM, OnTerm); }
__attribute__((destructor)) static void Finish(void) { Dump(); }
