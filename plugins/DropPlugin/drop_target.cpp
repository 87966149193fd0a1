/*
 * Receives drags over the main window through OLE and turns them into events in the host's queue.
 * A drop also replaces the list of names in the shared state, from which droppedFileName answers
 * until the next drop or until the target is revoked. Registration remembers its window, so that
 * it can be repeated without harm and undone for the right window.
 */
#include "drop_target.h"

#include <windows.h>

#include <ole2.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "dropped_data.h"
#include "gorvel/win32/window.h"

namespace gorvel::drop {
namespace {

using host::DragKind;

struct DropState {
    // Null, or the window whose registration succeeded and has not been revoked.
    HWND registeredWindow = nullptr;
    std::vector<std::string> names;
} state;

void queueEventAt(DragKind kind, POINTL onScreen, size_t fileCount = 0) {
    POINT point{onScreen.x, onScreen.y};
    // OLE gives the point in screen coordinates, while the event carries it relative to the
    // window's client area.
    ScreenToClient(host::stWindow, &point);
    host::queueDragDropEvent(kind, point.x, point.y, static_cast<int32_t>(fileCount));
}

// There is one, and it is never freed. The system calls it while the main thread dispatches messages.
class DropTarget final : public IDropTarget {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID wanted, void** answer) override {
        if (!answer) return E_POINTER;
        *answer = nullptr;
        if (wanted != IID_IUnknown && wanted != IID_IDropTarget) return E_NOINTERFACE;
        *answer = this;
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references_; }
    // The object is static, so nothing is deleted at 0. Without the lower bound, -1 would come out
    // as a huge ULONG.
    ULONG STDMETHODCALLTYPE Release() override { return std::max(--references_, 0); }

    HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* data, DWORD, POINTL point, DWORD* effect) override {
        *effect = DROPEFFECT_NONE;
        if (!offersUsableFormat(*data)) return S_FALSE;
        *effect = DROPEFFECT_COPY;
        queueEventAt(DragKind::Enter, point);
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE DragOver(DWORD, POINTL point, DWORD* effect) override {
        *effect = DROPEFFECT_COPY;
        queueEventAt(DragKind::Move, point);
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE DragLeave() override {
        host::queueDragDropEvent(DragKind::Leave, 0, 0, 0);
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD, POINTL point, DWORD* effect) override {
        // Cleared first, so that a drop that yields nothing does not leave the names of the one
        // before.
        state.names.clear();
        // No usable format queues no event, but a picture that could not be saved queues a Drop
        // with a count of 0.
        if (auto names = takeDroppedFiles(*data)) {
            state.names = std::move(*names);
            queueEventAt(DragKind::Drop, point, state.names.size());
        }
        // Never a move, after which the source would delete its files.
        *effect = state.names.empty() ? DROPEFFECT_NONE : DROPEFFECT_COPY;
        return S_OK;
    }

private:
    int references_ = 0;
} dropTarget;

void leaveWindow() {
    // The exchange empties the field, so a second call revokes nothing.
    if (HWND window = std::exchange(state.registeredWindow, nullptr)) RevokeDragDrop(window);
}

}  // namespace

void registerDropTarget() {
    if (state.registeredWindow == host::stWindow) return;
    leaveWindow();
    // If registration fails the field stays null, and a later call tries again.
    if (host::stWindow && SUCCEEDED(RegisterDragDrop(host::stWindow, &dropTarget)))
        state.registeredWindow = host::stWindow;
}

void revokeDropTarget() {
    state.names.clear();
    leaveWindow();
}

const std::string* droppedFileName(int32_t index) {
    // With three names, 3 answers names[2], while 0 and 4 answer null. The pointer leads into the
    // list, so the next drop or revoke ends its use.
    return index >= 1 && index <= std::ssize(state.names) ? &state.names[index - 1] : nullptr;
}

}  // namespace gorvel::drop
