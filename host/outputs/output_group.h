// What every fan-out of outputs does alike: hold them, finish each at the
// end of a run, and gather what each has to say of how it finished.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace host {

template <class Output>
class OutputGroup {
public:
    void add(std::unique_ptr<Output> output) { outputs_.push_back(std::move(output)); }
    bool empty() const { return outputs_.empty(); }
    void finish() {
        for (auto& o : outputs_) o->finish();
    }
    std::vector<std::string> notes() const {
        std::vector<std::string> all;
        for (const auto& o : outputs_)
            if (std::string n = o->note(); !n.empty()) all.push_back(std::move(n));
        return all;
    }

protected:
    std::vector<std::unique_ptr<Output>> outputs_;
};

}  // namespace host
