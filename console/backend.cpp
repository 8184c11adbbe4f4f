// What a backend does unless it knows better.
#include "console/backend.h"

#include <poll.h>

namespace console {

bool Backend::waitWritable(int fd, int timeoutMs) {
  pollfd p{fd, POLLOUT, 0};
  return ::poll(&p, 1, timeoutMs) > 0;
}

}  // namespace console
