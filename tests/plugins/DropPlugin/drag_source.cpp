// drag_source <x> <y> <file>...
//
// Drags the files to that point of the screen, drops them once they are welcome, and prints the effect.
#include <cstdio>

#include "tests/plugins/DropPlugin/data_object.h"

namespace gorvel::test {

class Hand : public CountedObject<IDropSource> {
public:
    HRESULT STDMETHODCALLTYPE QueryContinueDrag(BOOL, DWORD) override {
        return welcomes_ > 1 ? DRAGDROP_S_DROP : S_OK;
    }
    HRESULT STDMETHODCALLTYPE GiveFeedback(DWORD effect) override {
        welcomes_ += effect != DROPEFFECT_NONE;
        return S_OK;
    }

private:
    int welcomes_ = 0;
};

}  // namespace gorvel::test

int main(int count, char** arguments) {
    using namespace gorvel::test;
    OleInitialize(nullptr);
    SetCursorPos(std::stoi(arguments[1]), std::stoi(arguments[2]));
    DataObject data{{filesOffer({arguments + 3, arguments + count})}};
    Hand hand;
    DWORD effect = DROPEFFECT_NONE;
    DoDragDrop(&data, &hand, DROPEFFECT_COPY | DROPEFFECT_MOVE, &effect);
    std::puts(effect == DROPEFFECT_COPY ? "copied" : "not copied");
    OleUninitialize();
}
