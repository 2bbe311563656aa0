// Scripted faults for the file services, for tests: every service asked is
// recorded, and chosen calls fail or run an action first.
//
//   service_faults faults;
//   faults.at("write").after("open_write").fail();      // the first write after it
//   faults.at("open_read").after("open_write").run([] { ... return false; });
//
// Services are named as the file services' seam names them (dos/dos.h); the
// steps of a safe write are among them: "lock", "identify", "entry",
// "create_new", "fsync", "fsync_dir" and "rename".
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

class service_faults {
  public:
    // Installs itself as the file services' failure seam; removes it when destroyed.
    service_faults();
    ~service_faults();
    service_faults(const service_faults&) = delete;
    service_faults& operator=(const service_faults&) = delete;

    class rule_builder {
      public:
        // Counts calls only once `service` has been asked (the marking call excluded).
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
        rule_builder(service_faults& owner, const std::string& service);
        service_faults& owner_;
        std::string service_, after_;
        int nth_ = 1;
    };
    rule_builder at(const std::string& service) { return rule_builder(*this, service); }

    // How often `service` has been asked so far.
    int count(const std::string& service) const;
    const std::vector<std::string>& calls() const { return calls_; }

  private:
    struct rule {
        std::string service, after;
        int nth;
        std::function<bool()> action;
        bool armed;
        int seen = 0;
    };
    bool ask(const char* service);

    std::vector<rule> rules_;
    std::vector<std::string> calls_;
    std::map<std::string, int> counts_;
};
