// What the window shows: a heading, one large scene beside three small ones, and a legend of the keys.
#pragma once

#include "samples/scenes.h"

namespace gorvel::sample {

constexpr int SceneCount = 4;

// What the page tells, besides the scenes.
struct PageState {
    explicit PageState(Image& image)
        : largeScene(image, 1),
          mouseX(image, -1),
          mouseY(image, -1),
          lastKey(image, "none yet"),
          notice(image, "Fresh from the build") {}

    Global largeScene;  // scenes count from 1
    Global mouseX, mouseY;
    Global lastKey;
    Global notice;
};

struct Page {
    Function draw;
    // Makes the scene under the mouse the large one.
    Function chooseScene;
};

Page definePage(Image& image, const Studio& studio, const PageState& state);

// Joins Strings and SmallIntegers into a String.
Expr textOf(const std::vector<Expr>& parts);

}  // namespace gorvel::sample
