// A command road of the benchmark's own for a measurement window made without
// the program: its lines run nowhere, nothing is logged or mirrored, and a
// failure goes to the program's message sink.
#pragma once

#include <string>

#include "services/messaging.h"
#include "viewer/core/command_road.h"

namespace bench_util {

class LoneRoad {
public:
    LoneRoad() : road_(lines_, lines_, *AppMessaging) {}
    LoneRoad(const LoneRoad&) = delete;
    LoneRoad& operator=(const LoneRoad&) = delete;

    viewer::CommandRoad& Road() { return road_; }

private:
    class Lines final : public viewer::CommandRoad::Interpreter, public viewer::CommandRoad::Mirror {
    public:
        bool ExecuteCommand(const std::string&, std::string*) override { return false; }
        void LogCommand(const std::string&, const std::string&, bool) override {}
        bool CategoryTicked(MirrorCategory) const override { return false; }
        void ForwardCommand(const std::string&, const std::string&) override {}
    };
    Lines lines_;
    viewer::CommandRoad road_;
};

}  // namespace bench_util
