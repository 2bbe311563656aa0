/*
 * Hooks a callback into the file services and turns scripted rules into failures. A rule joins the
 * list only when fail or run ends its chain; after that, ask matches service calls against it.
 */
#include "sample/service_faults.h"

#include <cerrno>

#include "dos/dos.h"

service_faults::service_faults() {
    // The callback keeps this object's address, so the destructor must clear it before the object
    // goes.
    dos_test_seams().fail = [this](const char* service) { return ask(service); };
}

service_faults::~service_faults() {
    dos_test_seams().fail = nullptr;
}

service_faults::rule_builder::rule_builder(service_faults& owner, const std::string& service)
    : owner_(owner), service_(service) {}

service_faults::rule_builder& service_faults::rule_builder::after(const std::string& service) {
    after_ = service;
    return *this;
}

service_faults::rule_builder& service_faults::rule_builder::call(int nth) {
    nth_ = nth;
    return *this;
}

void service_faults::rule_builder::fail() {
    run([] { return true; });
}

void service_faults::rule_builder::fail(int error) {
    run([error] {
        errno = error;
        return true;
    });
}

void service_faults::rule_builder::run(std::function<bool()> action) {
    owner_.rules_.push_back({service_, after_, nth_, std::move(action), after_.empty()});
}

int service_faults::count(const std::string& service) const {
    auto found = counts_.find(service);
    return found == counts_.end() ? 0 : found->second;
}

bool service_faults::ask(const char* service) {
    const std::string name = service;
    calls_.push_back(name);
    ++counts_[name];
    bool failed = false;
    for (auto& r : rules_) {
        if (!r.armed || r.service != name) continue;
        ++r.seen;
        // The action comes first in the expression so that it runs even when an earlier rule has
        // already failed the call.
        if (r.nth == 0 || r.seen == r.nth) failed = r.action() || failed;
    }
    // Arming follows counting, so a "write" rule set after "write" first counts the second write.
    for (auto& r : rules_)
        if (!r.armed && r.after == name) r.armed = true;
    return failed;
}
