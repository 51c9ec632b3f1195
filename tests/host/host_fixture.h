// A drawing with the host's automation and command line on top, answered by a scripted user.
#pragma once

#include <gtest/gtest.h>

#include "host/automation.h"
#include "host/command_line.h"
#include "host/host_channel.h"
#include "host/scripted_user.h"

namespace tovi::testing {

class HostTest : public ::testing::Test {
 protected:
  Drawing drawing;
  ScriptedUser user;
  AcadApplication app{drawing, user};
  // Waiting is instant: the host answers synchronously, so real sleeps would only slow the tests.
  HostChannel channel{&app, HostChannel::Hooks{{}, [](int) {}, {}, {}}};

  AcadDocument& doc() { return app.ActiveDocument(); }
  CommandLine& cl() { return app.commandLine(); }
  ObjectId AddLine(double x1, double y1, double x2, double y2, const std::string& layer = "0") {
    Entity e = MakeLine({x1, y1, 0}, {x2, y2, 0});
    e.layer = layer;
    return drawing.AddEntity(std::move(e));
  }
};

}  // namespace tovi::testing
