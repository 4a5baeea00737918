// saves.cpp - saving a whole file, whatever its folder allows: SaveFileLines.
//
// The settings and score files are written through here (settings/, scores/).
// The new bytes go to a temporary file beside the old one - the caller's
// fixed name first, a unique one next - which reaches the disk before it is
// renamed over the old file; a folder that refuses new files for its rights
// gets the file written over in place instead. Any other failure (a full
// disk, no free inodes) leaves the old file as it was and answers NotSaved.
#include "internal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>

namespace {

bool WriteAll(int fd, const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

bool WriteAllAndSync(int fd, const std::string& bytes) { return WriteAll(fd, bytes) && fsync(fd) == 0; }

// A temporary file's fate: written, not made (with the reason), or made but
// not filled (a full disk), in which case it is gone again.
struct TempResult {
    enum Kind { Written, NotCreated, WriteFailed } kind;
    int error = 0;
};

// Fills an open temporary file for path; on failure it is closed and
// removed again. The new file keeps the mode of the one it replaces.
TempResult FillTemp(int fd, const std::string& temp, const std::string& path, const std::string& bytes)
{
    struct stat st {};
    if (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) fchmod(fd, st.st_mode & 0777);
    bool ok = WriteAllAndSync(fd, bytes);
    ok = close(fd) == 0 && ok;
    if (ok) return {TempResult::Written};
    unlink(temp.c_str());
    return {TempResult::WriteFailed};
}

TempResult WriteNamedTemp(const std::string& temp, const std::string& path, const std::string& bytes)
{
    // A file left at the temporary name is stale (one writer holds the data
    // folder's lock), and whatever it is - a link to a file elsewhere too -
    // it is removed, never written through: the new one must be ours.
    unlink(temp.c_str());
    // Non-blocking: a pipe made at the name meanwhile fails instead of hanging.
    int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
    if (fd < 0) return {TempResult::NotCreated, errno};
    return FillTemp(fd, temp, path, bytes);
}

TempResult WriteUniqueTemp(const std::string& path, std::string& temp, const std::string& bytes)
{
    temp = path + ".XXXXXX";
    int fd = mkstemp(temp.data());
    if (fd < 0) return {TempResult::NotCreated, errno};
    // mkstemp makes the file private; a first save gets the usual mode.
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) fchmod(fd, 0644);
    return FillTemp(fd, temp, path, bytes);
}

// The folder's entry for a renamed file reaches the disk too, so a power cut
// after the save cannot bring the old file back.
void SyncFolderOf(const std::string& path)
{
    size_t slash = path.rfind('/');
    std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

bool RenamedOver(const std::string& temp, const std::string& path)
{
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
        unlink(temp.c_str());
        return false;
    }
    SyncFolderOf(path);
    return true;
}

// Unique temporaries (path.XXXXXX) left by a run that died mid-save.
void RemoveStaleUniqueTemps(const std::string& path)
{
    size_t slash = path.rfind('/');
    std::string folder = slash == std::string::npos ? "." : path.substr(0, slash);
    std::string prefix = (slash == std::string::npos ? path : path.substr(slash + 1)) + ".";
    constexpr size_t UniqueLength = 6;
    for (const std::string& name : ListFolder(folder)) {
        if (name.size() != prefix.size() + UniqueLength || name.compare(0, prefix.size(), prefix) != 0) continue;
        bool unique = std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(),
                                  [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
        if (unique) unlink((folder + "/" + name).c_str());
    }
}

// Only a folder that refuses new files outright (its rights, a read-only
// mount) leaves the in-place write; a full disk or quota would make it stop
// part-way through the only good copy.
bool RefusedByRights(int error) { return error == EACCES || error == EPERM || error == EROFS; }

// The file's own bytes replaced where they lie: the new length reserved
// first, so the write cannot run out of space part-way, then written over
// from the start and cut to length.
bool OverwriteInPlace(const std::string& path, const std::string& bytes)
{
    int fd = open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    auto length = static_cast<off_t>(bytes.size());
    if (ok && length > st.st_size) ok = posix_fallocate(fd, st.st_size, length - st.st_size) == 0;
    ok = ok && WriteAll(fd, bytes) && ftruncate(fd, length) == 0 && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    return ok;
}

int SaveBytes(const std::string& path, const std::string& tempName, const std::string& bytes)
{
    RemoveStaleUniqueTemps(path);
    TempResult named = WriteNamedTemp(tempName, path, bytes);
    if (named.kind == TempResult::Written) return RenamedOver(tempName, path) ? SavedBeside : NotSaved;
    std::string unique;
    TempResult other = WriteUniqueTemp(path, unique, bytes);
    if (other.kind == TempResult::Written) return RenamedOver(unique, path) ? SavedBesideUnique : NotSaved;
    // Written over in place only when the folder refused both temporaries
    // for its rights; anything else (a full disk, no free inodes) leaves
    // the old file as it was.
    if (named.kind != TempResult::NotCreated || other.kind != TempResult::NotCreated) return NotSaved;
    if (!RefusedByRights(named.error) || !RefusedByRights(other.error)) return NotSaved;
    return OverwriteInPlace(path, bytes) ? SavedInPlace : NotSaved;
}

} // namespace

int SaveFileLines(const std::string& path, const std::string& tempName, const std::vector<std::string>& lines)
{
    if (path.empty() || RawPathKind(path) == 2) return NotSaved;
    std::string bytes;
    for (const std::string& line : lines) bytes.append(line).append("\r\n");
    int how = SaveBytes(path, tempName, bytes);
    return how != NotSaved && FilesChanged() ? how : NotSaved;
}
