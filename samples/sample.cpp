// The life of the sample: taking input, showing frames, saving and resuming. Start reading here.
//
// This is C++ that runs once, and records the methods of an image: see tools/imagebuilder/README.md. Where it
// says `if` or `for`, the choice is made now; where it says `ifTrue` or `forRange`, the image will make it.
#include "samples/sample.h"

#include "samples/page.h"
#include "samples/png_file.h"

namespace gorvel::sample {

namespace {

constexpr int FrameMilliseconds = 33;
constexpr int LeastRestMilliseconds = 8;
constexpr int LeastWidth = 744;
constexpr int LeastHeight = 440;

// An event is an Array of eight, whose elements depend on its type.
enum EventElement { Type = 1, MouseX = 3, MouseY, Buttons, KeyCode = 3, KeyAction, EventSize = 8 };
enum EventType { NoEvent, MouseEvent, KeyEvent };
constexpr int Typed = 0;  // rather than pressed or released

enum Key { Enter = 13, Escape = 27, Space = 32 };
constexpr std::pair<int, const char*> KeyNames[] = {
    {1, "Home"},   {4, "End"}, {8, "Backspace"}, {9, "Tab"},       {Enter, "Enter"}, {28, "Left"},
    {29, "Right"}, {30, "Up"}, {31, "Down"},     {Space, "Space"}, {127, "Delete"},
};

// The machine's own services ignore their receiver.
Expr machine() { return nil; }

// Of the words that follow the image on the command line, from 1.
Expr argument(int number) { return machine().send("attribute:", number + 1); }

Literal nameOfEachKey() {
    Literals names;
    for (int code = 0; code <= UINT8_MAX; ++code)
        names.emplace_back(code > ' ' && code <= '~' ? std::string(1, static_cast<char>(code))
                                                     : "code " + std::to_string(code));
    for (const auto& [code, name] : KeyNames) names[static_cast<size_t>(code)] = name;
    return arrayOf(names);
}

class Sample {
public:
    explicit Sample(Image& image) : image_(image) {
        image.main([&] {
            wake();
            followWindow();
            studio_.synthesiser.start();
            ifTrue(argument(1) == "tour", [&] { tour(argument(2)); });
            live();
        });
    }

private:
    // A snapshot keeps objects and processes. What the host was told, and what modules hold, is not in it.
    void wake() const {
        machine().send("inputSemaphore:", inputSemaphore_.index);  // asks for events
        machine().send("deferDisplayUpdates:", true);              // only finished frames are shown
        studio_.synthesiser.forgetDevice();
    }

    void live() const {
        forever([&] {
            takeEvents();
            const Variable duration = frame_();
            ifTrue(!isPaused_, [&] { studio_.time += duration / 1000.0; });
        });
    }

    // The tour keeps its own time, so that its picture does not depend on the machine's speed.
    void tour(const Expr& picturePath) const {
        constexpr int FramesPerScene = 6;
        for (const std::string_view keys : {"2c", "3e", "4h", "1acf"}) {
            for (const char key : keys) answerKey_(int{key});
            forRange(1, FramesPerScene, [&](Expr step) {
                moveMouse(500 + step * 10, 170 + step * 10);
                studio_.time += FrameMilliseconds / 1000.0;
                frame_();
            });
        }
        writePng_(picturePath);
        quit();
    }

    // ---- Frames

    // Draws, rests, and answers the milliseconds that both took.
    Expr frame() const {
        const Variable start = milliseconds();
        followWindow();
        studio_.synthesiser.tick();
        ifTrue(hasChanged_ || !isPaused_ || studio_.synthesiser.isSounding(), [&] {
            // The frame after a chime's last must be drawn too.
            hasChanged_ = studio_.synthesiser.isSounding();
            page_.draw();
            const Area all = studio_.screen.bounds();
            machine().send("showLeft:right:top:bottom:", 0, all.width, 0, all.height);
        });

        // However slow the machine, some of its time is left to others.
        const Variable spent = (milliseconds() - start).send("max:", 0);
        const Variable rest = (FrameMilliseconds - spent).send("max:", LeastRestMilliseconds);
        delay(rest);
        return spent + rest;
    }

    void followWindow() const {
        const Variable window = machine().send("screenSize"), oldForm = studio_.screen.form();
        const Variable width = window.send("x").send("max:", LeastWidth);
        const Variable height = window.send("y").send("max:", LeastHeight);
        studio_.screen.resize(width, height);
        ifTrue(!studio_.screen.form().is(oldForm), [&] {
            studio_.screen.form().send("beDisplay");
            hasChanged_ = true;
        });
    }

    // ---- Input

    void takeEvents() const {
        const Variable event = newObject("Array", EventSize);
        forever([&] {
            machine().send("nextEventInto:", event);
            ifTrue(event.at(Type) == NoEvent, leaveLoop);
            hasChanged_ = true;
            ifTrue(event.at(Type) == MouseEvent, [&] {
                moveMouse(event.at(MouseX), event.at(MouseY));
                ifTrue(event.at(Buttons) != 0 && !isButtonDown_, [&] { page_.chooseScene(); });
                isButtonDown_ = event.at(Buttons) != 0;
            });
            ifTrue(event.at(Type) == KeyEvent && event.at(KeyAction) == Typed,
                   [&] { answerKey_(event.at(KeyCode)); });
        });
    }

    void moveMouse(const Expr& x, const Expr& y) const {
        const auto lean = [](const Expr& place, const Expr& extent) {
            return (place * 2.0 / extent - 1.0).send("max:", -1.0).send("min:", 1.0);
        };
        const Area all = studio_.screen.bounds();
        state_.mouseX = x;
        state_.mouseY = y;
        studio_.leanX = lean(x, all.width);
        studio_.leanY = lean(y, all.height);
    }

    void answerKey(const Expr& key) const {
        const auto isAmong = [](const Expr& code, int first, int last) {
            return code >= first && code <= last;
        };
        const Variable smallLetter = key | ('a' - 'A');
        state_.lastKey = Expr{nameOfEachKey()}.at(key + 1);
        ifTrue(isAmong(key, '1', '0' + SceneCount), [&] { state_.largeScene = key - int{'0'}; });
        ifTrue(isAmong(smallLetter, 'a', 'z'),
               [&] { studio_.synthesiser.strike((smallLetter - int{'a'}) % Synthesiser::NoteCount + 1); });
        ifTrue(key == Space, [&] { isPaused_ = !isPaused_; });
        ifTrue(key == Enter, [&] { save(); });
        ifTrue(key == Escape, quit);
    }

    // ---- Saving

    // The snapshot answers twice: false now, and true in each run that starts from the file. It is taken
    // between frames by the only process that delays, since a pending delay would not end in that run.
    void save() const {
        constexpr uint32_t SnapshotPrimitive = 97;
        saveCount_ += 1;
        const Variable outcome = primitive(SnapshotPrimitive);
        ifTrue(outcome.is(failure), [&] { state_.notice = "The image could not be written"; });
        ifTrue(outcome.is(false), [&] {
            state_.notice = textOf({"Save ", saveCount_, " is written: quit, and run me again"});
        });
        ifTrue(outcome.is(true), [&] {
            wake();
            state_.notice = textOf({"Welcome back: resumed from save ", saveCount_});
        });
    }

    Image& image_;
    const Studio studio_{image_};
    const PageState state_{image_};
    const Global isPaused_{image_, false};
    const Global isButtonDown_{image_, false};
    const Global hasChanged_{image_, true};
    const Global saveCount_{image_, 0};
    const ExternalSemaphore inputSemaphore_ = image_.addExternalSemaphore();

    const Page page_ = definePage(image_, studio_, state_);
    const Function writePng_ = definePngWriter(image_, studio_.screen);
    const Function frame_{image_, "frame", [this] { return frame(); }};
    const Function answerKey_{image_, "answerKey", [this](Expr key) { answerKey(key); }};
};

}  // namespace

void saveSampleImage(const std::string& path) {
    Image image;
    const Sample sample{image};
    image.save(path, {.windowWidth = 960, .windowHeight = 600});
}

}  // namespace gorvel::sample
