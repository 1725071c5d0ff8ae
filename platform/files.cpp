/*
 * Carries the file layer over POSIX descriptors. CreateFileA turns access rights and disposition
 * into open flags and hands back the descriptor number as the handle. ReadFile and WriteFile issue
 * one read or write each, repeated only when a signal interrupts it. Every failure stores an
 * errno, translated by Error_from_errno, as the calling thread's last-error code.
 */
#include "platform/files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace lirko::platform {
namespace {

// This is per thread, so a code read back is the one that this thread's last failing call set.
thread_local DWORD last_error = ERROR_SUCCESS;

}  // namespace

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
    // Any errno not listed becomes ERROR_GEN_FAILURE.
    default: return ERROR_GEN_FAILURE;
  }
}

namespace {

int Open_flags(DWORD access, DWORD disposition) {
  const bool reads = (access & (GENERIC_READ | FILE_GENERIC_READ)) != 0;
  // FILE_GENERIC_WRITE alone (0x00120116) shares the bits 0x00120000 with FILE_GENERIC_READ, so it
  // also counts as reading and opens O_RDWR; access 0 opens O_RDONLY.
  const bool writes = (access & (GENERIC_WRITE | 0x2u)) != 0;  // 0x2: FILE_WRITE_DATA
  int flags = writes ? (reads ? O_RDWR : O_WRONLY) : O_RDONLY;
  switch (disposition) {
    case CREATE_NEW: flags |= O_CREAT | O_EXCL; break;
    case CREATE_ALWAYS: flags |= O_CREAT | O_TRUNC; break;
    case OPEN_ALWAYS: flags |= O_CREAT; break;
    case TRUNCATE_EXISTING: flags |= O_TRUNC; break;
    // OPEN_EXISTING adds no flag, so a missing file fails with ENOENT, which is reported as
    // ERROR_FILE_NOT_FOUND.
    default: break;
  }
  return flags | O_CLOEXEC;
}

}  // namespace

HANDLE CreateFileA(const char* name, DWORD access, DWORD /*share_mode*/, DWORD disposition,
                   DWORD /*attributes*/) {
  if (name == nullptr || disposition < CREATE_NEW || disposition > TRUNCATE_EXISTING) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  const int fd = ::open(name, Open_flags(access, disposition), 0666);
  if (fd < 0) {
    SetLastError(Error_from_errno(errno));
    return INVALID_HANDLE_VALUE;
  }
  // Windows refuses to open a folder as a file; so do we.
  struct stat info {};
  // A read-only open of a folder succeeds on POSIX, so the folder is caught after opening and its
  // descriptor is closed.
  if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
    ::close(fd);
    SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }
  SetLastError(ERROR_SUCCESS);
  return fd;
}

bool ReadFile(HANDLE file, void* buffer, DWORD count, DWORD* transferred) {
  ssize_t done;
  do {
    // A short count is returned as it stands; only EINTR repeats the call.
    done = ::read(static_cast<int>(file), buffer, count);
  } while (done < 0 && errno == EINTR);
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

bool CloseHandle(HANDLE file) {
  if (::close(static_cast<int>(file)) != 0) {
    SetLastError(Error_from_errno(errno));
    return false;
  }
  return true;
}

DWORD GetLastError() { return last_error; }

void SetLastError(DWORD code) { last_error = code; }

}  // namespace lirko::platform
