// The service registry: a service nobody provides stops the program with its
// name, whichever service it is; a provision lasts as long as its Provide and
// brings back the one before it.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "editors/Services.h"
#include "editors/live/Registry.h"
#include "tests/editors/ScriptedProgram.h"

namespace {

struct Case {
  std::string name;
  std::function<void()> ask;
};

std::vector<Case> AllServices() {
  using namespace editors;
  return {
      {"desktop", [] { Need<IDesktop>().OpenHelp("x.htm"); }},
      {"window openers", [] { Need<IWindowOpeners>().ShowPartEditor(); }},
      {"song", [] { (void)Need<ISongControl>().CloseSong(false); }},
      {"output", [] { (void)Need<IOutput>().OutputReady(); }},
      {"take", [] { (void)Need<ITakeControl>().TakeRecorded(); }},
      {"tool windows", [] { Need<IToolWindows>().CloseDrumMixer(); }},
      {"live views", [] { (void)Need<ILiveViews>().PartEditorDinMeter(); }},
  };
}

TEST(RegistryDeathTest, AServiceNobodyProvidesStopsTheProgramWithItsName) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const Case& c : AllServices()) {
    SCOPED_TRACE(c.name);
    EXPECT_DEATH(c.ask(), "No " + c.name + " service is provided");
  }
}

TEST(RegistryDeathTest, AProvisionEndsWithItsProvide) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  {
    testprogram::ScriptedProgram program;
    for (const Case& c : AllServices()) c.ask();  // provided: answered
  }
  for (const Case& c : AllServices()) {
    SCOPED_TRACE(c.name);
    EXPECT_DEATH(c.ask(), "No " + c.name + " service is provided");
  }
}

TEST(RegistryTest, AProvisionOverAnotherBringsItBack) {
  testprogram::ScriptedProgram outer;
  std::vector<std::string> pages;
  outer.openHelp = [&](const std::string& page) { pages.push_back("outer " + page); };
  {
    testprogram::ScriptedProgram inner;
    inner.openHelp = [&](const std::string& page) { pages.push_back("inner " + page); };
    editors::Need<editors::IDesktop>().OpenHelp("a");
  }
  editors::Need<editors::IDesktop>().OpenHelp("b");
  EXPECT_EQ(pages, (std::vector<std::string>{"inner a", "outer b"}));
}

// A provision that ends out of order leaves the later one in place, and the
// later one ending leaves none.
TEST(RegistryTest, AnEarlierProvisionEndingFirstLeavesTheLaterOne) {
  std::vector<std::string> pages;
  auto outer = std::make_unique<testprogram::ScriptedProgram>();
  testprogram::ScriptedProgram inner;
  inner.openHelp = [&](const std::string& page) { pages.push_back("inner " + page); };
  outer.reset();
  editors::Need<editors::IDesktop>().OpenHelp("a");
  EXPECT_EQ(pages, (std::vector<std::string>{"inner a"}));
  EXPECT_EQ(editors::Provisions<editors::IDesktop>().size(), 1u);
}

}  // namespace
