#pragma once

namespace brevix::e2e {

// Context switches so far of every thread of this process but the main one: each is one time a thread
// woke up. Two readings around an idle stretch tell how often the service's threads woke in it.
long wake_ups_of_other_threads();

}  // namespace brevix::e2e
