// A small file read whole on Windows: CreateFile once, GetFileType of what
// was opened. A disk file is judged by its size; a pipe is read only as far
// as PeekNamedPipe shows bytes waiting, so a quiet writer cannot hold us.
// Anything else (the console, NUL, a COM port) is refused: it has no end to
// wait for.

#include <algorithm>
#include <cstdint>
#include <thread>

#include "platform/bounded_file.h"
#include "platform/system_error.h"
#include "platform/win32/handles.h"

namespace platform {

namespace {

constexpr DWORD kChunk = 64 * 1024;
constexpr auto kPipePoll = std::chrono::milliseconds(10);

// "10 s", "250 ms".
std::string DurationText(std::chrono::milliseconds span) {
  const auto ms = span.count();
  return ms % 1000 == 0 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms";
}

Error LastError() { return ErrorFromSystem(static_cast<int>(::GetLastError()), ""); }

// Reads at most `most` bytes onto the end of `text`: false on failure; `ended` at the end.
bool ReadSome(HANDLE handle, BoundedText& text, DWORD most, bool& ended) {
  const std::size_t had = text.bytes.size();
  text.bytes.resize(had + most);
  DWORD got = 0;
  const BOOL ok = ::ReadFile(handle, text.bytes.data() + had, most, &got, nullptr);
  const DWORD failure = ok ? ERROR_SUCCESS : ::GetLastError();
  text.bytes.resize(had + got);
  if (!ok && failure != ERROR_BROKEN_PIPE && failure != ERROR_HANDLE_EOF) {
    ::SetLastError(failure);
    return false;
  }
  ended = !ok || got == 0;
  return true;
}

// Ends `text` at `limit` when it ran past it.
Result<BoundedText> Finished(BoundedText text, std::size_t limit) {
  if (text.bytes.size() > limit) {
    text.bytes.resize(limit);
    text.whole = false;
  }
  return {std::move(text), {}};
}

DWORD Wanted(const BoundedText& text, std::size_t limit) {
  return static_cast<DWORD>(std::min<std::size_t>(kChunk, limit + 1 - text.bytes.size()));
}

// Reads on until the end or past `limit`, each read waiting as long as it takes.
Result<BoundedText> ReadToEnd(HANDLE handle, BoundedText text, std::size_t limit) {
  bool ended = false;
  while (!ended && text.bytes.size() <= limit) {
    if (!ReadSome(handle, text, Wanted(text, limit), ended)) return {{}, LastError()};
  }
  return Finished(std::move(text), limit);
}

Result<BoundedText> ReadHandle(HANDLE handle, std::size_t limit, std::chrono::milliseconds patience) {
  BoundedText text;
  switch (::GetFileType(handle)) {
    case FILE_TYPE_DISK: {
      LARGE_INTEGER size{};
      if (!::GetFileSizeEx(handle, &size)) return {{}, LastError()};
      if (static_cast<std::uint64_t>(size.QuadPart) > limit) {
        text.whole = false;
        return {std::move(text), {}};
      }
      return ReadToEnd(handle, std::move(text), limit);
    }
    case FILE_TYPE_PIPE: {
      const auto deadline = std::chrono::steady_clock::now() + patience;
      bool ended = false;
      while (!ended && text.bytes.size() <= limit) {
        DWORD waiting = 0;
        if (!::PeekNamedPipe(handle, nullptr, 0, nullptr, &waiting, nullptr)) {
          if (::GetLastError() == ERROR_BROKEN_PIPE) break;  // the writer is gone: the end
          // A pipe that cannot be looked into (Wine's stand-in for a POSIX
          // pipe) is read as it comes: bounded in size, not in time.
          if (::GetLastError() == ERROR_NOT_SUPPORTED) return ReadToEnd(handle, std::move(text), limit);
          return {{}, LastError()};
        }
        if (waiting == 0) {
          if (std::chrono::steady_clock::now() >= deadline) {
            const std::string what = text.bytes.empty()
                                         ? "nothing arrived within " + DurationText(patience)
                                         : "it did not end within " + DurationText(patience) + " (" +
                                               std::to_string(text.bytes.size()) + " bytes arrived)";
            return {{}, MakeError(ErrorCode::kTimedOut, "", what)};
          }
          std::this_thread::sleep_for(kPipePoll);
          continue;
        }
        if (!ReadSome(handle, text, std::min(waiting, Wanted(text, limit)), ended)) {
          return {{}, LastError()};
        }
      }
      return Finished(std::move(text), limit);
    }
    case FILE_TYPE_UNKNOWN:
      if (::GetLastError() != NO_ERROR) return {{}, LastError()};
      break;
    default:
      break;
  }
  return {{}, MakeError(ErrorCode::kInvalidArgument, "", "neither a file nor a pipe")};
}

}  // namespace

Result<BoundedText> ReadBoundedFile(const std::string& path, std::size_t limit,
                                    std::chrono::milliseconds patience) {
  const HANDLE handle = ::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return {{}, LastError()};
  Result<BoundedText> read = ReadHandle(handle, limit, patience);
  ::CloseHandle(handle);
  return read;
}

Result<BoundedText> ReadBoundedStandardInput(std::size_t limit, std::chrono::milliseconds patience) {
  const HANDLE handle = ::GetStdHandle(STD_INPUT_HANDLE);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) {
    return {{}, MakeError(ErrorCode::kInvalidArgument, "", "there is no standard input")};
  }
  return ReadHandle(handle, limit, patience);
}

}  // namespace platform
