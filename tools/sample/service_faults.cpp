/*
 * Turns a chain of calls on a rule_builder into stored rules and applies them as the file services
 * ask the seam. The chain takes effect at fail or run, which adds the rule; until then nothing is
 * stored. Each request goes to ask, which records it, runs the rules that match and answers
 * whether the call fails.
 */
#include "sample/service_faults.h"

#include <cerrno>
#include <stdexcept>

service_faults::service_faults(dos_files& files) : files_(files) {
    files_.test_seams().fail = [this](dos_service service) { return ask(service); };
}

// The seam's function holds `this`, so it must go before the object does; `files` has to outlive
// it.
service_faults::~service_faults() {
    files_.test_seams().fail = nullptr;
}

dos_service service_faults::named(const std::string& name) {
    dos_service service;
    if (!service_named(name, &service))
        throw std::invalid_argument("no file service is named '" + name + "'");
    return service;
}

service_faults::rule_builder service_faults::at(const std::string& service) {
    return rule_builder(*this, named(service));
}

int service_faults::count(const std::string& service) const {
    return count(named(service));
}

service_faults::rule_builder::rule_builder(service_faults& owner, dos_service service)
    : owner_(owner), service_(service) {}

service_faults::rule_builder& service_faults::rule_builder::after(dos_service service) {
    after_set_ = true;
    after_ = service;
    return *this;
}

service_faults::rule_builder& service_faults::rule_builder::after(const std::string& service) {
    if (service.empty()) return *this; // counted from the first call
    return after(named(service));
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
    // A rule without a marking service is armed from the start.
    owner_.rules_.push_back({service_, after_set_, after_, nth_, std::move(action), !after_set_});
}

bool service_faults::ask(dos_service service) {
    calls_.emplace_back(service_name(service));
    ++counts_[static_cast<size_t>(service)];
    bool failed = false;
    for (auto& r : rules_) {
        if (!r.armed || r.service != service) continue;
        ++r.seen;
        // The action stands before `failed` so that it runs even when an earlier rule has already
        // failed the call.
        if (r.nth == 0 || r.seen == r.nth) failed = r.action() || failed;
    }
    // Arming comes after the counting, so a write that arms a rule for writes is not itself its
    // first counted call.
    for (auto& r : rules_)
        if (!r.armed && r.after_set && r.after == service) r.armed = true;
    return failed;
}
