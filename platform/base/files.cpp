/*
 * Provides Windows-style file handles on top of POSIX descriptors, where a HANDLE is the
 * descriptor itself. CreateFileA turns access and disposition into open flags and refuses folders.
 * It then checks the opening against a process-wide table of open files, kept under a mutex, so
 * that share modes apply between openings of the same device and inode; truncation runs only after
 * that check passes. Reads and writes retry on EINTR and store failures in a per-thread last-error
 * value translated from errno, and CloseHandle drops the table entry before closing.
 */
#include "platform/base/files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <vector>

namespace lirko::platform {
namespace {

// Kept per thread as GetLastError expects; failures set it, and CreateFileA also clears it on
// success.
thread_local DWORD last_error = ERROR_SUCCESS;

}  // namespace

// Any errno not listed, EIO for one, falls to ERROR_GEN_FAILURE.
DWORD Error_from_errno(int error) {
  switch (error) {
    case 0: return ERROR_SUCCESS;
    case ENOENT: return ERROR_FILE_NOT_FOUND;
    case ENOTDIR: return ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR: return ERROR_ACCESS_DENIED;
    case EBADF: return ERROR_INVALID_HANDLE;
    case ENOMEM: return ERROR_NOT_ENOUGH_MEMORY;
    case EEXIST: return ERROR_FILE_EXISTS;
    case EINVAL: return ERROR_INVALID_PARAMETER;
    case ENOSPC:
    case EDQUOT: return ERROR_DISK_FULL;
    case ENAMETOOLONG: return ERROR_INVALID_NAME;
    default: return ERROR_GEN_FAILURE;
  }
}

namespace {

// Only the data rights count: FILE_GENERIC_WRITE shares its READ_CONTROL and
// SYNCHRONIZE bits with FILE_GENERIC_READ and must still open write-only.
bool Reads(DWORD access) { return (access & (GENERIC_READ | 0x1u)) != 0; }    // 0x1: FILE_READ_DATA
bool Writes(DWORD access) { return (access & (GENERIC_WRITE | 0x2u)) != 0; }  // 0x2: FILE_WRITE_DATA

// Truncation waits until the share modes have allowed the opening.
int Open_flags(DWORD access, DWORD disposition) {
  // Access with neither read nor write data bits still opens read-only.
  int flags = Writes(access) ? (Reads(access) ? O_RDWR : O_WRONLY) : O_RDONLY;
  // Other dispositions, TRUNCATE_EXISTING among them, add no O_CREAT, so a missing file fails with
  // ENOENT; O_TRUNC is never set here, and CreateFileA truncates by itself.
  switch (disposition) {
    case CREATE_NEW: flags |= O_CREAT | O_EXCL; break;
    case CREATE_ALWAYS:
    case OPEN_ALWAYS: flags |= O_CREAT; break;
    default: break;
  }
  // O_CLOEXEC keeps descriptors from passing into programs started by exec.
  return flags | O_CLOEXEC;
}

// The files this program holds open, with what each opening allows the others.
struct Open_file {
  int fd;
  dev_t device;
  ino_t inode;
  bool reads;
  bool writes;
  DWORD share_mode;
};

std::mutex open_files_mutex;
std::vector<Open_file> open_files;

// True when the holder's share mode permits what the other opening asks for: a reader sharing only
// FILE_SHARE_READ lets a second reader in but not a writer.
bool Allows(const Open_file& holder, const Open_file& other) {
  return (!other.reads || (holder.share_mode & FILE_SHARE_READ) != 0) &&
         (!other.writes || (holder.share_mode & FILE_SHARE_WRITE) != 0);
}

// Records the opening unless an earlier opening of the same file and this one
// exclude each other, as Windows share modes do within the program.
bool Register(const Open_file& opening) {
  const std::lock_guard guard(open_files_mutex);
  for (const Open_file& held : open_files) {
    // Both directions are checked: a new reader that shares nothing is refused while an earlier
    // reader holds the file, even if that reader shares reading.
    if (held.device == opening.device && held.inode == opening.inode &&
        (!Allows(held, opening) || !Allows(opening, held))) {
      return false;
    }
  }
  open_files.push_back(opening);
  return true;
}

void Unregister(int fd) {
  const std::lock_guard guard(open_files_mutex);
  std::erase_if(open_files, [fd](const Open_file& held) { return held.fd == fd; });
}

// Closes a descriptor that is already open and sets the last error; a caller whose Register
// succeeded must Unregister before this.
HANDLE Refuse(int fd, DWORD error) {
  ::close(fd);
  SetLastError(error);
  return INVALID_HANDLE_VALUE;
}

}  // namespace

HANDLE CreateFileA(const char* name, DWORD access, DWORD share_mode, DWORD disposition, DWORD /*attributes*/) {
  // Dispositions are taken as the consecutive range from CREATE_NEW to TRUNCATE_EXISTING.
  if (name == nullptr || disposition < CREATE_NEW || disposition > TRUNCATE_EXISTING) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  // Mode 0666 matters only when O_CREAT creates the file, and the process umask still narrows it.
  const int fd = ::open(name, Open_flags(access, disposition), 0666);
  if (fd < 0) {
    SetLastError(Error_from_errno(errno));
    return INVALID_HANDLE_VALUE;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0) return Refuse(fd, Error_from_errno(errno));
  // Windows refuses to open a folder as a file; so do we.
  if (S_ISDIR(info.st_mode)) return Refuse(fd, ERROR_ACCESS_DENIED);
  if (!Register({fd, info.st_dev, info.st_ino, Reads(access), Writes(access), share_mode})) {
    return Refuse(fd, ERROR_SHARING_VIOLATION);
  }
  // Truncating only after Register means an opening refused for sharing leaves the other holder's
  // contents whole.
  const bool truncates = disposition == CREATE_ALWAYS || disposition == TRUNCATE_EXISTING;
  if (truncates && ::ftruncate(fd, 0) != 0) {
    const DWORD error = Error_from_errno(errno);
    // The entry is removed before Refuse closes the descriptor, so no stale row outlives it.
    Unregister(fd);
    return Refuse(fd, error);
  }
  SetLastError(ERROR_SUCCESS);
  return fd;
}

bool ReadFile(HANDLE file, void* buffer, DWORD count, DWORD* transferred) {
  ssize_t done;
  do {
    done = ::read(static_cast<int>(file), buffer, count);
  } while (done < 0 && errno == EINTR);
  // On failure the count is 0, never a negative value cast to DWORD.
  if (transferred != nullptr) *transferred = done < 0 ? 0 : static_cast<DWORD>(done);
  if (done < 0) SetLastError(Error_from_errno(errno));
  return done >= 0;
}

bool WriteFile(HANDLE file, const void* buffer, DWORD count, DWORD* transferred) {
  ssize_t done;
  do {
    done = ::write(static_cast<int>(file), buffer, count);
  } while (done < 0 && errno == EINTR);
  if (transferred != nullptr) *transferred = done < 0 ? 0 : static_cast<DWORD>(done);
  if (done < 0) SetLastError(Error_from_errno(errno));
  return done >= 0;
}

bool WriteFileAt(HANDLE file, std::uint64_t offset, const void* buffer, DWORD count, DWORD* transferred) {
  ssize_t done;
  do {
    // pwrite leaves the descriptor's file offset where it was, so this can be mixed with WriteFile
    // calls.
    done = ::pwrite(static_cast<int>(file), buffer, count, static_cast<off_t>(offset));
  } while (done < 0 && errno == EINTR);
  if (transferred != nullptr) *transferred = done < 0 ? 0 : static_cast<DWORD>(done);
  if (done < 0) SetLastError(Error_from_errno(errno));
  return done >= 0;
}

bool CloseHandle(HANDLE file) {
  // Unregistering first matters: once closed, the number can be reused by another thread's
  // opening, whose row a later removal by number would erase.
  Unregister(static_cast<int>(file));
  if (::close(static_cast<int>(file)) != 0) {
    SetLastError(Error_from_errno(errno));
    return false;
  }
  return true;
}

DWORD GetLastError() { return last_error; }

void SetLastError(DWORD code) { last_error = code; }

}  // namespace lirko::platform
