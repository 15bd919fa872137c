#include "idle/idlewatcher.h"

#include <gtest/gtest.h>

#include <string>

namespace tess {
namespace {

// Each case: what the session tells, one letter an event, and what the watcher does about the
// saver ('+' starts it, '-' ends it).
//   I idle, A active, H held awake, h released, L locked, l unlocked, T the desktop takes over,
//   E the saver ended by itself, S asked to start, s asked to end
TEST(IdleWatcher, StartsTheSaverOnlyForAnIdleUserWithNothingHeldOrLocked) {
  const struct {
    const char* events;
    const char* actions;
    bool elsewhere;  // a saver of ours runs already
  } cases[] = {
      {"I", "+", false},       {"IA", "+-", false},  {"IIAA", "+-", false},  // one start, one end
      {"IAEAI", "+-+", false},                        // ended by us, then the next idle time
      {"IEI", "++", false},                           // ended by itself (input), idle again
      {"HI", "", false},                              // held awake: no saver
      {"HIh", "+", false},                            // released while the user is still idle
      {"HIAh", "", false},                            // released after the user came back
      {"LI", "", false},                              // locked: no saver
      {"ILl", "+-", false},                           // the lock ends it; unlocking starts nothing
      {"IT", "+-", false},                            // the desktop's own lock or blank goes first
      {"ITE", "+-", false},    {"IHA", "+-", false},  // a hold does not end a running saver; the
                                                      // user does
      {"I", "", true},                                // a saver of ours runs already
      {"S", "+", false},       {"Ss", "+-", false},  {"LS", "", false},     {"sA", "", false},
  };
  for (const auto& c : cases) {
    std::string done;
    TIdleWatcher watcher({[&] { done += '+'; }, [&] { done += '-'; }, [&] { return c.elsewhere; },
                          [](const std::string&) {}});
    for (const char* event = c.events; *event != '\0'; ++event) {
      switch (*event) {
        case 'I':
          watcher.UserIdle();
          break;
        case 'A':
          watcher.UserActive();
          break;
        case 'H':
          watcher.Held(true);
          break;
        case 'h':
          watcher.Held(false);
          break;
        case 'L':
          watcher.Locked(true);
          break;
        case 'l':
          watcher.Locked(false);
          break;
        case 'T':
          watcher.DesktopTakesOver("locks");
          break;
        case 'E':
          watcher.SaverEnded();
          break;
        case 'S':
          watcher.AskedActive(true);
          break;
        case 's':
          watcher.AskedActive(false);
          break;
      }
    }
    EXPECT_EQ(done, c.actions) << c.events << (c.elsewhere ? " (a saver runs elsewhere)" : "");
  }
}

}  // namespace
}  // namespace tess
