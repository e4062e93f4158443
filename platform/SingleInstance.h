#pragma once
// Named mutexes between processes of the same user: a lock file in the user's
// runtime folder, held for the life of the owner, plus a local socket beside
// it through which later processes reach the owner. A broadcast of a
// registered message (PostBroadcast) from a later process arrives as a posted
// message on every window of the owner.
#include <cstdint>
#include <string>

#include "platform/WinDefs.h"

namespace plat {

class NamedMutex;

// Creates (and owns) the mutex `name`, or finds it owned by another process:
// then `alreadyExisted` is true and the returned handle only remembers the
// owner for NotifyMutexOwners. Null when the runtime folder is unusable.
NamedMutex* CreateNamedMutex(const std::string& name, bool& alreadyExisted);
// Releases ownership (and the socket); the handle is freed.
void CloseNamedMutex(NamedMutex* mutex);
// Sends a registered message (id from RegisterWindowMessage) to the owners of
// the mutexes this process found already owned. Other ids are not sent.
void NotifyMutexOwners(uint32_t message, WPARAM wparam, LPARAM lparam);

// $XDG_RUNTIME_DIR, else a private folder /tmp/kavo-<uid> (mode 0700).
std::string RuntimeFolder();

}  // namespace plat
