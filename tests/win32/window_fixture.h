// The main window, hidden, so that only the messages which a test sends reach it.
#pragma once

#include <gmock/gmock.h>
#include <windows.h>

#include "core/host.h"
#include "win32/main_window.h"
#include "win32/preferences.h"

namespace gorvel::host {

class MainWindow : public testing::Test {
protected:
    MainWindow() {
        preferences = {};
        preferences.showsConsoleOnOutput = 0;
        createMainWindow();
    }

    static LRESULT send(UINT message, WPARAM wParam, LPARAM lParam = 0) {
        return SendMessageA(stWindow, message, wParam, lParam);
    }
};

}  // namespace gorvel::host
