// An append file that fails calls on purpose, over the platform's own: after
// Arm(n), the n-th call (an open, append, flush or truncation) fails. A
// failing append first writes half of its bytes, as a short write on a full
// disk does; a failing flush or truncation leaves the file as it is. The
// plan is shared, so a test keeps it while the journal owns the file.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/append_file.h"

namespace kerbo::testing {

struct AppendFaultPlan {
    int failAt = 0;  // 0: no call fails
    int calls = 0;
    std::string failedCall;          // "Append", "Flush", ... once one failed
    std::vector<std::string> trace;  // every call made, in order

    void Arm(int n) {
        failAt = n;
        calls = 0;
        failedCall.clear();
        trace.clear();
    }
    bool Meets(const char* call) {
        trace.push_back(call);
        if (failAt == 0 || ++calls != failAt) return false;
        failedCall = call;
        return true;
    }
};

class FaultInjectingAppendFile : public platform::AppendFile {
public:
    explicit FaultInjectingAppendFile(AppendFaultPlan& plan) : plan_(plan) {}

    bool Open(const std::string& path, std::uint64_t& size) override {
        return !plan_.Meets("Open") && file_.Open(path, size);
    }
    bool Append(std::string_view bytes) override {
        if (!plan_.Meets("Append")) return file_.Append(bytes);
        (void)file_.Append(bytes.substr(0, bytes.size() / 2));
        return false;
    }
    bool Flush() override { return !plan_.Meets("Flush") && file_.Flush(); }
    bool Truncate(std::uint64_t size) override {
        return !plan_.Meets("Truncate") && file_.Truncate(size);
    }

private:
    AppendFaultPlan& plan_;
    platform::PlatformAppendFile file_;
};

}  // namespace kerbo::testing
