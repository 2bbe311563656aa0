// Scripted faults for the file services, for tests: every service asked is
// recorded, and chosen calls fail or run an action first.
//
//   service_faults faults(files);
//   faults.at(dos_service::write).after(dos_service::open_write).fail(); // the first write after
//   it faults.at("open_read").after("open_write").run([] { ... return false; });
//
// Services are named by dos_service, or by the name the file services' seam
// gives each (service_name in dos/dos.h); a name that no service has throws
// std::invalid_argument at once, so that a misspelt name fails its test
// instead of never firing. The steps of a safe write are among them: "lock",
// "identify", "entry", "create_new", "fsync", "fsync_dir" and "rename".
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "dos/dos_files.h"

class service_faults {
  public:
    // Installs itself as the failure seam of `files`; removes it when destroyed.
    explicit service_faults(dos_files& files);
    ~service_faults();
    service_faults(const service_faults&) = delete;
    service_faults& operator=(const service_faults&) = delete;

    class rule_builder {
      public:
        // Counts calls only once `service` has been asked (the marking call
        // excluded); the empty name counts from the first call, as without it.
        rule_builder& after(dos_service service);
        rule_builder& after(const std::string& service);
        // The nth counted call (1 = first); 0 = every counted call.
        rule_builder& call(int nth);
        void fail();
        // Fails with `error` as the platform's reason (errno).
        void fail(int error);
        // Runs `action` before the call; the call fails when it returns true.
        void run(std::function<bool()> action);

      private:
        friend class service_faults;
        rule_builder(service_faults& owner, dos_service service);
        service_faults& owner_;
        dos_service service_;
        bool after_set_ = false;
        dos_service after_ = dos_service::entry;
        int nth_ = 1;
    };
    rule_builder at(dos_service service) { return rule_builder(*this, service); }
    rule_builder at(const std::string& service);

    // How often `service` has been asked so far.
    int count(dos_service service) const { return counts_[static_cast<size_t>(service)]; }
    int count(const std::string& service) const;
    // The names of the services asked, in order.
    const std::vector<std::string>& calls() const { return calls_; }

    // The service of a seam name; throws std::invalid_argument for a name no
    // service has.
    static dos_service named(const std::string& name);

  private:
    struct rule {
        dos_service service;
        bool after_set;
        dos_service after;
        int nth;
        std::function<bool()> action;
        bool armed;
        int seen = 0;
    };
    bool ask(dos_service service);

    dos_files& files_;
    std::vector<rule> rules_;
    std::vector<std::string> calls_;
    std::array<int, dos_service_count> counts_{};
};
