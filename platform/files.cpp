// files.cpp - paths, folders and text streams: PathKind, ChangeFolder and
// the folder listing, file sizes and times, OpenRead/OpenWrite and the
// line-by-line reading and writing of TStream.
//
// Called by every part that reads or writes a file, through platform.h; the
// loaders find their files through ReadablePath (system.cpp), which with a
// separate user folder falls back to the data folder's twin. Failures are
// quiet: an empty stream, a false result, -1 for a size; nothing throws. A
// pipe, a device or a link at a path never blocks the program or is written
// through.
#include "internal.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>

// ---------------------------------------------------------------------------
// Folders and files

int RawPathKind(const std::string& path)
{
    struct stat st {};
    if (path.empty() || stat(path.c_str(), &st) != 0) return 0;
    if (S_ISDIR(st.st_mode)) return 2;
    return 1;
}

// Creates every missing folder along a path (absolute or relative).
// On failure errno tells the first step that went wrong.
bool MakeFolders(const std::string& path)
{
    int firstError = 0;
    auto make = [&](const std::string& folder) {
        if (mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST && firstError == 0) firstError = errno;
    };
    for (size_t at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1)) make(path.substr(0, at));
    make(path);
    if (RawPathKind(path) == 2) return true;
    errno = firstError != 0 ? firstError : ENOTDIR;
    return false;
}

std::string AbsoluteFolder(const std::string& path)
{
    std::array<char, PATH_MAX> buf{};
    if (path.empty() || !realpath(path.c_str(), buf.data())) return "";
    std::string out = buf.data();
    if (out.back() != '/') out += '/';
    return out;
}

bool FolderWritable(const std::string& path)
{
    return RawPathKind(path) == 2 && access(path.c_str(), W_OK | X_OK) == 0;
}

int PathKind(const std::string& path) { return RawPathKind(ReadablePath(path)); }

namespace {

// A twin folder made on entry; removed again on leaving it if nothing was
// written there, so reading the data folder's assets leaves no empty folders.
std::string MadeTwinFolder;

void ForgetEmptyTwin()
{
    if (MadeTwinFolder.empty()) return;
    std::string here = CurrentFolder() + "/";
    if (here.compare(0, MadeTwinFolder.size(), MadeTwinFolder) == 0) return;
    rmdir(MadeTwinFolder.c_str());
    MadeTwinFolder.clear();
}

} // namespace

bool ChangeFolder(const std::string& path)
{
    if (path.empty()) return false;
    if (chdir(path.c_str()) == 0) {
        ForgetEmptyTwin();
        return true;
    }
    // A folder only the data folder has yet: its twin in the user folder is
    // made now, so whatever is written there later has a place.
    std::string twin = DataTwin(path);
    if (twin.empty() || RawPathKind(twin) != 2 || !MakeFolders(path) || chdir(path.c_str()) != 0) return false;
    ForgetEmptyTwin();
    MadeTwinFolder = CurrentFolder() + "/";
    return true;
}

std::string CurrentFolder()
{
    std::array<char, 4096> buf{};
    if (!getcwd(buf.data(), buf.size())) return "";
    return buf.data();
}

bool MakeFolder(const std::string& path) { return mkdir(path.c_str(), 0755) == 0 || RawPathKind(path) == 2; }

bool DeleteFile(const std::string& path)
{
    if (RawPathKind(path) == 2) return false;
    std::remove(path.c_str());
    FilesChanged();
    return RawPathKind(path) == 0;
}

bool RenameFile(const std::string& from, const std::string& to)
{
    bool renamed = std::rename(from.c_str(), to.c_str()) == 0;
    FilesChanged();
    return renamed;
}

int64_t FileSize(const std::string& path)
{
    struct stat st {};
    if (path.empty() || stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    return static_cast<int64_t>(st.st_size);
}

int64_t FileWrittenNanos(const std::string& path)
{
    struct stat st {};
    if (path.empty() || stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
    return static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

std::vector<std::string> ListFolder(const std::string& path)
{
    std::vector<std::string> names;
    DIR* dir = path.empty() ? nullptr : opendir(path.c_str());
    if (!dir) return names;
    while (const dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

// ---------------------------------------------------------------------------
// Streams

struct StreamData {
    std::FILE* file = nullptr;
    bool writing = false;
    bool failed = false;
    int64_t budget = -1; // bytes a reader may still take; -1 without a limit
};

namespace {

TStream StreamOn(int fd, bool writing)
{
    // Back to ordinary blocking reads and writes once the open has not hung.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    std::FILE* f = fdopen(fd, writing ? "wb" : "rb");
    if (!f) {
        close(fd);
        return nullptr;
    }
    auto s = std::make_shared<StreamData>();
    s->file = f;
    s->writing = writing;
    return s;
}

} // namespace

TStream OpenRead(const std::string& path, int64_t maxBytes)
{
    if (path.empty()) return nullptr;
    // Non-blocking, so a pipe at the path cannot hold the open; and only a
    // regular file is read at all, since a device or a pipe may never end.
    int fd = open(ReadablePath(path).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return nullptr;
    struct stat st {};
    bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (!regular || (maxBytes >= 0 && st.st_size > maxBytes)) {
        close(fd);
        return nullptr;
    }
    TStream s = StreamOn(fd, false);
    if (s) s->budget = maxBytes; // a file that grows while read still ends
    return s;
}

TStream OpenWrite(const std::string& path)
{
    if (path.empty() || RawPathKind(path) == 2) return nullptr;
    // A pipe nobody reads fails at once instead of blocking the program, and
    // a link is never written through to whatever file it names.
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
    if (fd < 0) return nullptr;
    return StreamOn(fd, true);
}

namespace {

// One byte from a reader, EOF at the end of the file or of its budget.
int NextByte(StreamData& s)
{
    if (s.budget == 0) return EOF;
    int c = getc_unlocked(s.file); // one reader per stream: no lock per byte
    if (c != EOF && s.budget > 0) --s.budget;
    return c;
}

} // namespace

std::string ReadLine(const TStream& stream, int64_t maxLength)
{
    std::string line;
    if (!stream || !stream->file || stream->writing) return line;
    size_t most = maxLength < 0 ? std::string::npos : static_cast<size_t>(maxLength);
    for (int c = NextByte(*stream); c != EOF; c = NextByte(*stream)) {
        if (c == 10 || c == 0) break;
        if (c != 13 && line.size() < most) line.push_back(static_cast<char>(c));
    }
    return line;
}

void WriteLine(const TStream& stream, const std::string& text)
{
    if (!stream || !stream->file || !stream->writing) return;
    if (std::fwrite(text.data(), 1, text.size(), stream->file) != text.size() ||
        std::fwrite("\r\n", 1, 2, stream->file) != 2)
        stream->failed = true;
}

bool Eof(const TStream& stream)
{
    if (!stream || !stream->file || stream->budget == 0) return true;
    int c = std::getc(stream->file);
    if (c == EOF) return true;
    std::ungetc(c, stream->file);
    return false;
}

bool FlushStream(const TStream& stream)
{
    if (!stream || !stream->file) return false;
    if (stream->writing && std::fflush(stream->file) != 0) stream->failed = true;
    return !stream->failed;
}

bool CloseStream(const TStream& stream)
{
    if (!stream || !stream->file) return false;
    // A written file is on the disk, not just in the system's cache, before
    // anyone renames it over the one it replaces.
    if (stream->writing && (std::fflush(stream->file) != 0 || fsync(fileno(stream->file)) != 0)) stream->failed = true;
    if (std::fclose(stream->file) != 0) stream->failed = true;
    stream->file = nullptr;
    if (stream->writing && !FilesChanged()) stream->failed = true;
    return !stream->failed;
}
