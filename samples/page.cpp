// The layout follows the size of the screen, and is worked out afresh for each frame.
#include "samples/page.h"

#include "samples/stencil.h"

namespace gorvel::sample {

namespace {

// Records the page as two methods, one that draws a frame and one that picks a scene by the mouse.
// definePage puts the printing methods in first, for textOf sends asString to its parts, then
// makes a Painter with its fonts, the helpers for cards and keys, and the scenes. Drawing and
// choosing share cardOf and the page's state, so a card is hit where it is shown. A scene gets its
// place through the clip rectangle, which drawCard sets before the scene and lifts afterwards.
constexpr int Margin = 24;
constexpr int Gap = 14;
constexpr int HeadingHeight = 80;
constexpr int LegendHeight = 58;
constexpr int CaptionHeight = 32;
constexpr int CornerRadius = 10;

struct Scene {
    const char* title;
    const char* module;
    Function (*define)(Image&, const Studio&);
};

// The position gives a scene its number, from 1. With fewer entries than SceneCount, definePage
// would call a null define.
constexpr Scene Scenes[SceneCount] = {
    {"Knot", "Gorvel3D", defineKnot},
    {"Dusk", "B2DPlugin", defineLandscape},
    {"Mosaic", "BitBltPlugin", defineMosaic},
    {"Chimes", "SoundPlugin", defineChimes},
};

constexpr std::pair<const char*, const char*> Legend[] = {
    {"1-4", "choose a scene"}, {"A-Z", "ring a chime"}, {"Space", "pause"},
    {"Enter", "save"},         {"Esc", "quit"},
};

void definePrinting(Image& image) {
    image.define("String", "asString", [](Expr self) { return self; });
    // Recursive, digit by digit: 207 is split into 20 and 7, and 20 into 2 and 0. An answer ends
    // the method, so the last line sees 0 to 9.
    image.define("Integer", "asString", [](Expr self) {
        ifTrue(self < 0, [&] { answer(textOf({"-", -self})); });
        ifTrue(self > 9, [&] { answer(textOf({self.div(10), self % 10})); });
        answer(Expr{"0123456789"}.send("copyFrom:to:", self + 1, self + 1));
    });
}

class Painter {
public:
    Painter(Image& image, const Studio& studio, const PageState& state)
        : screen_(studio.screen),
          pen_(studio.pen),
          state_(state),
          text_(image, 1, 1.3),
          title_(image, 3, 4.4) {}

    Area cardOf(const Expr& scene) const {
        const Area all = screen_.bounds();
        const Variable columnWidth = (all.width * 3).div(10);
        // On a screen of 1000 by 800 with four scenes, the column is 300 wide and the pitch 225:
        // small cards are 211 high, and the large one is 638 by 661.
        const Variable rowPitch = (all.height - (HeadingHeight + LegendHeight - Gap)).div(SceneCount - 1);
        // Small cards close ranks around the large one: if that is 2, scenes 1, 3 and 4 take rows
        // 0, 1 and 2.
        const Variable row = scene - choose(scene > state_.largeScene, 2, 1);
        const Variable isLarge = scene == state_.largeScene;
        // Held in Variables, because callers read an Area's sides many times and would otherwise
        // have them worked out again.
        return {Variable{choose(isLarge, Margin, all.width - Margin - columnWidth)},
                Variable{choose(isLarge, 0, row * rowPitch) + HeadingHeight},
                Variable{choose(isLarge, all.width - columnWidth - (2 * Margin + Gap), columnWidth)},
                Variable{choose(isLarge, SceneCount - 1, 1) * rowPitch - Gap}};
    }

    Position mouse() const { return {state_.mouseX, state_.mouseY}; }

    void drawHeading() const {
        const Variable right = screen_.bounds().width - Margin;
        screen_.write("Gorvel", {Margin - 2, 18}, title_, inkOf(Cream));
        screen_.write("a Smalltalk virtual machine", {Margin + 166, 42}, text_, inkOf(Mist));
        writeBefore(state_.notice, {right, 20}, Teal);
        // A negative x stands for no known position; drawHalo tests for the same.
        const Expr place = choose(state_.mouseX < 0, "move the mouse",
                                  textOf({"mouse: ", state_.mouseX, ", ", state_.mouseY}));
        writeBefore(textOf({place, "     key: ", state_.lastKey}), {right, 42}, Mist);
    }

    // Draws the scene, with a caption under it.
    void drawCard(const Expr& scene, const Expr& title, const Expr& module, const Expr& drawScene) const {
        const Area card = cardOf(scene);
        const Area caption{card.left, card.bottom() - CaptionHeight, card.width, CaptionHeight};
        // Scenes take the clip as their whole area, so it has to leave out the caption.
        screen_.clipTo({card.left, card.top, card.width, card.height - CaptionHeight});
        drawScene();

        screen_.clipTo(card);
        screen_.fill(caption, choose(card.contains(mouse()), plain(Slate), plain(Navy)));
        const Variable line = caption.top + 8;
        screen_.write(textOf({scene}), {card.left + 12, line}, text_, inkOf(Amber));
        screen_.write(title, {card.left + 30, line}, text_, inkOf(Cream));
        writeBefore(module, {card.right() - 12, line}, Mist);
        roundCorners(card);
        // Otherwise what follows, such as the keys or the halo, would be cut off at this card.
        screen_.clipTo(screen_.bounds());
    }

    // Answers where the next may begin.
    Expr drawKey(const Expr& left, const Expr& name, const Expr& meaning) const {
        constexpr int Padding = 8;
        const Area cap{left, screen_.bounds().height - (LegendHeight - 16), text_.widthOf(name) + 2 * Padding,
                       25};
        pen_.roundedBox(cap, 7, Slate);
        screen_.write(name, {left + Padding, cap.top + 4}, text_, inkOf(Cream));
        screen_.write(meaning, {cap.right() + Padding, cap.top + 4}, text_, inkOf(Mist));
        // For a name 20 wide, the cap takes 36; the meaning starts 8 after it, and the next key 24
        // after the meaning.
        return cap.right() + text_.widthOf(meaning) + (Padding + Margin);
    }

    void drawHalo() const {
        ifTrue(state_.mouseX >= 0, [&] {
            pen_.disc(mouse(), 16, blend({Clear, Cream}, 0.2));
            pen_.disc(mouse(), 5, Cream);
        });
    }

private:
    void writeBefore(const Expr& text, const Position& topRight, Color color) const {
        const Variable string = text;
        screen_.write(string, {topRight.x - text_.widthOf(string), topRight.y}, text_, inkOf(color));
    }

    // Paints the page's colour over the corners, through the four quarters of a stencil.
    void roundCorners(const Area& card) const {
        // The distance beyond the circle is positive outside it, so the stencil covers the corners
        // and leaves the disc alone.
        const Variable outside = stencilOf(2 * CornerRadius, 2 * CornerRadius, [](double x, double y) {
            return std::hypot(x - CornerRadius, y - CornerRadius) - CornerRadius;
        });
        forRange(0, 3, [&](Expr quarter) {
            // Quarter 1 is top right: across 1, down 0, so the stencil is read from (10, 0).
            const Variable across = quarter % 2, down = quarter.div(2);
            const Area corner{card.left + across * (card.width - CornerRadius),
                              card.top + down * (card.height - CornerRadius), CornerRadius, CornerRadius};
            screen_.stamp(corner, outside, {across * CornerRadius, down * CornerRadius}, inkOf(Night));
        });
    }

    const Canvas& screen_;
    const Pen& pen_;
    const PageState& state_;
    Font text_;
    Font title_;
};

}  // namespace

// Joins from the left: of three parts, the first two are joined before the third is added. Needs
// at least one part.
Expr textOf(const std::vector<Expr>& parts) {
    const Expr last = parts.back().send("asString");
    return parts.size() == 1 ? last : textOf({parts.begin(), parts.end() - 1}).send(",", last);
}

Page definePage(Image& image, const Studio& studio, const PageState& state) {
    definePrinting(image);
    const Painter painter{image, studio, state};
    const Function drawCard{image, "drawCard", [&](Expr scene, Expr title, Expr module, Expr drawScene) {
                                painter.drawCard(scene, title, module, drawScene);
                            }};
    const Function drawKey{image, "drawKey", [&](Expr left, Expr name, Expr meaning) {
                               return painter.drawKey(left, name, meaning);
                           }};
    std::vector<Function> scenes;
    for (const Scene& scene : Scenes) scenes.push_back(scene.define(image, studio));

    const auto draw = [&] {
        studio.screen.fill(studio.screen.bounds(), plain(Night));
        painter.drawHeading();
        for (size_t index = 0; index < SceneCount; ++index)
            drawCard(index + 1, Scenes[index].title, Scenes[index].module, block([&] { scenes[index](); }));
        Variable left = Margin;
        for (const auto& [name, meaning] : Legend) left = drawKey(left, name, meaning);
        painter.drawHalo();
    };
    const auto chooseScene = [&] {
        forRange(1, SceneCount, [&](Expr scene) {
            ifTrue(painter.cardOf(scene).contains(painter.mouse()), [&] {
                state.largeScene = scene;
                // The choice has just changed the layout that cardOf answers. With 3 large, a
                // click on scene 1 in row 0 would go on to match scene 2, which has moved there.
                leaveLoop();
            });
        });
    };
    return {{image, "drawPage", draw}, {image, "chooseScene", chooseScene}};
}

}  // namespace gorvel::sample
