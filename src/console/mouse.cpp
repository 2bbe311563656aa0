// The mouse above the terminal: the handler of the screen whose key loop runs,
// and the key bytes its answers queue for getch.
#include <deque>
#include <utility>

#include "console/console.h"
#include "console/mouse_queue.h"

namespace con {
namespace {

mouse_handler active;
std::deque<int> queued; // key bytes, 0-255

} // namespace

mouse_target::mouse_target(mouse_handler handler) : before_(std::move(active)) {
    active = std::move(handler);
}

mouse_target::~mouse_target() {
    active = std::move(before_);
}

void mouse(const mouse_event& event) {
    if (!active) return;
    std::vector<int> keys = active(event);
    queued.insert(queued.end(), keys.begin(), keys.end());
}

bool take_queued_key(int& byte) {
    if (queued.empty()) return false;
    byte = queued.front();
    queued.pop_front();
    return true;
}

void forget_mouse() {
    active = nullptr;
    queued.clear();
}

} // namespace con
