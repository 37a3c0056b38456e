// The durable floor: the byte-touching floor, with its 1,351,680 bytes
// written as garvo-convert writes them: to a new file beside the output,
// synced, moved over the output in one step, then the directory synced.
// What any converter that keeps an earlier file safe must at least spend.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

int main() {
  static char block[64 * 1024];
  const int input = ::open("garvo_data.txt", O_RDONLY);
  const int output = ::open("garvo_data.dat.floor", O_WRONLY | O_CREAT | O_EXCL, 0666);
  if (input < 0 || output < 0) {
    return 1;
  }
  unsigned long line_feeds = 0;
  for (ssize_t got = 0; (got = ::read(input, block, sizeof block)) > 0;) {
    for (ssize_t k = 0; k < got; ++k) {
      line_feeds += block[k] == '\n' ? 1 : 0;
    }
  }
  // The count goes into the output, so that the loop that makes it stays.
  std::memset(block, 0, sizeof block);
  std::memcpy(block, &line_feeds, sizeof line_feeds);
  for (long left = 1'351'680; left > 0; left -= static_cast<long>(sizeof block)) {
    const auto count = static_cast<std::size_t>(left < static_cast<long>(sizeof block) ? left : sizeof block);
    if (::write(output, block, count) != static_cast<ssize_t>(count)) {
      return 1;
    }
  }
  const int directory = ::open(".", O_RDONLY | O_DIRECTORY);
  const bool done = ::fsync(output) == 0 && ::close(output) == 0 &&
                    std::rename("garvo_data.dat.floor", "garvo_data.dat") == 0 && directory >= 0 &&
                    ::fsync(directory) == 0;
  ::close(directory);
  ::close(input);
  return done ? 0 : 1;
}
