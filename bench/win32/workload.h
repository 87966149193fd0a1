// What the program and its bare peer are both asked to do.
#pragma once

namespace gorvel::bench {

constexpr int ScreenWidth = 1024;
constexpr int ScreenHeight = 768;
constexpr int UpdateCount = 300;
// As long as the idle process of the builder's kernel waits.
constexpr int IdleWaitMilliseconds = 2;

}  // namespace gorvel::bench
