// The accelerator on the real drivers, with a plain window for its main one and a scratch directory for its
// log.
#pragma once

#include <gmock/gmock.h>
#include <windows.h>

#include <GL/gl.h>

#include <filesystem>

#include "gorvel/win32/resource.h"
#include "gorvel/win32/settings.h"
#include "gorvel/win32/window.h"
#include "scene.h"
#include "tests/support/module_test.h"
#include "tests/support/utilities/files.h"

namespace gorvel::test {

using testing::HasSubstr;
using testing::Not;

// Gives tests a renderer on either API, ways to draw with it, and its pixels as plain words
// whichever API made them. A test calls withBothApis or start, which loads the module, creates the
// renderer and clears it; tell and the drawing methods then use the stored renderer, and pixels
// branches on the stored api. The log is checked when the fixture is destroyed unless the test has
// taken it. Colours are compared through this matcher where rounding may differ.
MATCHER_P(LooksLike, expected, "") {
    *result_listener << std::hex << arg << " is not " << expected;
    return isNear(arg, expected);
}

class AcceleratorTest : public ModuleTest {
protected:
    // The renderer's square, and where it lies in the window.
    static constexpr int Size = 64;
    static constexpr int Left = 10;
    static constexpr int Top = 20;

    // All members exist before this body runs, so the former directory is recorded before the
    // working directory changes.
    AcceleratorTest() : ModuleTest{Accelerator} {
        host::stWindow = window_.get();
        std::filesystem::current_path(scratch_.path());
    }
    // The module is unloaded while its window still exists, and the scratch directory is left
    // before the member that owns it is destroyed, as Windows does not remove a current directory.
    ~AcceleratorTest() override {
        if (!wasLogRead_) {
            EXPECT_EQ(takeLog(), "");
        }
        unloadModule(Accelerator);
        std::filesystem::current_path(formerDirectory_);
    }

    template <class... Arguments>
    Handle ask(const std::string& name, const Arguments&... arguments) const {
        return call("primitive" + name, nil, arguments...);
    }

    // For a primitive that takes our renderer first, and must succeed.
    template <class... Arguments>
    void tell(const std::string& name, const Arguments&... arguments) const {
        EXPECT_EQ(ask(name, renderer, arguments...), nil) << name;
    }

    // Loads the module afresh. Failed calls are logged, and a test that does not read the log must leave it
    // empty.
    void load(Api chosen) {
        api = chosen;
        // The API flag changes while the module is out, so the fresh one is first called with the
        // new choice in place.
        unloadModule(Accelerator);
        host::fUseOpenGL = api == Api::OpenGL;
        EXPECT_EQ(ask("SetVerboseLevel", 2), 1);
    }

    // Answers the raw handle, so that a test can also look at a refusal.
    Handle create(int flags = AnyRenderer) const {
        return ask("CreateRendererFlags", flags, Left, Top, Size, Size);
    }

    void start(Api chosen) {
        load(chosen);
        renderer = create().integer();
        tell("SetViewport", Left, Top, Size, Size);
        tell("SetMaterial", nil);
        clear();
    }

    void withBothApis(const std::function<void()>& test) {
        for (const Api each : BothApis) {
            SCOPED_TRACE(each);
            start(each);
            test();
        }
    }

    // Opaque is added here, so callers pass 0x00RRGGBB. The depth buffer is cleared too, or
    // earlier shapes could hide later ones.
    void clear(uint32_t color = Black) const {
        tell("ClearViewport", Opaque | color, 0);
        tell("ClearDepthBuffer");
    }

    // A vertex takes 16 words, so the vertex count is the word count divided by 16. The answer is
    // not checked here.
    Handle tryToDraw(int type, int flags, const Words& vertices, const std::vector<int32_t>& indices = {},
                     int64_t texture = NoTexture) const {
        return ask("RenderVertexBuffer", renderer, type, flags, texture, vertices, vertices.size() / 16,
                   indices, indices.size());
    }

    // Draws on a cleared buffer, and answers the colour in its middle.
    uint32_t shade(int flags, const Words& vertices, int64_t texture = NoTexture) const {
        clear();
        EXPECT_EQ(tryToDraw(Fan, flags, vertices, {}, texture), nil);
        return pixelAt(Size / 2, Size / 2);
    }

    int64_t newTexture(const Words& pixels, int size) const {
        const int64_t texture = ask("AllocateTexture", renderer, 32, size, size).integer();
        const Literal form = formOf(size, size, 32, pixels);
        tell("TextureUpload", texture, form);
        // For Direct3D the pixels are also copied to the texture's surface with BitBlt.
        if (api == Api::Direct3D) {
            EXPECT_TRUE(
                copy(formOf(size, size, 32, ask("TextureSurfaceHandle", renderer, texture)), form, size));
        }
        return texture;
    }

    static bool copy(const Literal& destination, const Literal& source, int size) {
        return !callIn("BitBltPlugin", "primitiveCopyBits", copyOperation(destination, source, size))
                    .failed();
    }

    // As 0x00RRGGBB, in rows from the top.
    Words pixels() const {
        tell("FinishRenderer");
        Words result(Size * Size);
        if (api == Api::OpenGL) {
            // OpenGL counts rows from the bottom, so row 0 of the result is read from row 63, one
            // row at a time.
            for (int y = 0; y < Size; ++y)
                glReadPixels(0, Size - 1 - y, Size, 1, GL_BGRA_EXT, GL_UNSIGNED_BYTE, &result[y * Size]);
        } else {
            // BitBlt copies the renderer's surface into an image object, whose words are fetched
            // only after the copy.
            const Handle bits = make(result);
            const Literal target = formOf(Size, Size, 32, ask("GetRendererSurfaceHandle", renderer));
            EXPECT_TRUE(copy(formOf(Size, Size, 32, bits), target, Size));
            result = bits.elements<uint32_t>();
        }
        for (uint32_t& pixel : result) pixel &= White;
        return result;
    }

    // Reads the whole square back on each call; for several pixels, call pixels() once.
    uint32_t pixelAt(int x, int y) const { return pixels()[y * Size + x]; }

    // The middles of the top left, top right, bottom left and bottom right quarters.
    Words quarters() const {
        constexpr int Near = Size / 4, Far = 3 * Near;
        const Words all = pixels();
        return {all[Near * Size + Near], all[Near * Size + Far], all[Far * Size + Near],
                all[Far * Size + Far]};
    }

    std::string takeLog() {
        wasLogRead_ = true;
        const auto path = scratch_ / "Gorvel3D.log";
        std::string text = std::filesystem::exists(path) ? readTextFile(path) : "";
        // Removing the file makes the next call answer only what was logged since.
        std::filesystem::remove(path);
        std::erase(text, '\r');
        return text;
    }

    Api api = Api::Direct3D;
    int64_t renderer = 0;

private:
    // The window is created without WS_VISIBLE, and at 300 by 200 it holds the square, which ends
    // at 74 and 84.
    const host::Window window_{CreateWindowA("STATIC", "", WS_POPUP, 0, 0, 300, 200, nullptr, nullptr,
                                             GetModuleHandleA(nullptr), nullptr)};
    const std::filesystem::path formerDirectory_ = std::filesystem::current_path();
    const ScratchDirectory scratch_;
    bool wasLogRead_ = false;
};

}  // namespace gorvel::test
